#pragma once
// A shop item's description under its carousel. It tells how to get the item while it is
// locked; once the item is the player's ("IsAvailable" under `unlockKey`, never revoked) it
// says `whenUnlocked` instead, since "Yours for ₹ 300" reads wrong on a lighter already paid
// for.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class ItemDescription : public fl::Component {
  FL_COMPONENT(ItemDescription)
 public:
  std::string unlockKey;     // "LighterName6", "BgName3": the item's stored unlock
  std::string whenUnlocked;  // the description once the item is the player's

  void OnEnable() override;
  // An item bought or unlocked while its description shows changes it at once.
  void Update() override;

 private:
  void Refresh();
  bool told_ = false;
};
