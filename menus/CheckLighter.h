#pragma once
// A lighter card of the shop. The card's rule (chosen in scene data) says how its lighter
// is unlocked: ten bursts of a kind of cracker, one rewarded ad, buying it for its price,
// or enough days since the first start. Once unlocked (stored as "LighterName" + N =
// "IsAvailable", never revoked) it offers Use, or shows Used while it is the chosen
// lighter ("CurrentLighter" = "Lighter" + N, which the play area spawns).

#include <cstdint>
#include <string>

#include "menus/UnlockCard.h"
#include "platform/core/ComponentType.h"

class CheckLighter : public UnlockCard {
  FL_COMPONENT(CheckLighter)
 public:
  static constexpr int32_t kBurstsNeeded = 10;

  bool UnlockOnCrakers = false;
  bool UnlockOnRewardAds = false;
  bool UnlockOnRupees = false;
  bool UnlockOnDays = false;
  bool BasedOnGroundShot = false;
  bool BasedOnSkyShot = false;
  bool BasedOnMultishot = false;
  int32_t RequiredRewardAdInt = 2;  // set to 1 whenever the card is enabled
  int32_t RequiredRupees = 20;
  int32_t RequiredDays = 1;
  std::string caption;  // what the Locked button tells the player

  void OnEnable() override;
  void checkForAvailibility();
  void Evaluate() override { checkForAvailibility(); }

  void OnLockedButton() override;
  void OnBuyButton() override;
  void OnUseButton() override;
  void OnUsedButton() override;
  void OnWatchRewardAdButton() override;

 private:
  bool Available() const;
  bool Chosen() const;
  // The new-item marker of an item the player has not used yet, and the home indicator.
  void ShowNewMarker();
  void MarkAvailable();
  void BurstRule();
};
