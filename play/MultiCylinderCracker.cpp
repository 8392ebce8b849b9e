/*
 * Sets off a chain of cylinders by moving the stand's own trigger upwards and reacting to what it
 * touches. A flame sets isHited; from then on Update burns the gauge and raises the trigger, and
 * the contacts this makes come back to OnTriggerEnter2D, which counts cylinders and starts
 * subExplode for them. The gauge's end stops the fuse's sound and fire, not the climb. The turn
 * ends through clearWait, 6 s after either enough cylinders are reached or the climb passes the
 * highest one.
 */
#include "play/MultiCylinderCracker.h"

#include <algorithm>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/Image.h"
#include "play/AssetCheck.h"
#include "play/Effects.h"
#include "play/Ignition.h"

FL_COMPONENT_TYPE(MultiCylinderCracker) {
  type.Field("burnObj", &MultiCylinderCracker::burnObj)
      .Field("fillImg", &MultiCylinderCracker::fillImg)
      .Field("totalCylinder", &MultiCylinderCracker::totalCylinder)
      .Field("offSpeed", &MultiCylinderCracker::offSpeed)
      .Field("decValue", &MultiCylinderCracker::decValue)
      .Op("ExplodeHere", &MultiCylinderCracker::ExplodeHere)
      .Op("clearWait", &MultiCylinderCracker::clearWait);
}

namespace {

// Every object tagged "SubCracker" in the tree, in tree order.
void Cylinders(fl::Object& o, std::vector<fl::Object*>& out) {
  if (o.CompareTag("SubCracker")) out.push_back(&o);
  for (size_t i = 0; i < o.ChildCount(); ++i) Cylinders(*o.Child(i), out);
}

}  // namespace

void MultiCylinderCracker::Start() {
  sManager = GetEngine().FindObjectOfType<SoundManager>();
  effects::Stop(burnObj.Get());
  RecordMarker();
  // The chain needs enough cylinders to report; with fewer it reports after the last.
  std::vector<fl::Object*> cylinders;
  Cylinders(Owner(), cylinders);
  if (static_cast<int32_t>(cylinders.size()) < totalCylinder) {
    complained_ = true;
    asset_check::Error(*this, "totalCylinder",
                       std::to_string(totalCylinder) + " cylinders to reach but only " +
                           std::to_string(cylinders.size()) + " tagged \"SubCracker\"");
  }
  const fl::Transform& own = GetTransform();
  // With no cylinders this stays far below any offset, so the first burning frame already counts
  // as past the top.
  top_ = -1e30f;
  for (fl::Object* c : cylinders) {
    // The top is measured from the centre of the stand's own rectangle, to compare with yOffset:
    // for y from -100 to 300 the centre is 100, and a cylinder top at 250 gives 150.
    fl::Vec2 high = own.WorldToLocal(c->transform.LocalToWorld(c->transform.RectMax()));
    top_ = std::max(top_, high.y - (own.RectMin().y + own.RectMax().y) * 0.5f);
  }
}

void MultiCylinderCracker::OnTriggerEnter2D(fl::Collider2D& other) {
  fl::Object& o = other.Owner();
  if (o.CompareTag("SubCracker")) {
    other.SetEnabled(false);  // reached once
    ++cnt;
    StartSequence(subExplode(&o));
    effects::Show(o.Child(0), true);
    // Tested for equality, so cylinders beyond the total still burst but schedule no second
    // report. The one that completes the count bursts 2.5 s before the report.
    if (cnt == totalCylinder) Invoke(&MultiCylinderCracker::clearWait, 6.0f);
    return;
  }
  if (o.CompareTag("SubString")) {
    o.SetActive(false);
    return;
  }
  if (!ignition::IsFlame(other)) return;
  // isHited is set after this test, so a flame that comes back doesn't start the fuse sound again.
  if (!isHited)
    if (SoundManager* sound = sManager.Get()) sound->OnStringBurn();
  effects::Play(burnObj.Get());
  isHited = true;
  ignition::TellLit(GetEngine());
  ignition::FadeLighter(other);
}

void MultiCylinderCracker::Update() {
  if (!isHited) return;
  bool burnt = false;
  if (fillImg && burnObj)
    burnt = ignition::BurnStep(*fillImg, *burnObj, {xFloat, yFloat}, decValue);
  yOffset += offSpeed;
  if (auto* trigger = Owner().GetComponent<fl::Collider2D>()) trigger->offset.y = yOffset;
  if (burnt && !loopOnce) {
    loopOnce = true;
    if (SoundManager* sound = sManager.Get()) sound->StopString();
    Invoke(&MultiCylinderCracker::ExplodeHere, 0.6f);
  }
  if (!gaveUp_ && cnt < totalCylinder && ClimbedPastTheTop()) {
    // Misplaced or too few cylinders: the climb will reach no more. End the turn anyway.
    gaveUp_ = true;
    if (!complained_)
      asset_check::Error(
          *this, "totalCylinder",
          "the trigger has climbed past every cylinder after reaching " + std::to_string(cnt));
    Invoke(&MultiCylinderCracker::clearWait, 6.0f);
  }
}

bool MultiCylinderCracker::ClimbedPastTheTop() const {
  auto* trigger = Owner().GetComponent<fl::BoxCollider2D>();
  float half = trigger ? trigger->EffectiveSize().y * 0.5f : 0.0f;
  // The trigger's lower edge must be above the top: with top_ 150 and a height of 20, yOffset has
  // to exceed 160.
  return yOffset - half > top_;
}

void MultiCylinderCracker::ExplodeHere() {
  effects::Stop(burnObj.Get());
}

fl::Sequence MultiCylinderCracker::subExplode(fl::Ref<fl::Object> sub) {
  co_await fl::WaitSeconds(3.5f);
  if (SoundManager* sound = sManager.Get()) sound->OnStaticExplode();
  fl::Object* cylinder = sub.Get();
  if (!cylinder) co_return;
  // The burst is a child of the cylinder and would vanish with it, so it moves up beside the
  // chain, keeping its place, before the cylinder is hidden.
  if (fl::Object* burst = cylinder->Child(1)) {
    burst->SetActive(true);
    burst->SetParent(Owner().Parent(), /*keepWorld=*/true);
  }
  cylinder->SetActive(false);
}

void MultiCylinderCracker::clearWait() {
  Report();
}
