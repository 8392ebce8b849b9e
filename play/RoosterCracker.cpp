/*
 * Carries the cracker from flame to burst as a chain of delayed calls. A flame contact ignites it
 * and Update waits for BurnFrame to report the fuse burnt; then ExplodeHere, mainExplosionWait and
 * clearWait follow, each scheduled by the step before it. With delays of 0.6, 8 and 1.5 s, the
 * root vanishes about 10.1 s after the fuse has burnt.
 */
#include "play/RoosterCracker.h"

#include "audio/SoundManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "play/Effects.h"
#include "play/Ignition.h"

FL_COMPONENT_TYPE(RoosterCracker) {
  type.Field("burnObj", &RoosterCracker::burnObj)
      .Field("effectPartcle", &RoosterCracker::effectPartcle)
      .Field("body", &RoosterCracker::body)
      .Field("clips", &RoosterCracker::clips)
      .Field("mainExplosion", &RoosterCracker::mainExplosion)
      .Op("ExplodeHere", &RoosterCracker::ExplodeHere)
      .Op("mainExplosionWait", &RoosterCracker::mainExplosionWait)
      .Op("clearWait", &RoosterCracker::clearWait);
}

void RoosterCracker::Start() {
  effects::Show(burnObj.Get(), false);
  effects::Show(body.Get(), false);
  effects::Show(mainExplosion.Get(), false);
  TakeGauge();
}

void RoosterCracker::OnTriggerEnter2D(fl::Collider2D& other) {
  if (Ignite(other, /*fuseSound=*/true)) ignition::LightStar(Owner());
}

void RoosterCracker::Update() {
  if (!BurnFrame()) return;
  // Ends the fuse sound that Ignite was asked for, 0.6 s before the animation starts.
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->StopString();
  Invoke(&RoosterCracker::ExplodeHere, 0.6f);
}

void RoosterCracker::ExplodeHere() {
  fl::Object* root = Root();
  if (root)
    if (auto* animator = root->GetComponent<fl::Animator>()) animator->SetEnabled(true);
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnDuck();
  effects::Show(body.Get(), true);
  // Only the root's still image is switched off, as `body` takes its place. The root itself stays
  // active until clearWait, because its animator is still playing.
  if (root)
    if (auto* image = root->GetComponent<fl::Image>()) image->SetEnabled(false);
  Invoke(&RoosterCracker::mainExplosionWait, 8.0f);
  effects::Stop(effectPartcle.Get());
}

void RoosterCracker::mainExplosionWait() {
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>())
    sound->OnVIPBoom(ignition::BurstClip(clips, Rng()));
  effects::Show(body.Get(), false);
  effects::Show(mainExplosion.Get(), true);
  effects::Stop(burnObj.Get());
  Invoke(&RoosterCracker::clearWait, 1.5f);
}

void RoosterCracker::clearWait() {
  Report();
  if (fl::Object* root = Root()) root->SetActive(false);
}
