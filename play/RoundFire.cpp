/*
 * Drives both the wheel and its circle, told apart by `isCircle`. A flame contact lights the fuse
 * and schedules BehaveWait, which sets `canBehave` here and on the circle; from then on each turns
 * by its own speed in Update. WheelFrame slides the parts, then slows the wheel and has clearWait
 * tell the controller, while CircleFrame only shrinks. The whirr belongs to the wheel alone.
 */
#include "play/RoundFire.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/physics/Collider2D.h"
#include "play/AssetCheck.h"
#include "play/Controller.h"
#include "play/Effects.h"
#include "play/Ignition.h"

FL_COMPONENT_TYPE(RoundFire) {
  type.Field("isCircle", &RoundFire::isCircle)
      .Field("scaleObj", &RoundFire::scaleObj)
      .Field("stringBurn", &RoundFire::stringBurn)
      .Field("fuseClip", &RoundFire::fuseClip)
      .Field("whirlClip", &RoundFire::whirlClip)
      .Op("BehaveWait", &RoundFire::BehaveWait)
      .Op("soundOffWait", &RoundFire::soundOffWait)
      .Op("clearWait", &RoundFire::clearWait);
}

namespace {

constexpr float kMark = -130.0f;  // child 0's local x at which the wheel starts to slow
constexpr float kSlide = 0.125f;  // how far the two parts slide in a frame
// The spin at which the whirr is at its full level: about where a wheel of the game is
// turning fastest when it reaches its mark. Slower, the whirr is quieter, by the square
// root so that the first slow turns are already heard.
constexpr float kFullWhirl = 20.0f;

// Null both for an unset reference and for an object without a RoundFire. BehaveWait then simply
// turns the wheel alone.
RoundFire* CircleOf(const fl::Ref<fl::Object>& scaleObj) {
  return scaleObj ? scaleObj->GetComponent<RoundFire>() : nullptr;
}

void Slide(fl::Object& part) {
  fl::Vec2 p = part.transform.LocalPosition();
  part.transform.SetLocalPosition(fl::MoveTowards(p, {0.0f, p.y}, kSlide));
}

}  // namespace

void RoundFire::Start() {
  speed = 1.0f;
  effects::Show(stringBurn.Get(), false);
  if (isCircle) return;
  if (!CircleOf(scaleObj))
    asset_check::Error(*this, "scaleObj",
                       scaleObj ? "'" + scaleObj->Name() + "' has no RoundFire to be the circle"
                                : "no circle; the wheel turns alone");
  else if (Owner().ChildCount() < 2)
    asset_check::Error(*this, "scaleObj",
                       "the wheel needs its mark (child 0) and its end effect's holder (child "
                       "1); it slows at once");
}

void RoundFire::OnTriggerEnter2D(fl::Collider2D& other) {
  if (!ignition::IsFlame(other)) return;
  if (!isHited) {
    if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnStringBurn(fuseClip);
    isHited = true;
  }
  ignition::TellLit(GetEngine());
  ignition::FadeLighter(other);
  effects::Show(stringBurn.Get(), true);
  // With the collider off, no further contact can schedule BehaveWait a second time.
  if (auto* own = Owner().GetComponent<fl::Collider2D>()) own->SetEnabled(false);
  Invoke(&RoundFire::BehaveWait, 2.0f);
}

void RoundFire::BehaveWait() {
  canBehave = true;
  if (RoundFire* circle = CircleOf(scaleObj)) circle->canBehave = true;
  if (scaleObj) effects::Play(scaleObj->Child(0));
  effects::Stop(stringBurn.Get());
  if (!isCircle) Whirl(true);
}

void RoundFire::Whirl(bool on) {
  // WheelFrame asks for silence on every frame at rest, and OnDestroy asks once more. This check
  // lets only a real change reach the sound manager.
  if (on == whirling_) return;
  whirling_ = on;
  auto* sound = GetEngine().FindObjectOfType<SoundManager>();
  if (!sound) return;
  if (on) {
    sound->OnRoundFire(whirlClip);
    // Speed 1 gives a level of about 0.22, 5 gives 0.5 and 20 gives 1.
    sound->SetRoundLevel(std::sqrt(speed / kFullWhirl));
  } else {
    sound->StopRound();
  }
}

void RoundFire::OnDestroy() {
  Whirl(false);  // the sound manager outlives the play area: its loop must not
}

void RoundFire::Update() {
  if (!canBehave) return;
  // The lower clamp lands on exactly 0, which WheelFrame's test for standstill relies on.
  speed = isFinished ? std::max(speed - 0.3f, 0.0f) : std::min(speed + 0.1f, 200.0f);
  GetTransform().rotation += speed;
  if (isCircle) {
    CircleFrame();
    return;
  }
  if (whirling_)
    if (auto* sound = GetEngine().FindObjectOfType<SoundManager>())
      sound->SetRoundLevel(std::sqrt(speed / kFullWhirl));
  WheelFrame();
}

void RoundFire::CircleFrame() {
  fl::Vec3& scale = GetTransform().localScale;
  // The circle never slows, so its speed is at least 1.1 here and the division is sound. At speed
  // 4 it shrinks toward 0.25.
  scale = fl::MoveTowards(scale, {1.0f / speed, 1.0f / speed, 0.0f}, 0.001f);
  if (scale.x <= 0.5f && scaleObj) effects::Stop(scaleObj->Child(0));
}

void RoundFire::WheelFrame() {
  fl::Object* mark = Owner().Child(0);
  fl::Object* ender = Owner().Child(1);
  // A mark starting at -150 slides for 160 frames and stops at -130, as the test is strict. The
  // wheel is then at about 17 degrees a frame and needs some 57 more to stop. A missing child
  // skips the slide.
  if (mark && ender && mark->transform.LocalPosition().x < kMark) {
    Slide(*mark);
    Slide(*ender);
    return;
  }
  effects::Show(ender ? ender->Child(0) : nullptr, true);
  // This part runs on every frame from the mark on, so `singleBool` and `loopOnce` keep each
  // delayed call to one.
  if (!singleBool) {
    singleBool = true;
    Invoke(&RoundFire::soundOffWait, 0.5f);
  }
  isFinished = true;
  if (speed != 0.0f) return;
  effects::Stop(ender ? ender->Child(0) : nullptr);
  Whirl(false);
  if (!loopOnce) {
    loopOnce = true;
    Invoke(&RoundFire::clearWait, 0.0f);
  }
}

void RoundFire::soundOffWait() {
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->StopString();
}

void RoundFire::clearWait() {
  if (auto* controller = GetEngine().FindObjectOfType<Controller>()) controller->TaskCompleted();
}
