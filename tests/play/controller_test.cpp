// The play area's controller: set-up, the rupee count and the double, the panel's buttons,
// the next-cracker rule and the visit counters.

#include <string>
#include <vector>

#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "services/AdsManager.h"
#include "services/AndroidReviewer.h"
#include "state/GameState.h"
#include "tests/support/GameWorld.h"

namespace {

class PlayArea : public fltest::GameWorld {
 protected:
  std::string DollarText() { return Ctrl()->dollarTxt->GetComponent<fl::Text>()->GetText(); }
  bool Paid() { return Ctrl()->DollarBurst->ActiveSelf(); }
  fl::Object* PanelButton(const char* name) {
    return engine->FindObject("WellDone")->FindPath(std::string("Panel/") + name);
  }
  // Presses the double button as a player would: it becomes the selected object.
  void PressDouble() {
    engine->SetSelectedObject(PanelButton("DoubleButton"));
    Ctrl()->RewardForDouble();
  }
};

TEST_F(PlayArea, CountPaysOneHundredInTwentyFiveStoredStepsOfFour) {
  Play(1);
  Prefs().SetInt(keys::Rupees, 1000);
  Ctrl()->TaskCompleted();
  EXPECT_EQ(DollarText(), "₹ 0");
  EXPECT_TRUE(Ctrl()->welldonePop->ActiveSelf());
  for (int step = 1; step <= 25; ++step) {
    EXPECT_FALSE(Paid()) << "step " << step;
    Frames(1);
    EXPECT_EQ(DollarText(), "₹ " + std::to_string(4 * step));
    EXPECT_EQ(Prefs().GetInt(keys::Rupees), 1000 + 4 * step);  // every step is stored at once
  }
  EXPECT_TRUE(Paid());
  Frames(2);
  auto* wallet = engine->FindObject("moneyDiaplay")->Child(0)->GetComponent<fl::Text>();
  EXPECT_EQ(wallet->GetText(), "<color=#FFF500><b>₹</b></color> 1100");
}

TEST_F(PlayArea, PanelButtonsAreDeadAndSilentUntilTheCountHasPaid) {
  Play(1);
  std::vector<std::string> ops;
  SoundManager::onOperation = [&](std::string_view op) { ops.emplace_back(op); };
  Ctrl()->TaskCompleted();
  Frames(5);
  ops.clear();
  PressDouble();
  Ctrl()->home();
  Ctrl()->retry();
  Ctrl()->next();
  Frames(1);
  EXPECT_TRUE(ops.empty());
  EXPECT_EQ(Prefs().GetInt(keys::NextPresses), 0);
  EXPECT_EQ(StoreController::selectedItem, 1);
  EXPECT_EQ(engine->ScenesLoaded(), 1);
}

TEST_F(PlayArea, DoubleCountsAnotherHundredOnceAndDimsItsButton) {
  Play(1);
  Ctrl()->TaskCompleted();
  Frames(26);
  PressDouble();
  EXPECT_EQ(Ctrl()->obj.Get(), PanelButton("DoubleButton"));
  // The ad orchestration calls this after a rewarded ad.
  Ctrl()->AfterRewardVideo();
  EXPECT_TRUE(Ctrl()->moneyBurst->ActiveSelf());
  EXPECT_EQ(PanelButton("DoubleButton")->GetComponent<fl::Image>()->color.a, 0.5f);
  Frames(26);
  EXPECT_EQ(DollarText(), "₹ 200");
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 200);
  // A dimmed button no longer asks for an ad.
  fltest::LogCapture logs;
  PressDouble();
  EXPECT_FALSE(logs.Has(fl::LogLevel::Verbose, "rewarded ad requested"));
}

TEST_F(PlayArea, DoubleWhileOfflineShowsTheAlertAndAsksForNoAd) {
  Play(1);
  Ctrl()->TaskCompleted();
  Frames(26);
  engine->SetInternetReachability(fl::Reachability::None);
  fltest::LogCapture logs;
  PressDouble();
  EXPECT_FALSE(logs.Has(fl::LogLevel::Verbose, "rewarded ad requested"));
  fl::Object* alerts = engine->FindObject("AlertParent");
  ASSERT_EQ(alerts->ChildCount(), 1u);
  EXPECT_EQ(alerts->Child(0)->Child(0)->GetComponent<fl::Text>()->GetText(), "No Net Connection..");
  Frames(1);
  EXPECT_FALSE(Ctrl()->BannerCanvas->ActiveSelf());
  // The button stays usable once the network is back.
  engine->SetInternetReachability(fl::Reachability::Carrier);
  PressDouble();
  EXPECT_TRUE(logs.Has(fl::LogLevel::Verbose, "rewarded ad requested"));
}

