/*
 * Runs one rocket's turn on top of the fuse and rise kept in SkyRise: a touching collider goes to
 * the fuse, Update advances fuse and rise frame by frame, and the frame on which the rise reports
 * its end sets off the burst. The burst swaps the pictures and starts two separate timers, one for
 * the sky sound and one for counting and reporting.
 */
#include "play/SkyshotManage.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "play/Controller.h"
#include "play/Effects.h"
#include "state/GameState.h"

FL_COMPONENT_TYPE(SkyshotManage) {
  type.Field("burnObj", &SkyshotManage::burnObj)
      .Field("smoke", &SkyshotManage::smoke)
      .Field("body", &SkyshotManage::body)
      .Field("explosion", &SkyshotManage::explosion)
      .Field("parentObj", &SkyshotManage::parentObj)
      .Field("fillImg", &SkyshotManage::fillImg)
      .Field("clrWait", &SkyshotManage::clrWait)
      .Field("whistleClip", &SkyshotManage::whistleClip)
      .Field("skyClip", &SkyshotManage::skyClip)
      .Op("startBgAnim", &SkyshotManage::startBgAnim)
      .Op("ExplodeHere", &SkyshotManage::ExplodeHere)
      .Op("skyshotSound", &SkyshotManage::skyshotSound)
      .Op("clearWait", &SkyshotManage::clearWait);
}

void SkyshotManage::Start() {
  StartRise();
  effects::Show(explosion.Get(), false);
}

void SkyshotManage::OnTriggerEnter2D(fl::Collider2D& other) {
  LightFuse(other);
}

void SkyshotManage::Update() {
  // The result is not used here: the fuse loop plays on until the StopString below.
  FuseFrame();
  if (!RiseFrame()) return;
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->StopString();
  ExplodeHere();
}

void SkyshotManage::startBgAnim() {
  auto* controller = GetEngine().FindObjectOfType<Controller>();
  StartBackdrop(controller ? controller->Background.Get() : nullptr);
}

void SkyshotManage::ExplodeHere() {
  effects::Show(body.Get(), false);
  effects::Show(explosion.Get(), true);
  effects::Show(burnObj.Get(), false);
  // Timed from the burst, independently of the 2 s sound timer, so a clrWait below 2 reports
  // before the sky sound is heard.
  Invoke(&SkyshotManage::clearWait, clrWait);
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnGroundExplode();
  Invoke(&SkyshotManage::skyshotSound, 2.0f);
}

void SkyshotManage::skyshotSound() {
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnSkyshot(skyClip);
}

void SkyshotManage::clearWait() {
  GameState::AddInt(GetEngine().Prefs(), keys::SkyShots, 1);
  Report();
}
