/*
 * Runs a fuse and then two bursts as a chain of delayed calls. The trigger lights the fuse through
 * the base class, Update burns it, and its end schedules ExplodeHere, which schedules both
 * stopMoney and mainExplosionWait; the latter leads to clearWait. Counted from the fuse's end, the
 * money bursts out at 0.6 s, the coin loop stops at 5.6 s, the main burst comes at 7.1 s and the
 * report at 8.6 s.
 */
#include "play/MoneyThrower.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "play/Effects.h"
#include "play/Ignition.h"

FL_COMPONENT_TYPE(MoneyThrower) {
  type.Field("burnObj", &MoneyThrower::burnObj)
      .Field("explosion", &MoneyThrower::explosion)
      .Field("effectPartcle", &MoneyThrower::effectPartcle)
      .Field("body", &MoneyThrower::body)
      .Field("clips", &MoneyThrower::clips)
      .Field("coinClip", &MoneyThrower::coinClip)
      .Field("isNote", &MoneyThrower::isNote)
      .Field("mainExplosion", &MoneyThrower::mainExplosion)
      .Op("ExplodeHere", &MoneyThrower::ExplodeHere)
      .Op("stopMoney", &MoneyThrower::stopMoney)
      .Op("mainExplosionWait", &MoneyThrower::mainExplosionWait)
      .Op("clearWait", &MoneyThrower::clearWait);
}

void MoneyThrower::Start() {
  effects::Show(burnObj.Get(), false);
  effects::Show(explosion.Get(), false);
  effects::Show(body.Get(), false);
  effects::Show(mainExplosion.Get(), false);
  TakeGauge();
}

void MoneyThrower::OnTriggerEnter2D(fl::Collider2D& other) {
  // The star depends on Ignite's answer, so a contact it turns down leaves the star dormant.
  if (Ignite(other, /*fuseSound=*/true)) ignition::LightStar(Owner());
}

void MoneyThrower::Update() {
  if (!BurnFrame()) return;
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->StopString();
  Invoke(&MoneyThrower::ExplodeHere, 0.6f);
}

void MoneyThrower::ExplodeHere() {
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) {
    sound->OnGroundExplode();
    if (isNote)
      sound->OnNoteThrow(coinClip, 23);
    else
      sound->OnMoneyThrow(coinClip);
  }
  effects::Show(body.Get(), true);
  effects::Show(explosion.Get(), true);
  // The box stays where it stands; only its picture goes.
  if (fl::Object* picture = BodyPicture())
    if (auto* image = picture->GetComponent<fl::Image>()) image->SetEnabled(false);
  effects::Show(burnObj.Get(), false);
  // This delay and the one for stopMoney both run from here, so the coins fall silent 1.5 s before
  // the main burst.
  Invoke(&MoneyThrower::mainExplosionWait, 6.5f);
  effects::Show(effectPartcle.Get(), false);
  Invoke(&MoneyThrower::stopMoney, 5.0f);
}

// The note series ends by itself; only the coin loop needs stopping.
void MoneyThrower::stopMoney() {
  if (isNote) return;
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->StopMoney();
}

void MoneyThrower::mainExplosionWait() {
  // With two or more clips the draw leaves out entry 0.
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>())
    sound->OnVIPBoom(ignition::BurstClip(clips, Rng()));
  effects::Show(body.Get(), false);
  effects::Show(mainExplosion.Get(), true);
  Invoke(&MoneyThrower::clearWait, 1.5f);
}

void MoneyThrower::clearWait() {
  // The report goes out first, before the root and what hangs under it are switched off.
  Report();
  if (fl::Object* root = Root()) root->SetActive(false);
}
