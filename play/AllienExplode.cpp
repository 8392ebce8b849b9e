/*
 * Runs the launch as a chain of delayed calls. Start sets the waiting look and hooks launchHere to
 * the button; launchHere schedules startNova and stopMagicalDust, and the latter sets canDecrease,
 * which lets Update shrink the parent object. When the scale arrives, Update schedules explodeHere
 * once, and from there stopNova and clearWait follow, ending with TaskCompleted on the Controller.
 * Apart from startNova, which only plays an effect, each step leads to the next, so dropping one
 * leaves the turn without its report.
 */
#include "play/AllienExplode.h"

#include "audio/SoundManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "play/AssetCheck.h"
#include "play/Controller.h"
#include "play/Effects.h"
#include "play/Ignition.h"
#include "play/LighterManage.h"

// bg, parentObj, canDecrease and loopOnce are left out because the code sets them while it runs.
FL_COMPONENT_TYPE(AllienExplode) {
  type.Field("greenSprite", &AllienExplode::greenSprite)
      .Field("redSprite", &AllienExplode::redSprite)
      .Field("aButton", &AllienExplode::aButton)
      .Field("selfFlotters", &AllienExplode::selfFlotters)
      .Field("novaObj", &AllienExplode::novaObj)
      .Field("MagicalDust", &AllienExplode::MagicalDust)
      .Field("explodeObj", &AllienExplode::explodeObj)
      .Field("shadow", &AllienExplode::shadow)
      .Field("hand", &AllienExplode::hand)
      .Field("tapClip", &AllienExplode::tapClip)
      .Field("launchClip", &AllienExplode::launchClip)
      .Op("launchHere", &AllienExplode::launchHere)
      .Op("startNova", &AllienExplode::startNova)
      .Op("stopMagicalDust", &AllienExplode::stopMagicalDust)
      .Op("explodeHere", &AllienExplode::explodeHere)
      .Op("stopNova", &AllienExplode::stopNova)
      .Op("clearWait", &AllienExplode::clearWait);
}

namespace {

// A null reference or an object without an Animator is passed over.
void EnableAnimator(const fl::Ref<fl::Object>& o, bool enabled) {
  if (auto* animator = o ? o->GetComponent<fl::Animator>() : nullptr) animator->SetEnabled(enabled);
}

}  // namespace

void AllienExplode::Start() {
  if (auto* lighter = GetEngine().FindObjectOfType<LighterManage>())
    lighter->Owner().SetActive(false);
  auto* controller = GetEngine().FindObjectOfType<Controller>();
  bg = controller ? controller->Background.Get() : nullptr;
  effects::Show(shadow.Get(), true);
  effects::Show(explodeObj.Get(), false);
  ShowButton(redSprite);
  if (fl::Button* button = aButton.Get()) {
    // The listener keeps a Ref and checks it at the press instead of holding a bare this.
    fl::Ref<AllienExplode> self = this;
    button->AddListener([self] {
      if (AllienExplode* alien = self.Get()) alien->launchHere();
    });
  } else {
    // Nothing to press: the craft launches by itself, so the turn still ends.
    asset_check::Error(*this, "aButton", "no launch button; the craft launches at once");
    Invoke(&AllienExplode::launchHere, 1.0f);
  }
  effects::Stop(novaObj.Get());
  effects::Stop(MagicalDust.Get());
  effects::Play(selfFlotters.Get());
  parentObj = Owner().Parent();
  canDecrease = false;
  // The backdrop is held still until stopMagicalDust turns its animator on.
  EnableAnimator(bg, false);
}

void AllienExplode::ShowButton(const fl::Sprite& sprite) {
  fl::Button* button = aButton.Get();
  // Without a button or an Image on it there is nothing to repaint.
  auto* image = button ? button->Owner().GetComponent<fl::Image>() : nullptr;
  if (!image) return;
  image->sprite = sprite;
  image->SetNativeSize();
}

void AllienExplode::launchHere() {
  ignition::TellLit(GetEngine());
  effects::Show(hand.Get(), false);
  ShowButton(greenSprite);
  effects::Play(MagicalDust.Get());
  Invoke(&AllienExplode::startNova, 1.5f);
  Invoke(&AllienExplode::stopMagicalDust, 2.0f);
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnAllienTap(tapClip);
}

void AllienExplode::startNova() {
  effects::Play(novaObj.Get());
}

void AllienExplode::stopMagicalDust() {
  canDecrease = true;
  effects::Stop(MagicalDust.Get());
  effects::Stop(selfFlotters.Get());
  EnableAnimator(bg, true);
}

void AllienExplode::Update() {
  fl::Object* stage = parentObj.Get();
  if (!canDecrease || !stage) return;
  fl::Vec3& scale = stage->transform.localScale;
  scale = fl::MoveTowards(scale, {0.1f, 0.1f, 0.1f}, 0.03f);
  // The scale stays at the target after arriving, so the comparison holds on later frames too, and
  // loopOnce keeps the launch to one. The exact comparison relies on MoveTowards ending on the
  // target itself.
  if (scale.x == 0.1f && !loopOnce) {
    Invoke(&AllienExplode::explodeHere, 0.4f);
    loopOnce = true;
  }
}

void AllienExplode::explodeHere() {
  effects::Show(explodeObj.Get(), true);
  auto* body = Owner().AddComponent<fl::Rigidbody2D>();
  body->AddForce({0.0f, kLaunchForce});
  // The same two seconds pass before the report: 1 s to stopNova and 1 s more to clearWait.
  GetEngine().Destroy(body, 2.0f);
  effects::Show(shadow.Get(), false);
  Invoke(&AllienExplode::stopNova, 1.0f);
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnAllienThrow(launchClip);
}

void AllienExplode::stopNova() {
  effects::Stop(novaObj.Get());
  Invoke(&AllienExplode::clearWait, 1.0f);
}

void AllienExplode::clearWait() {
  if (auto* controller = GetEngine().FindObjectOfType<Controller>()) controller->TaskCompleted();
}
