/*
 * Burns a fuse, then runs a fountain through timed stages. BurnFrame's single true result
 * schedules ExplodeHere, and each stage invokes the next until clearWait reports; leaving out one
 * Invoke would keep the turn from completing.
 */
#include "play/FlowerPot.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "play/Effects.h"

FL_COMPONENT_TYPE(FlowerPot) {
  type.Field("burnObj", &FlowerPot::burnObj)
      .Field("explosion", &FlowerPot::explosion)
      .Field("smoke", &FlowerPot::smoke)
      .Field("Duration", &FlowerPot::Duration)
      .Field("sprayClip", &FlowerPot::sprayClip)
      .Op("ExplodeHere", &FlowerPot::ExplodeHere)
      .Op("disableFlowerPot", &FlowerPot::disableFlowerPot)
      .Op("stopSmoke", &FlowerPot::stopSmoke)
      .Op("clearWait", &FlowerPot::clearWait);
}

void FlowerPot::Start() {
  effects::Show(burnObj.Get(), false);
  effects::Show(explosion.Get(), false);
  effects::Show(smoke.Get(), false);
  TakeGauge();
}

void FlowerPot::OnTriggerEnter2D(fl::Collider2D& other) {
  Ignite(other, /*fuseSound=*/true);
}

void FlowerPot::Update() {
  if (!BurnFrame()) return;
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->StopString();
  Invoke(&FlowerPot::ExplodeHere, 0.6f);
}

void FlowerPot::ExplodeHere() {
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnFlowrpot(sprayClip);
  effects::Show(explosion.Get(), true);
  effects::Show(smoke.Get(), true);
  effects::Show(burnObj.Get(), false);
  // With the default Duration of 5 the report comes 0.6 + 5 + 3 + 1.5 = 10.1 s after the fuse has
  // burnt.
  Invoke(&FlowerPot::disableFlowerPot, Duration);
}

void FlowerPot::disableFlowerPot() {
  // Stopped, not hidden, so sparks in the air finish their lives while the smoke goes on for 3 s
  // more.
  effects::Stop(explosion.Get());
  Invoke(&FlowerPot::stopSmoke, 3.0f);
}

void FlowerPot::stopSmoke() {
  effects::Stop(smoke.Get());
  Invoke(&FlowerPot::clearWait, 1.5f);
}

void FlowerPot::clearWait() {
  Report();
}
