#include "play/GunShot.h"

#include <string>

#include "audio/SoundManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "play/AssetCheck.h"
#include "play/BurstLight.h"
#include "play/Controller.h"
#include "play/Effects.h"
#include "play/Ignition.h"
#include "play/LighterManage.h"
#include "state/GameState.h"

FL_COMPONENT_TYPE(GunShot) {
  type.Field("roll", &GunShot::roll)
      .Field("triggeredSprite", &GunShot::triggeredSprite)
      .Field("Delay", &GunShot::Delay)
      .Field("shotClip", &GunShot::shotClip)
      .Op("ShotIt", &GunShot::ShotIt)
      .Op("setNative", &GunShot::setNative)
      .Op("clearWait", &GunShot::clearWait);
}

void GunShot::OnEnable() {
  // Looked up by name here, since pariObj is filled only later, in Start.
  fl::Object* muzzle = Owner().FindChild("MuzzleFire");
  effects::Stop(muzzle);
  // The gun wakes before its children: the original flash's light is put out before it
  // would light the yard at the start. Its copies come from the document, lights and all.
  if (auto* light = muzzle ? muzzle->GetComponent<BurstLight>() : nullptr) light->SetEnabled(false);
}

void GunShot::Start() {
  if (auto* lighter = GetEngine().FindObjectOfType<LighterManage>())
    lighter->Owner().SetActive(false);
  String = Owner().FindChild("String");
  pariObj = Owner().FindChild("MuzzleFire");
  handAnim = Owner().FindChild("PlayBtn");
  // The muzzle's own copy woke with the gun and may have flashed already; it never shows.
  effects::Silence(pariObj.Get());
  if (auto* image = Owner().GetComponent<fl::Image>()) unTriggeredSprite = image->sprite;
  shotCount = 0;
  bangs_ = 0;
  effects::Show(handAnim.Get(), GetEngine().Prefs().GetInt(keys::GunHand, 0) == 0);
  if (Caps() < 1)
    asset_check::Error(*this, "roll",
                       "needs the full roll and a picture after every cap (" +
                           std::to_string(roll.size()) +
                           " given); the gun fires nothing and reports at the first press");
}

void GunShot::OnPointerDown(const fl::PointerEvent&) {
  ignition::TellLit(GetEngine());
  canShoot = true;
  ShotIt();
  effects::Show(handAnim.Get(), false);
  GetEngine().Prefs().SetInt(keys::GunHand, 1);
  if (Caps() < 1 && !reportedEmpty_) {
    reportedEmpty_ = true;
    Invoke(&GunShot::clearWait, 1.5f);
  }
}

void GunShot::OnPointerUp(const fl::PointerEvent&) {
  canShoot = false;
  // Only the repeat is cancelled; a bang that is already scheduled still comes, so a quick tap
  // completes its shot.
  CancelInvoke(&GunShot::ShotIt);
}

void GunShot::ShotIt() {
  if (!canShoot || shotCount >= Caps()) return;
  if (auto* animator = Owner().GetComponent<fl::Animator>()) {
    animator->SetController(nullptr);
    animator->SetController("Body");
  }
  ++shotCount;
  // Scheduled after the last cap too; the check at the top then ends the series.
  Invoke(&GunShot::ShotIt, Delay);
  SetSprite(triggeredSprite);
  Invoke(&GunShot::setNative, 0.15f);
}

void GunShot::setNative() {
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnGun(shotClip);
  // Each bang is its own shot's, counted here: quick taps pull the trigger again before the
  // last bang, so the trigger's count runs ahead of the bangs and would end the turn early,
  // and more than once.
  ++bangs_;
  if (auto* picture = String ? String->GetComponent<fl::Image>() : nullptr;
      picture && bangs_ < static_cast<int32_t>(roll.size()))
    picture->sprite = roll[bangs_];
  if (fl::Object* muzzle = pariObj.Get())
    if (fl::Object* flash = GetEngine().Clone(*muzzle, &Owner(), /*keepWorld=*/false))
      GetEngine().Destroy(flash, 1.5f);
  SetSprite(unTriggeredSprite);
  if (bangs_ == Caps()) Invoke(&GunShot::clearWait, 1.5f);
}

void GunShot::SetSprite(const fl::Sprite& sprite) {
  if (auto* image = Owner().GetComponent<fl::Image>()) image->sprite = sprite;
}

void GunShot::clearWait() {
  GameState::AddInt(GetEngine().Prefs(), keys::GroundShots, 1);
  if (auto* controller = GetEngine().FindObjectOfType<Controller>()) controller->TaskCompleted();
}
