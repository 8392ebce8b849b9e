/*
 * Lets a pointer drag the lighter while its flame burns, glides it home on release and fades it
 * out once asked. The pointer handlers set positions and flags; Update acts on decreaseAlfa for
 * the fade and backToPos for the glide. OnEnable restores the alpha, the fade flag and the
 * colliders, so a lighter that has faded and switched itself off can be used again.
 */
#include "play/LighterManage.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Image.h"
#include "state/CrackerNumbers.h"
#include "state/GameSession.h"

FL_COMPONENT_TYPE(LighterManage) {
  type.Field("tutorialObj", &LighterManage::tutorialObj);
}

namespace {
constexpr float kFadeStep = 0.03f;   // alpha per frame: gone on the 34th frame
constexpr float kGlideStep = 50.0f;  // canvas units per frame back to the home position
}  // namespace

void LighterManage::PlayFlame(bool play) {
  fl::Object* flame = Owner().Child(0);
  if (!flame) return;
  if (auto* particles = flame->GetComponent<fl::ParticleSystem>()) {
    if (play)
      particles->Play();
    else
      particles->Stop();
  }
}

void LighterManage::OnEnable() {
  if (!tutorialObj) tutorialObj = Owner().Child(1);
  if (auto* image = Owner().GetComponent<fl::Image>()) image->color = fl::Color::White();
  alfaFloat = 1.0f;
  decreaseAlfa = false;
  if (auto* collider = Owner().GetComponent<fl::Collider2D>()) collider->SetEnabled(true);
  if (fl::Object* flame = Owner().Child(0))
    if (auto* collider = flame->GetComponent<fl::Collider2D>()) collider->SetEnabled(true);
  // Home is wherever the lighter stands when it is enabled, so it must be placed before that.
  nativePos = GetTransform().anchoredPosition;
  PlayFlame(false);
  if (fl::Object* hint = tutorialObj.Get())
    hint->SetActive(
        cracker_numbers::ShowsLighterHint(Session(GetEngine()).StoreController.selectedItem));
}

void LighterManage::OnPointerDown(const fl::PointerEvent& e) {
  if (fl::Object* hint = tutorialObj.Get(); hint && hint->ActiveSelf()) hint->SetActive(false);
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnLighter();
  // Update would otherwise pull the lighter home against the drag.
  backToPos = false;
  const fl::Camera& camera = GetEngine().MainCamera();
  fl::Vec3 world(GetTransform().WorldPosition());
  screenPoint = camera.WorldToScreenPoint(world);
  // The pointer has no depth, so it borrows the lighter's own screen depth. With the lighter at x
  // 120 and the finger at 100 the offset is 20; dragging to 150 then puts the lighter at 170.
  offset = world - camera.ScreenToWorldPoint({e.position.x, e.position.y, screenPoint.z});
  PlayFlame(true);
}

// The finger keeps its grip point on the lighter for the whole drag.
void LighterManage::OnDrag(const fl::PointerEvent& e) {
  const fl::Camera& camera = GetEngine().MainCamera();
  fl::Vec3 at = camera.ScreenToWorldPoint({e.position.x, e.position.y, screenPoint.z}) + offset;
  GetTransform().SetWorldPosition(at.XY());
}

void LighterManage::OnPointerUp(const fl::PointerEvent&) {
  backToPos = true;
  PlayFlame(false);
}

void LighterManage::Update() {
  if (decreaseAlfa) {
    PlayFlame(false);
    alfaFloat -= kFadeStep;
    auto* image = Owner().GetComponent<fl::Image>();
    if (image) image->color = {1.0f, 1.0f, 1.0f, alfaFloat};
    // Without an image there is no alpha to wait for, so the lighter goes at once.
    if (!image || image->color.a <= 0.0f) {
      Owner().SetActive(false);
      return;
    }
  }
  if (backToPos) {
    // From 120 units away this takes three frames, 50, 50 and 20, as MoveTowards doesn't
    // overshoot.
    GetTransform().anchoredPosition =
        fl::MoveTowards(GetTransform().anchoredPosition, nativePos, kGlideStep);
  }
}
