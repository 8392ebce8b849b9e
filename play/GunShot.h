#pragma once
// The cap gun, fired by pressing it (it puts the lighter away). A press fires one cap,
// and while it is held another every `Delay` seconds, until the roll is used up: a roll
// of n pictures holds n - 1 caps. Each shot pulls the trigger, and 0.15 s later bangs,
// advances the roll's picture and flashes at the muzzle. The report, counting one ground
// burst, comes 1.5 s after the last cap's bang. A hint to press shows until the first
// press on this device ("GunHand").

#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/render/Sprite.h"

class GunShot : public fl::Component {
  FL_COMPONENT(GunShot)
 public:
  std::vector<fl::Sprite> roll;  // entry 0 full, entry k after k shots
  int32_t shotCount = 0;
  fl::Ref<fl::Object> pariObj;   // the child "MuzzleFire", copied for every shot
  fl::Ref<fl::Object> String;    // the child "String", the cap roll's picture
  fl::Sprite triggeredSprite;    // the gun with the trigger pulled
  fl::Sprite unTriggeredSprite;  // the gun at rest
  fl::Ref<fl::Object> handAnim;  // the child "PlayBtn", the hint to press
  bool canShoot = false;         // the press is held
  float Delay = 0.4f;            // seconds between shots while held
  fl::AudioClip shotClip;        // every cap's bang; the sound manager's shots when left out

  void OnEnable() override;
  void Start() override;
  bool ReceivesPointer() const override { return true; }
  void OnPointerDown(const fl::PointerEvent&) override;
  void OnPointerUp(const fl::PointerEvent&) override;
  void ShotIt();
  void setNative();
  void clearWait();

 private:
  int32_t Caps() const { return static_cast<int32_t>(roll.size()) - 1; }
  void SetSprite(const fl::Sprite& sprite);
  bool reportedEmpty_ = false;  // a gun without caps has ended the turn
  int32_t bangs_ = 0;           // shots that have banged (each comes 0.15 s after its trigger)
};
