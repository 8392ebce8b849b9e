// The play area's controller: set-up, the rupee count and the double, the panel's buttons,
// the next-cracker rule and the visit counters.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/particles/ParticleSystem.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "services/AdsManager.h"
#include "services/AndroidReviewer.h"
#include "state/GameState.h"
#include "state/SceneNames.h"
#include "tests/support/GameWorld.h"

namespace {

class PlayArea : public fltest::GameWorld {
 protected:
  std::string DollarText() { return Ctrl()->dollarTxt->GetComponent<fl::Text>()->GetText(); }
  bool Paid() { return Ctrl()->DollarBurst->ActiveSelf(); }
  fl::Object* PanelButton(const char* name) {
    return engine->FindObject("WellDone")->FindPath(std::string("Panel/") + name);
  }
  // A finger taps a panel button: down and up on its middle, delivered in the next frame
  // through the engine's pointer path to the button and on to the controller.
  void Tap(const char* name, int finger = 0) {
    fl::Vec2 at = engine->MainCamera().WorldToScreen(PanelButton(name)->transform.WorldPosition());
    engine->PostPointer(fl::PointerAction::Down, at, finger);
    engine->PostPointer(fl::PointerAction::Up, at, finger);
  }
  void Press(const char* name) {
    Tap(name);
    Frames(1);
  }
  // The first count has paid and the panel's buttons are alive.
  void FinishCount() {
    Ctrl()->TaskCompleted();
    Frames(26);
    ASSERT_TRUE(Paid());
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

// A cracker that reports again, during the count or after it, is not paid again.
TEST_F(PlayArea, ATurnIsPaidOnceHoweverOftenItsCrackerReports) {
  Play(1);
  fltest::LogCapture logs;
  Ctrl()->TaskCompleted();
  Frames(10);
  Ctrl()->TaskCompleted();
  Frames(40);
  Ctrl()->TaskCompleted();
  Frames(40);
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 100);
  EXPECT_EQ(DollarText(), "₹ 100");
  EXPECT_EQ(Count("OnCrowd"), 1);
  EXPECT_EQ(logs.Count(fl::LogLevel::Warning), 2u);
}

TEST_F(PlayArea, PanelButtonsAreDeadAndSilentUntilTheCountHasPaid) {
  Play(1);
  Ctrl()->TaskCompleted();
  Frames(5);
  sounds.clear();
  for (const char* button : {"DoubleButton", "HomeButton", "RetryButton", "NextButton"})
    Press(button);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(Prefs().GetInt(keys::NextPresses), 0);
  EXPECT_EQ(Game().StoreController.selectedItem, 1);
  EXPECT_EQ(engine->ScenesLoaded(), 1);
}

TEST_F(PlayArea, DoubleCountsAnotherHundredOnceAndDimsItsButton) {
  Play(1);
  std::vector<int> moneyAt;  // the count each money sound came at
  auto listening = SoundManager::Listen(*engine, [&](std::string_view op) {
    if (op == "OnMoney") moneyAt.push_back(Ctrl()->cntInt);
  });
  FinishCount();
  Press("DoubleButton");
  EXPECT_EQ(Ctrl()->obj.Get(), PanelButton("DoubleButton"));
  // The ad orchestration calls this after a rewarded ad.
  Ctrl()->AfterRewardVideo();
  EXPECT_TRUE(Ctrl()->moneyBurst->ActiveSelf());
  EXPECT_EQ(PanelButton("DoubleButton")->GetComponent<fl::Image>()->color.a, 0.5f);
  // The end-of-count coins still fly from the first pay when the second one ends; they
  // start over at 200.
  auto* coins = Ctrl()->DollarBurst->GetComponent<fl::ParticleSystem>();
  FramesUntil([&] { return Ctrl()->cntInt == 200; }, 30);
  ASSERT_GT(coins->ParticleCount(), 0);
  for (int i = 0; i < coins->ParticleCount(); ++i)
    ASSERT_LE(coins->ParticleAge(i), 1.0f / 60.0f + 1e-4f) << "particle " << i;
  EXPECT_EQ(moneyAt, (std::vector<int>{100, 200}));
  Frames(2);
  EXPECT_EQ(DollarText(), "₹ 200");
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 200);
  // A dimmed button no longer asks for an ad.
  fltest::LogCapture logs;
  Press("DoubleButton");
  EXPECT_FALSE(logs.Has(fl::LogLevel::Verbose, "rewarded ad requested"));
}

TEST_F(PlayArea, DoubleWhileOfflineShowsTheAlertAndAsksForNoAd) {
  Play(1);
  FinishCount();
  engine->SetInternetReachability(fl::Reachability::None);
  fltest::LogCapture logs;
  Press("DoubleButton");
  EXPECT_FALSE(logs.Has(fl::LogLevel::Verbose, "rewarded ad requested"));
  fl::Object* alerts = engine->FindObject("AlertParent");
  ASSERT_EQ(alerts->ChildCount(), 1u);
  EXPECT_EQ(alerts->Child(0)->Child(0)->GetComponent<fl::Text>()->GetText(), "No Net Connection..");
  EXPECT_FALSE(Ctrl()->BannerCanvas->ActiveSelf());
  // The button stays usable once the network is back.
  engine->SetInternetReachability(fl::Reachability::Carrier);
  Press("DoubleButton");
  EXPECT_TRUE(logs.Has(fl::LogLevel::Verbose, "rewarded ad requested"));
}

// The game's assets, seen through links, with only crackers 1, 26 and 64 made and a
// stand-in home screen.
class AssetView {
 public:
  AssetView() {
    namespace fs = std::filesystem;
    fs::path real = FL_SOURCE_ASSET_DIR, view = dir_.Path();
    for (const auto& entry : fs::directory_iterator(real))
      if (entry.path().filename() != "scenes" && entry.path().filename() != "resources")
        fs::create_directory_symlink(entry.path(), view / entry.path().filename());
    fs::create_directories(view / "resources/Crackers");
    for (const auto& entry : fs::directory_iterator(real / "resources"))
      if (entry.path().filename() != "Crackers")
        fs::create_symlink(entry.path(), view / "resources" / entry.path().filename());
    for (const char* made : {"1.json", "26.json", "64.json", "Kinds"})
      if (fs::exists(real / "resources/Crackers" / made))
        fs::create_symlink(real / "resources/Crackers" / made, view / "resources/Crackers" / made);
    fs::create_directories(view / "scenes");
    const std::string play = std::string(scenes::kPlayArea) + ".json";
    fs::create_symlink(real / "scenes" / play, view / "scenes" / play);
    std::ofstream(view / "scenes" / (std::string(scenes::kHome) + ".json"))
        << R"({"objects": [{"name": "HomeStandIn"}]})";
  }
  const std::string& Root() const { return dir_.Path(); }

