/*
 * Runs a cracker whose star and burst use its own clips. After ignition, Update burns the fuse;
 * when BurnFrame returns true the fuse sound stops, and 0.6 s later ExplodeHere sounds the burst,
 * swaps the pictures and starts the timer for the report.
 */
#include "play/VIPCracker.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "play/Effects.h"
#include "play/Ignition.h"

FL_COMPONENT_TYPE(VIPCracker) {
  type.Field("burnObj", &VIPCracker::burnObj)
      .Field("explosion", &VIPCracker::explosion)
      .Field("effectPartcle", &VIPCracker::effectPartcle)
      .Field("clips", &VIPCracker::clips)
      .Field("clrWait", &VIPCracker::clrWait)
      .Op("ExplodeHere", &VIPCracker::ExplodeHere)
      .Op("clearWait", &VIPCracker::clearWait);
}

void VIPCracker::Start() {
  effects::Show(burnObj.Get(), false);
  effects::Show(explosion.Get(), false);
  TakeGauge();
}

void VIPCracker::OnTriggerEnter2D(fl::Collider2D& other) {
  if (!Ignite(other, /*fuseSound=*/true)) return;
  // Without a child called Star, ignition ends here and clip 0 is not played.
  if (!Owner().FindChild("Star")) return;
  // An empty clip list skips the sound, but the star is still lit.
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>(); sound && !clips.empty())
    sound->OnVIPBoom(clips[0]);
  ignition::LightStar(Owner());
}

void VIPCracker::Update() {
  if (!BurnFrame()) return;
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->StopString();
  Invoke(&VIPCracker::ExplodeHere, 0.6f);
}

void VIPCracker::ExplodeHere() {
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>())
    sound->OnVIPBoom(ignition::BurstClip(clips, Rng()));
  effects::Show(explosion.Get(), true);
  effects::Show(BodyPicture(), false);
  effects::Show(burnObj.Get(), false);
  Invoke(&VIPCracker::clearWait, clrWait);
  effects::Show(effectPartcle.Get(), false);
}

void VIPCracker::clearWait() {
  Report();
}
