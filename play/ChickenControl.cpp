/*
 * Takes the chicken from fuse to burst. A trigger contact that Ignite accepts plays the burning
 * effect; once BurnFrame returns true, Update schedules startBgAnim, which sets canDecrease, and
 * later frames shrink parentObj until ExplodeHere runs and schedules the report through clearWait.
 */
#include "play/ChickenControl.h"

#include "audio/SoundManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/documents/FieldCodec.h"
#include "platform/render/Image.h"
#include "play/Controller.h"
#include "play/Effects.h"

// canDecrease and lpOnce are absent: they are progress flags, not settings.
FL_COMPONENT_TYPE(ChickenControl) {
  type.Field("burnObj", &ChickenControl::burnObj)
      .Field("smoke", &ChickenControl::smoke)
      .Field("body", &ChickenControl::body)
      .Field("explosion", &ChickenControl::explosion)
      .Field("parentObj", &ChickenControl::parentObj)
      .Field("fillImg", &ChickenControl::fillImg)
      .Field("smokeClip", &ChickenControl::smokeClip)
      .Field("burstClip", &ChickenControl::burstClip)
      .Op("startBgAnim", &ChickenControl::startBgAnim)
      .Op("ExplodeHere", &ChickenControl::ExplodeHere)
      .Op("clearWait", &ChickenControl::clearWait);
}

void ChickenControl::Start() {
  effects::Show(explosion.Get(), false);
  effects::Stop(smoke.Get());
  effects::Stop(burnObj.Get());
  RecordMarker();  // the gauge is a separate picture, given by the scene
}

void ChickenControl::OnTriggerEnter2D(fl::Collider2D& other) {
  if (Ignite(other, /*fuseSound=*/false, /*showMarker=*/false)) effects::Play(burnObj.Get());
}

void ChickenControl::Update() {
  if (BurnFrame()) {
    Invoke(&ChickenControl::startBgAnim, 1.5f);
    effects::Play(smoke.Get());
    if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnFlowrpot(smokeClip);
  }
  if (!canDecrease || !parentObj) return;
  fl::Transform& t = parentObj->transform;
  // Scaled by frame time, so the shrink runs at 2 units a second whatever the frame rate.
  t.localScale = fl::MoveTowards(t.localScale, {0, 0, 0}, 2.0f * GetEngine().GetTime().deltaTime);
  // Shrinking goes on towards zero, so the size test stays true; lpOnce keeps the burst to one.
  if (t.localScale.x <= 0.1f && !lpOnce) {
    ExplodeHere();
    lpOnce = true;
  }
}

void ChickenControl::startBgAnim() {
  if (auto* controller = GetEngine().FindObjectOfType<Controller>())
    if (fl::Object* bg = controller->Background.Get())
      if (auto* animator = bg->GetComponent<fl::Animator>()) animator->SetEnabled(true);
  // Set even without a Controller or a backdrop, as the burst and the report depend on it.
  canDecrease = true;
}

void ChickenControl::ExplodeHere() {
  effects::Show(body.Get(), false);
  effects::Show(explosion.Get(), true);
  effects::Show(burnObj.Get(), false);
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnGroundExplode(burstClip);
  Invoke(&ChickenControl::clearWait, 4.0f);
}

void ChickenControl::clearWait() {
  Report();
}
