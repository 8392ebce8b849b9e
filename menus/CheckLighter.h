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
  static constexpr int32_t kVideosNeeded = 1;  // whatever the scene says

  bool UnlockOnCrakers = false;
  bool UnlockOnRewardAds = false;
  bool UnlockOnRupees = false;
  bool UnlockOnDays = false;
  bool BasedOnGroundShot = false;
  bool BasedOnSkyShot = false;
  bool BasedOnMultishot = false;
  int32_t RequiredRewardAdInt = 2;  // set to kVideosNeeded whenever the card is enabled
  int32_t RequiredRupees = 20;
  int32_t RequiredDays = 1;
  std::string caption;  // what the Locked button tells the player

  void OnEnable() override;
  void checkForAvailibility();
  // Whether evaluating the card now would show its new-item marker, and with it the home
  // screen's: worked out from what is stored, writing nothing, so the home screen can tell
  // before the shop has ever been opened.
  bool ShowsNewMarker() const;
  void Evaluate() override { checkForAvailibility(); }

  void OnLockedButton() override;
  void OnBuyButton() override;
  void OnUseButton() override;
  void OnUsedButton() override;
  void OnWatchRewardAdButton() override;

 private:
  bool Available() const;
  bool Chosen() const;
  bool Used() const;  // Use has been pressed on it once
  bool BurstsReached() const;
  bool VideosReached() const;
  bool DaysReached() const;
  bool Affordable() const;
  // The new-item marker of an item the player has not used yet, and the home indicator.
  void ShowNewMarker();
  void MarkAvailable();
  void BurstRule();
};
