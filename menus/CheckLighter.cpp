/*
 * Decides from stored preferences whether a lighter card is locked, for sale, watchable or
 * unlocked, and handles its buttons. checkForAvailibility runs the block of each rule that is set;
 * a rule that is met stores the unlock through MarkAvailable, except the rupee rule, where
 * OnBuyButton stores it. ShowsNewMarker asks the same questions without touching the card, which
 * lets GameManager set the home badge while the shop is closed. That badge is shared through
 * CanShowAlert in the session: cards switch it on and off, and closing the shop works it out
 * afresh.
 */
#include "menus/CheckLighter.h"

#include "audio/SoundManager.h"
#include "menus/Days.h"
#include "menus/GameManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "state/GameSession.h"
#include "state/GameState.h"

FL_COMPONENT_TYPE(CheckLighter) {
  type.Field("LockedButton", &CheckLighter::LockedButton)
      .Field("BuyButton", &CheckLighter::BuyButton)
      .Field("UseButton", &CheckLighter::UseButton)
      .Field("UsedButton", &CheckLighter::UsedButton)
      .Field("WatchAdButton", &CheckLighter::WatchAdButton)
      .Field("UnlockOnCrakers", &CheckLighter::UnlockOnCrakers)
      .Field("UnlockOnRewardAds", &CheckLighter::UnlockOnRewardAds)
      .Field("UnlockOnRupees", &CheckLighter::UnlockOnRupees)
      .Field("UnlockOnDays", &CheckLighter::UnlockOnDays)
      .Field("BasedOnGroundShot", &CheckLighter::BasedOnGroundShot)
      .Field("BasedOnSkyShot", &CheckLighter::BasedOnSkyShot)
      .Field("BasedOnMultishot", &CheckLighter::BasedOnMultishot)
      .Field("RequiredRewardAdInt", &CheckLighter::RequiredRewardAdInt)
      .Field("RequiredRupees", &CheckLighter::RequiredRupees)
      .Field("RequiredDays", &CheckLighter::RequiredDays)
      .Field("caption", &CheckLighter::caption)
      .Op("checkForAvailibility", &CheckLighter::checkForAvailibility)
      .Op("OnLockedButton", &CheckLighter::OnLockedButton)
      .Op("OnBuyButton", &CheckLighter::OnBuyButton)
      .Op("OnUseButton", &CheckLighter::OnUseButton)
      .Op("OnUsedButton", &CheckLighter::OnUsedButton)
      .Op("OnWatchRewardAdButton", &CheckLighter::OnWatchRewardAdButton);
}

namespace {
constexpr const char* kAvailable = "IsAvailable";
}

bool CheckLighter::Available() const {
  return GetEngine().Prefs().GetString("LighterName" + N(), "") == kAvailable;
}

bool CheckLighter::Chosen() const {
  return GetEngine().Prefs().GetString(keys::CurrentLighter, "") == "Lighter" + N();
}

bool CheckLighter::Used() const {
  return GetEngine().Prefs().GetInt(N() + "AlertLg", 0) != 0;
}

// One counter alone has to reach ten; the kinds are not added up. With ground and sky both set, 6
// and 6 bursts are not enough, while 10 and 0 are.
bool CheckLighter::BurstsReached() const {
  fl::PrefStore& prefs = GetEngine().Prefs();
  return (BasedOnGroundShot && prefs.GetInt(keys::GroundShots, 0) >= kBurstsNeeded) ||
         (BasedOnSkyShot && prefs.GetInt(keys::SkyShots, 0) >= kBurstsNeeded) ||
         (BasedOnMultishot && prefs.GetInt(keys::MultiSkyShots, 0) >= kBurstsNeeded);
}

// Compares with the constant rather than RequiredRewardAdInt, because the home screen may ask
// before OnEnable has set that field.
bool CheckLighter::VideosReached() const {
  return GetEngine().Prefs().GetInt("LighterReward" + N(), 0) >= kVideosNeeded;
}

// The day count is rounded, so a RequiredDays of 1 is met 12 hours after the first start.
bool CheckLighter::DaysReached() const {
  return std::stoi(Days::GetDaysPassed(GetEngine())) >= RequiredDays;
}

bool CheckLighter::Affordable() const {
  return GetEngine().Prefs().GetInt(keys::Rupees, 0) >= RequiredRupees;
}

// Must stay in step with the rules in checkForAvailibility, or the badge at home and the markers
// in the shop disagree. A lighter earned by bursts, ads or days counts as new until Use is
// pressed; one for sale counts only while it is affordable and not yet bought.
bool CheckLighter::ShowsNewMarker() const {
  if (Used()) return false;
  if (UnlockOnCrakers && BurstsReached()) return true;
  if (UnlockOnRewardAds && VideosReached()) return true;
  if (UnlockOnDays && DaysReached()) return true;
  // Card 1 is the player's from the start; its first enable only has not stored it yet.
  return UnlockOnRupees && !IsOne() && !Available() && Affordable();
}

void CheckLighter::OnEnable() {
  fl::PrefStore& prefs = GetEngine().Prefs();
  if (IsOne()) {
    prefs.SetString("LighterName1", kAvailable);
    if (prefs.GetString(keys::CurrentLighter, "").empty())
      prefs.SetString(keys::CurrentLighter, "Lighter1");
  }
  TakeChildren();
  RequiredRewardAdInt = kVideosNeeded;
  checkForAvailibility();
}

void CheckLighter::ShowNewMarker() {
  if (Used()) {
    ShowMarker(false);
    return;
  }
  ShowMarker(true);
  Session(GetEngine()).GameManager.CanShowAlert = true;
  if (GameManager* home = Home()) home->AlerChecker();
}

