/*
 * Works out what a background card shows from stored preferences and reacts to its buttons.
 * Enabling the card seeds the free first background, then checkAvailibility turns the ad count
 * into a stored unlock and picks the buttons. Watch hands the card to GameManager, which raises
 * the count after the ad and calls checkAvailibility again; Use stores the choice and has
 * GameManager show it.
 */
#include "menus/CheckBg.h"

#include <string>

#include "audio/SoundManager.h"
#include "menus/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "state/GameState.h"

FL_COMPONENT_TYPE(CheckBg) {
  type.Field("LockedButton", &CheckBg::LockedButton)
      .Field("BuyButton", &CheckBg::BuyButton)
      .Field("UseButton", &CheckBg::UseButton)
      .Field("UsedButton", &CheckBg::UsedButton)
      .Field("WatchAdButton", &CheckBg::WatchAdButton)
      .Field("RequiredRewardAdInt", &CheckBg::RequiredRewardAdInt)
      .Op("checkAvailibility", &CheckBg::checkAvailibility)
      .Op("OnLockedButton", &CheckBg::OnLockedButton)
      .Op("OnBuyButton", &CheckBg::OnBuyButton)
      .Op("OnUseButton", &CheckBg::OnUseButton)
      .Op("OnUsedButton", &CheckBg::OnUsedButton)
      .Op("OnWatchRewardAdButton", &CheckBg::OnWatchRewardAdButton);
}

namespace {
constexpr const char* kAvailable = "IsAvailable";
}

void CheckBg::Awake() {
  RequiredRewardAdInt = 1;
  UnlockCard::Awake();
}

void CheckBg::OnEnable() {
  fl::PrefStore& prefs = GetEngine().Prefs();
  // Stored before checkAvailibility runs, so card 1 shows as unlocked in the same pass even with
  // no ad watched.
  if (IsOne()) {
    prefs.SetString("BgName1", kAvailable);
    if (prefs.GetString(keys::CurrentBg, "").empty()) prefs.SetString(keys::CurrentBg, N());
  }
  TakeChildren();
  checkAvailibility();
}

void CheckBg::checkAvailibility() {
  ShowMarker(false);
  fl::PrefStore& prefs = GetEngine().Prefs();
  int32_t watched = prefs.GetInt("BgReward" + N(), 0);
  if (!IsOne()) SetRequirement(Fraction(watched, RequiredRewardAdInt));
  // With one ad needed, a count of 0 leaves Watch showing; a count of 1 stores the unlock, so the
  // read below already finds it. The marker stays until Use sets "AlertBg".
  if (watched >= RequiredRewardAdInt) {
    ShowMarker(prefs.GetInt(N() + "AlertBg", 0) == 0);
    prefs.SetString("BgName" + N(), kAvailable);
  }
  if (prefs.GetString("BgName" + N(), "") == kAvailable)
    ShowUnlocked(prefs.GetString(keys::CurrentBg, "") == N());
  else
    SetButtons(Only::Watch);
}

void CheckBg::OnLockedButton() {
  if (SoundManager* sound = Sound()) sound->OnNotAvailable();
}

void CheckBg::OnBuyButton() {
  Tap();
}

void CheckBg::OnUseButton() {
  fl::PrefStore& prefs = GetEngine().Prefs();
  prefs.SetInt(N() + "AlertBg", 10);
  ShowMarker(false);
  // Must come before setBg, which shows whichever background is stored.
  prefs.SetString(keys::CurrentBg, N());
  RefreshPage();
  if (GameManager* home = Home()) home->setBg();
  if (SoundManager* sound = Sound()) sound->OnBuy();
}

void CheckBg::OnUsedButton() {
  Tap();
}

void CheckBg::OnWatchRewardAdButton() {
  if (GetEngine().InternetReachability() == fl::Reachability::None) {
    Alert("No Net Connection..");
    return;
  }
  Tap();
  if (GameManager* home = Home()) home->StartRewardForBg(&Owner());
}