TEST_F(PlayArea, NextFollowsTheCatalogueAndAsksForAnInterstitialEverySecondPress) {
  struct Case {
    int from, to;
  };
  for (Case c : {Case{61, 1}, Case{78, 62}, Case{5, 6}, Case{1, 2}, Case{62, 63}})
    EXPECT_EQ(Controller::NextCrackerNumber(c.from), c.to) << c.from;

  Play(1);
  std::vector<bool> asked;
  for (int press = 1; press <= 4; ++press) {
    Ctrl()->TaskCompleted();
    Frames(26);
    fltest::LogCapture logs;
    Ctrl()->next();
    asked.push_back(logs.Has(fl::LogLevel::Verbose, "interstitial requested"));
    EXPECT_EQ(Prefs().GetInt(keys::NextPresses), press);
    Frames(1);  // the scene is opened again at once, without waiting for the ad
    EXPECT_EQ(StoreController::selectedItem, 1 + press);
  }
  EXPECT_EQ(asked, (std::vector<bool>{false, true, false, true}));
}

TEST_F(PlayArea, ReviewIsRequestedOnTheOneVisitThatReachesTheThreshold) {
  MakeEngine();
  Prefs().SetInt(keys::RatingVisits, 8);
  std::vector<int> requests;
  for (int visit = 9; visit <= 11; ++visit) {
    fltest::LogCapture logs;
    Play(1);
    EXPECT_EQ(Prefs().GetInt(keys::RatingVisits), visit);
    requests.push_back(logs.Has(fl::LogLevel::Info, "Requesting GooglePlay Review..") ? visit : 0);
  }
  EXPECT_EQ(AdsManager::Instance->RatingInt, 10);
  EXPECT_EQ(requests, (std::vector<int>{0, 10, 0}));
}

TEST_F(PlayArea, FirstVisitFallsBackToTheDefaultCrackerBackgroundAndLighter) {
  struct Case {
    const char* storedBg;
    const char* shownBg;
  };
  for (Case c : {Case{"", "backgrounds/bg1"}, Case{"2", "backgrounds/bg2"},
                 Case{"abc", "backgrounds/bg1"}, Case{"9", "backgrounds/bg1"}}) {
    MakeEngine();
    if (*c.storedBg) {
      Prefs().SetString(keys::CurrentBg, c.storedBg);
      Prefs().SetString(keys::CurrentLighter, "Lighter1");
    }
    fltest::LogCapture logs;
    Play(0);
    EXPECT_EQ(StoreController::selectedItem, Ctrl()->CrackerChecker);
    EXPECT_NE(engine->FindObject("CrackerParent")->ChildCount(), 0u);
    EXPECT_EQ(Ctrl()->Background->GetComponent<fl::Image>()->sprite.Name(), c.shownBg)
        << c.storedBg;
    EXPECT_NE(Lighter(), nullptr);
    if (!*c.storedBg) {
      EXPECT_EQ(Prefs().GetString(keys::CurrentBg), "1");
      EXPECT_EQ(Prefs().GetString(keys::CurrentLighter), "Lighter1");
    }
  }
}

TEST_F(PlayArea, MissingCrackerSaysSoAndDoesNotCrash) {
  fltest::LogCapture logs;
  Play(59);  // not made yet
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "resource 'Crackers/59': no such asset"));
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "cracker 59 cannot be played"));
  fl::Object* alerts = engine->FindObject("AlertParent");
  EXPECT_EQ(alerts->ChildCount(), 1u);
  Frames(200);
}

TEST_F(PlayArea, LeavingDuringTheSecondCountKeepsWhatWasCounted) {
  Play(1);
  Ctrl()->TaskCompleted();
  Frames(26);
  engine->SetSelectedObject(PanelButton("DoubleButton"));
  Ctrl()->AfterRewardVideo();
  Frames(10);
  Ctrl()->home();
  Frames(1);  // the scene changes at the end of this frame, after one more step
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 144);
  Frames(30);
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 144);  // the count ended with its scene
}

}  // namespace
