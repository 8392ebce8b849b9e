/*
 * Supplies the steps of the fuse and the rise for a derived cracker to call in turn. FuseFrame and
 * RiseFrame are polled each frame and return true at their turning points; RiseFrame does nothing
 * until StartBackdrop has set `canDecrease`.
 */
#include "play/SkyRise.h"

#include "audio/SoundManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "play/AssetCheck.h"
#include "play/Effects.h"

void SkyRise::StartRise() {
  effects::Stop(smoke.Get());
  effects::Stop(burnObj.Get());
  RecordMarker();
  if (!fillImg) asset_check::Error(*this, "fillImg", "no fuse gauge; the fuse burns at once");
  if (!parentObj) asset_check::Error(*this, "parentObj", "nothing to rise; it bursts at once");
}

bool SkyRise::LightFuse(fl::Collider2D& other) {
  if (!Ignite(other, /*fuseSound=*/true, /*showMarker=*/false)) return false;
  effects::Play(burnObj.Get());
  return true;
}

bool SkyRise::FuseFrame() {
  if (!isHited) return false;
  bool burnt = false;
  if (fillImg && burnObj) {
    burnt = BurnFrame();
  } else if (!loopOnce) {  // without a gauge or a marker there is nothing to wait for
    loopOnce = true;
    burnt = true;
  }
  if (!burnt) return false;
  // Called by name because the method belongs to the derived cracker, not to this class.
  Invoke("startBgAnim", 1.5f);
  effects::Play(smoke.Get());
  return true;
}

void SkyRise::StartBackdrop(fl::Object* background) {
  if (background)
    if (auto* animator = background->GetComponent<fl::Animator>()) animator->SetEnabled(true);
  canDecrease = true;
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnWhistle(whistleClip);
}

bool SkyRise::RiseFrame() {
  if (!canDecrease) return false;
  // Only x is tested. From a scale of (1, 1, 1), x reaches 0.1 after about 0.78 s; with nothing to
  // shrink the rise ends at once.
  if (fl::Object* rising = parentObj.Get(); rising && rising->transform.localScale.x > 0.1f) {
    fl::Vec3& scale = rising->transform.localScale;
    scale = fl::MoveTowards(scale, {0, 0, 0}, 2.0f * GetEngine().GetTime().deltaTime);
    return false;
  }
  if (lpOnce) return false;
  lpOnce = true;
  return true;
}
