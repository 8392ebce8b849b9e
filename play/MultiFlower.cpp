#include "play/MultiFlower.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"

FL_COMPONENT_TYPE(MultiFlower) {
  type.Field("fuseClip", &MultiFlower::fuseClip).Field("whirlClip", &MultiFlower::whirlClip);
}

namespace {
// The spin at which the whirr is at its full level: about the fastest a flower turns, 7 s
// after its first string has burnt. By the square root, so that the first slow turns are
// already heard.
constexpr float kFullWhirl = 40.0f;
// The whirr is its jets of sparks: once it slows they die out, as its strings' sparks stop
// 1.5 s later, and the flower coasts to a stop in silence.
constexpr float kWhirrDies = 1.5f;
}  // namespace

void MultiFlower::Start() {
  speed = 1.0f;
}

void MultiFlower::Update() {
  if (!canRotate) return;
  speed = isFinished ? std::max(speed - 0.1f, 0.0f) : std::min(speed + 0.1f, 200.0f);
  GetTransform().rotation += speed;
  if (!whirled_) Whirl(true);
  if (isFinished) dying_ = std::max(dying_ - GetEngine().GetTime().deltaTime / kWhirrDies, 0.0f);
  if (dying_ == 0.0f || speed == 0.0f) Whirl(false);
  if (!whirling_) return;
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>())
    sound->SetRoundLevel(dying_ * std::sqrt(speed / kFullWhirl));
}

void MultiFlower::Whirl(bool on) {
  if (on == whirling_ || (on && whirled_)) return;
  whirling_ = on;
  whirled_ = true;
  auto* sound = GetEngine().FindObjectOfType<SoundManager>();
  if (!sound) return;
  if (on)
    sound->OnRoundFire(whirlClip);
  else
    sound->StopRound();
}

void MultiFlower::OnDestroy() {
  Whirl(false);  // the sound manager outlives the play area: its loop must not
}