 private:
  fltest::TempDir dir_;
};

TEST_F(PlayArea, NextMovesOnToTheNextMadeCrackerAndAsksForAnInterstitialEverySecondPress) {
  AssetView assets;  // crackers 1, 26 and 64
  MakeEngine(true, assets.Root());
  Play(1);
  std::vector<bool> asked;
  std::vector<int> played;
  for (int press = 1; press <= 4; ++press) {
    FinishCount();
    fltest::LogCapture logs;
    int scenes = engine->ScenesLoaded();
    Press("NextButton");  // the scene is opened again at once, without waiting for the ad
    asked.push_back(logs.Has(fl::LogLevel::Verbose, "interstitial requested"));
    EXPECT_EQ(Prefs().GetInt(keys::NextPresses), press);
    EXPECT_EQ(engine->ScenesLoaded(), scenes + 1);
    Frames(1);
    played.push_back(Game().StoreController.selectedItem);
    fl::Object* spawned = engine->FindObject("CrackerParent")->Child(0);
    ASSERT_NE(spawned, nullptr) << played.back();
    EXPECT_EQ(spawned->Name(), "Cracker" + std::to_string(played.back()));
  }
  EXPECT_EQ(asked, (std::vector<bool>{false, true, false, true}));
  // Past the numbers not made yet, and round within the ordinary crackers.
  EXPECT_EQ(played, (std::vector<int>{26, 1, 26, 1}));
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
  EXPECT_EQ(Game().AdsManager.Instance->RatingInt, 10);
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
    EXPECT_EQ(Game().StoreController.selectedItem, Ctrl()->CrackerChecker);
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

TEST_F(PlayArea, MissingCrackerAlwaysLeavesThePlayArea) {
  for (int missing : {65, 59, 70}) {
    SCOPED_TRACE(missing);
    AssetView assets;
    MakeEngine(true, assets.Root());
    fltest::LogCapture logs;
    Play(missing, 1);
    EXPECT_TRUE(logs.Has(fl::LogLevel::Error,
                         "resource 'Crackers/" + std::to_string(missing) + "': no such asset"));
    EXPECT_TRUE(logs.Has(
        fl::LogLevel::Error,
        "cracker " + std::to_string(missing) + " cannot be played; returning to the home screen"));
    fl::Object* alerts = engine->FindObject("AlertParent");
    ASSERT_EQ(alerts->ChildCount(), 1u);
    int scenes = engine->ScenesLoaded();
    // The alert is read for its two seconds, then the player is taken home.
    Frames(118);
    EXPECT_EQ(engine->ScenesLoaded(), scenes);
    Frames(3);
    EXPECT_EQ(engine->ScenesLoaded(), scenes + 1);
    EXPECT_EQ(engine->SceneName(), scenes::kHome);
  }
}

TEST_F(PlayArea, LeavingDuringTheSecondCountKeepsWhatWasCounted) {
  Play(1);
  FinishCount();
  Press("DoubleButton");
  Ctrl()->AfterRewardVideo();  // what the ad orchestration does after a rewarded ad
  Frames(10);
  Press("HomeButton");  // the scene changes at the end of this frame, after one more step
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 144);
  Frames(30);
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 144);  // the count ended with its scene
}

