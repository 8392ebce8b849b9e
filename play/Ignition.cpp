/*
 * Steps shared by the cracker components, as free functions that keep no state: the objects passed
 * in hold it. A trigger handler asks IsFlame first, then calls TellLit and FadeLighter. The update
 * after that calls BurnStep once a frame and takes true as the fuse's end, and BurstClip picks the
 * sound of the burst.
 */
#include "play/Ignition.h"

#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Image.h"
#include "play/Controller.h"
#include "play/LighterManage.h"

namespace ignition {

bool IsFlame(const fl::Collider2D& other) {
  return other.Owner().CompareTag("LighterTorch");
}

void TellLit(fl::Engine& engine) {
  if (auto* controller = engine.FindObjectOfType<Controller>()) controller->CrackerLit();
}

void FadeLighter(const fl::Collider2D& flame) {
  if (fl::Object* lighter = flame.Owner().Parent())
    if (auto* manage = lighter->GetComponent<LighterManage>()) manage->decreaseAlfa = true;
}

// The marker is placed from the fill, not moved by a step of its own, so the two can't drift
// apart: authored (100, 40) at fill 0.5 gives (50, 20). An empty gauge keeps returning true, so a
// caller that goes on calling must latch the first one.
bool BurnStep(fl::Image& gauge, fl::Object& marker, fl::Vec2 authored, float step) {
  float fill = fl::MoveTowards(gauge.FillAmount(), 0.0f, step);
  gauge.SetFillAmount(fill);
  marker.transform.anchoredPosition = {fill * authored.x, fill * authored.y};
  return marker.transform.anchoredPosition.SqrMagnitude() < 1e-10f;
}

void LightStar(fl::Object& fuseObject) {
  fl::Object* star = fuseObject.FindChild("Star");
  if (!star) return;
  if (auto* picture = star->GetComponent<fl::Image>()) picture->SetEnabled(false);
  if (fl::Object* lit = star->Child(0)) lit->SetActive(true);
}

fl::AudioClip BurstClip(const std::vector<fl::AudioClip>& clips, fl::Random& random) {
  // Range leaves out its upper bound: three clips give index 1 or 2, two give 1.
  if (clips.size() >= 2)
    return clips[static_cast<size_t>(random.Range(1, static_cast<int32_t>(clips.size())))];
  // Once per burst, which is once per turn of the cracker whose scene data is short.
  fl::Log::Warning(
      "a cracker's burst clips need at least two entries (the first is its star sound)");
  return clips.empty() ? fl::AudioClip{} : clips[0];
}

}  // namespace ignition