// Runs on every check while a rule is met, not just the first time. Storing the same value again
// changes nothing, and ShowNewMarker hides the marker once the lighter has been used.
void CheckLighter::MarkAvailable() {
  ShowNewMarker();
  GetEngine().Prefs().SetString("LighterName" + N(), kAvailable);
}

void CheckLighter::BurstRule() {
  fl::PrefStore& prefs = GetEngine().Prefs();
  struct Counter {
    bool on;
    const char* key;
  };
  for (Counter c :
       {Counter{BasedOnGroundShot, keys::GroundShots}, Counter{BasedOnSkyShot, keys::SkyShots},
        Counter{BasedOnMultishot, keys::MultiSkyShots}}) {
    if (!c.on) continue;
    int32_t bursts = prefs.GetInt(c.key, 0);
    // Card 1 is free: its label stays as it is for the ground counter.
    if (!(IsOne() && c.key == keys::GroundShots)) SetRequirement(Fraction(bursts, kBurstsNeeded));
    if (bursts >= kBurstsNeeded) MarkAvailable();
  }
  // Read after the loop, so a tenth burst unlocks the card in this same pass. At 7 bursts a card
  // not yet unlocked shows Locked with 7 of 10.
  if (Available()) {
    ShowUnlocked(Chosen());
  } else {
    SetButtons(Only::Locked);
    ShowRequirement(true);  // how far the player has come
  }
}

void CheckLighter::checkForAvailibility() {
  ShowMarker(false);
  fl::PrefStore& prefs = GetEngine().Prefs();
  // Normally one rule is set; with several, the last block decides what shows. The label
  // counts only where there is a way to go: next to Watch or Buy it would say nothing more.
  if (UnlockOnCrakers) BurstRule();
  if (UnlockOnRewardAds) {
    ShowRequirement(false);
    int32_t watched = prefs.GetInt("LighterReward" + N(), 0);
    SetRequirement(Fraction(watched, RequiredRewardAdInt));
    if (watched >= RequiredRewardAdInt) MarkAvailable();
    if (Available())
      ShowUnlocked(Chosen());
    else
      SetButtons(Only::Watch);
  }
  if (UnlockOnRupees) {
    ShowRequirement(false);
    int32_t rupees = prefs.GetInt(keys::Rupees, 0);
    SetRequirement(Fraction(rupees, RequiredRupees));
    if (Available()) {
      ShowUnlocked(Chosen());
    } else {
      // With a price of 20, a wallet of 15 stops at Locked, and one of 25 goes on to the marker
      // and Buy.
      SetButtons(Only::Locked);
      // Affordable: the marker says so, but only Buy makes it the player's.
      if (Affordable()) {
        ShowNewMarker();
        SetButtons(Only::Buy);
      }
    }
  }
  if (UnlockOnDays) {
    // Marked before Available is read, so the check that first meets the rule also shows the card
    // unlocked.
    if (DaysReached()) MarkAvailable();
    SetRequirement(Fraction(std::stoi(Days::GetDaysPassed(GetEngine())), RequiredDays));
    if (Available()) {
      ShowUnlocked(Chosen());
    } else {
      SetButtons(Only::Locked);
      ShowRequirement(true);
    }
  }
}

void CheckLighter::OnLockedButton() {
  Alert(caption);
}

void CheckLighter::OnBuyButton() {
  fl::PrefStore& prefs = GetEngine().Prefs();
  int32_t rupees = prefs.GetInt(keys::Rupees, 0);
  // The button was shown when the wallet covered the price; another purchase since then
  // may have spent it, and the wallet must never go below zero.
  if (rupees < RequiredRupees) {
    Alert("Not Enough Rupees..");
    checkForAvailibility();
    return;
  }
  {
    // The price and the lighter are saved together: a purchase is never half made.
    fl::PrefStore::Transaction purchase(prefs);
    // A wallet of 25 and a price of 20 leave 5. Buying also makes the lighter the chosen one, with
    // no press of Use.
    prefs.SetInt(keys::Rupees, rupees - RequiredRupees);
    prefs.SetString("LighterName" + N(), kAvailable);
    prefs.SetString(keys::CurrentLighter, "Lighter" + N());
  }
  RefreshPage();
  if (SoundManager* sound = Sound()) sound->OnBuy();
  Session(GetEngine()).GameManager.CanShowAlert = false;
  if (GameManager* home = Home()) home->AlerChecker();
}

void CheckLighter::OnUseButton() {
  fl::PrefStore& prefs = GetEngine().Prefs();
  // Read before the use is stored below: only the first use puts the home badge out, since a
  // lighter already used raises none.
  if (prefs.GetInt(N() + "AlertLg", 0) == 0) {
    Session(GetEngine()).GameManager.CanShowAlert = false;
    if (GameManager* home = Home()) home->AlerChecker();
  }
  // Any value but 0 makes Used() true, which keeps the new-item marker hidden from then on.
  prefs.SetInt(N() + "AlertLg", 10);
  ShowMarker(false);
  if (SoundManager* sound = Sound()) sound->OnBuy();
  prefs.SetString(keys::CurrentLighter, "Lighter" + N());
  RefreshPage();
}

void CheckLighter::OnUsedButton() {
  Tap();
}

void CheckLighter::OnWatchRewardAdButton() {
  if (GetEngine().InternetReachability() == fl::Reachability::None) {
    Alert("No Net Connection..");
    return;
  }
  Tap();
  // GameManager remembers the card until the ad is done, then adds one to its "LighterReward"
  // count and calls checkForAvailibility, which does the unlocking.
  if (GameManager* home = Home()) home->StartRewardForLighter(&Owner());
}