TEST_F(PlayArea, TwoPressesInOneFrameActOnlyOnce) {
  // Two fingers land on the panel in the same frame; only the first press counts.
  struct Case {
    const char* first;
    const char* second;
    int nextPresses;  // "DNextInter" afterwards
    int cracker;      // the cracker of the scene that opens
    bool leaves;      // the first press opens a scene
  };
  const Case cases[] = {
      {"NextButton", "NextButton", 1, 2, true},    {"NextButton", "HomeButton", 1, 2, true},
      {"HomeButton", "NextButton", 0, 1, true},    {"RetryButton", "NextButton", 0, 1, true},
      {"DoubleButton", "NextButton", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " + " + c.second);
    MakeEngine();
    Play(1);
    FinishCount();
    int taps = 0;
    auto listening =
        SoundManager::Listen(*engine, [&](std::string_view op) { taps += op == "OnButtonTap"; });
    int scenes = engine->ScenesLoaded();
    Tap(c.first, 0);
    Tap(c.second, 1);
    Frames(1);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(Prefs().GetInt(keys::NextPresses), c.nextPresses);
    EXPECT_EQ(Game().StoreController.selectedItem, c.cracker);
    EXPECT_EQ(engine->ScenesLoaded(), scenes + (c.leaves ? 1 : 0));
    if (c.leaves) continue;
    Press(c.second);  // a later frame's press acts again
    EXPECT_EQ(taps, 2);
  }
}

TEST_F(PlayArea, RetryAndNextReopenThePlayAreaAndHomeGoesHome) {
  struct Case {
    const char* button;
    int cracker;  // what the new scene plays; 0: the home screen opens
  };
  for (Case c : {Case{"RetryButton", 1}, Case{"NextButton", 2}, Case{"HomeButton", 0}}) {
    SCOPED_TRACE(c.button);
    MakeEngine();
    Play(1);
    FinishCount();
    fl::Ref<Controller> old(Ctrl());
    Press(c.button);
    ASSERT_FALSE(old);  // the old scene is gone with its controller
    Frames(2);
    if (!c.cracker) {
      EXPECT_EQ(engine->SceneName(), scenes::kHome);
      continue;
    }
    EXPECT_EQ(engine->SceneName(), scenes::kPlayArea);
    ASSERT_NE(Ctrl(), nullptr);
    EXPECT_FALSE(Ctrl()->welldonePop->ActiveSelf());
    fl::Object* parent = engine->FindObject("CrackerParent");
    ASSERT_EQ(parent->ChildCount(), 1u);
    EXPECT_EQ(parent->Child(0)->Name(), "Cracker" + std::to_string(c.cracker));
    EXPECT_NE(Lighter(), nullptr);
    EXPECT_EQ(Prefs().GetInt(keys::Rupees), 100);  // the pay of the turn before stays
  }
}

}  // namespace
