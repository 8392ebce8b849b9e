#pragma once
// A background card of the shop. A background is unlocked by one rewarded ad (stored as
// "BgName" + N = "IsAvailable", never revoked); then Use makes it the backdrop of every
// screen ("CurrentBg" = N), and the card shows Used while it is the chosen one.

#include <cstdint>

#include "menus/UnlockCard.h"
#include "platform/core/ComponentType.h"

class CheckBg : public UnlockCard {
  FL_COMPONENT(CheckBg)
 public:
  int32_t RequiredRewardAdInt = 2;  // set to 1 when the card is created

  void Awake() override;
  void OnEnable() override;
  void checkAvailibility();
  void Evaluate() override { checkAvailibility(); }

  void OnLockedButton() override;
  void OnBuyButton() override;
  void OnUseButton() override;
  void OnUsedButton() override;
  void OnWatchRewardAdButton() override;
};
