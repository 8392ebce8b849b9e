/*
 * Plays a spark while a slow fuse burns, then reports. The flame's touch sets isHited and starts
 * the effect, Update asks BurnFrame each frame, and the burnt fuse stops effect and sound and
 * starts the timed chain that ends in Report.
 */
#include "play/Cracker30.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "play/AssetCheck.h"
#include "play/Effects.h"
#include "play/Ignition.h"

FL_COMPONENT_TYPE(Cracker30) {
  type.Field("SparkObj", &Cracker30::SparkObj)
      .Field("fuseClip", &Cracker30::fuseClip)
      .Op("disableParticle", &Cracker30::disableParticle)
      .Op("clearWait", &Cracker30::clearWait);
}

void Cracker30::Start() {
  TakeGauge(SparkObj.Get());
  effects::Stop(SparkObj.Get());
  if (!SparkObj) asset_check::Error(*this, "SparkObj", "missing: no spark to run");
}

void Cracker30::OnTriggerEnter2D(fl::Collider2D& other) {
  if (!ignition::IsFlame(other)) return;
  // Read before isHited is set, so the fuse sound starts once although later touches replay the
  // spark.
  bool first = !isHited;
  isHited = true;
  ignition::TellLit(GetEngine());
  ignition::FadeLighter(other);
  effects::Play(SparkObj.Get());
  if (first)
    if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnStringBurn(fuseClip);
}

void Cracker30::Update() {
  if (!BurnFrame(SparkObj.Get())) return;
  effects::Stop(SparkObj.Get());
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->StopString();
  Invoke(&Cracker30::disableParticle, 1.5f);
}

// Only a link in the wait: 1.5 s before it and 1.0 s after.
void Cracker30::disableParticle() {
  Invoke(&Cracker30::clearWait, 1.0f);
}

void Cracker30::clearWait() {
  Report();
}
