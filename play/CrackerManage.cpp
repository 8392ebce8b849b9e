/*
 * Burns a fuse, bursts and reports, using the steps inherited from FuseCracker. Ignite starts the
 * burn, BurnFrame tells Update when it is over, and from there each stage schedules the next with
 * Invoke: ExplodeHere, then clearWait.
 */
#include "play/CrackerManage.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "state/GameState.h"

FL_COMPONENT_TYPE(CrackerManage) {
  type.Field("burnObj", &CrackerManage::burnObj)
      .Field("explosion", &CrackerManage::explosion)
      .Field("isSutli", &CrackerManage::isSutli)
      .Field("burstClip", &CrackerManage::burstClip)
      .Op("ExplodeHere", &CrackerManage::ExplodeHere)
      .Op("clearWait", &CrackerManage::clearWait);
}

void CrackerManage::Start() {
  if (burnObj) burnObj->SetActive(false);
  if (explosion) explosion->SetActive(false);
  TakeGauge();
  sManager = GetEngine().FindObjectOfType<SoundManager>();
}

void CrackerManage::OnTriggerEnter2D(fl::Collider2D& other) {
  Ignite(other, /*fuseSound=*/true);
}

void CrackerManage::Update() {
  // True on a single frame, which is why the burst is scheduled only once.
  if (!BurnFrame()) return;
  if (SoundManager* sound = sManager.Get()) sound->StopString();
  Invoke(&CrackerManage::ExplodeHere, 0.6f);
}

void CrackerManage::ExplodeHere() {
  if (SoundManager* sound = sManager.Get()) {
    if (isSutli)
      sound->OnSutliBombExplode(burstClip);
    else
      sound->OnGroundExplode(burstClip);
  }
  if (explosion) explosion->SetActive(true);
  // The body goes in the same call that shows the explosion, so the burst takes its place.
  if (fl::Object* body = BodyPicture()) body->SetActive(false);
  if (burnObj) burnObj->SetActive(false);
  Invoke(&CrackerManage::clearWait, 1.5f);
}

void CrackerManage::clearWait() {
  // Counted here rather than at the burst, so a turn left before the report adds nothing.
  GameState::AddInt(GetEngine().Prefs(), keys::GroundShots, 1);
  Report();
}
