// The daily gift and the day count, on the home screen with a clock the test moves: the
// countdown, the count into the wallet, the double, damaged stored times.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "menus/DailyReward.h"
#include "menus/Days.h"
#include "platform/dates/DateTime.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "state/GameState.h"
#include "state/SceneNames.h"
#include "tests/menus/EditedAssets.h"
#include "tests/support/GameWorld.h"

namespace {

class DailyGift : public fltest::GameWorld {
 protected:
  DailyGift() {
    clock = [this] { return now; };
  }
  void Open() {
    if (!engine) MakeEngine();
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kHome));
    Frames(2);
  }
  void Pass(double seconds) { now += static_cast<int64_t>(seconds * 1e7); }
  DailyReward* Gift() { return engine->FindObjectOfType<DailyReward>(); }
  std::string Countdown() { return Gift()->timeText->GetText(); }
  bool ShowsOpenGift() { return Gift()->openGift->Owner().ActiveSelf(); }
  std::string Amount() { return Gift()->MoneyText->GetText(); }
  // Draws a gift of `amount` as the gift button would.
  void Draw(int amount) {
    Gift()->RandomInts = {amount};
    ASSERT_TRUE(Tap("GiftButton"));
    ASSERT_TRUE(Gift()->RewardPop->ActiveSelf());
  }

  int64_t now = fl::DateTime::FromUtc(2026, 3, 1, 9, 0, 0).Ticks();
};

TEST_F(DailyGift, AFirstStartHasTheGiftDueAndTheCountdownRunsOneIntervalAfterACount) {
  Open();
  EXPECT_TRUE(Gift()->CanRewardNow());
  EXPECT_TRUE(ShowsOpenGift());
  Draw(40);
  EXPECT_EQ(Amount(), "₹ 40");
  EXPECT_FALSE(Gift()->homePanel->ActiveSelf());
  ASSERT_TRUE(Tap("CollectButton"));
  // Counting 40 down by four takes ten frames; twelve leave a little room for the count to end and
  // start the interval.
  Frames(12);
  Pass(1.0);
  Frames(1);
  EXPECT_EQ(Countdown(), "05:59:59");
  EXPECT_FALSE(ShowsOpenGift());
  // With the second already passed this makes 21,599 of the 21,600 seconds in six hours, so one
  // second must remain.
  Pass(3600.0 * 5 + 59 * 60 + 58);
  Frames(1);
  EXPECT_EQ(Countdown(), "00:00:01");
  // The last second brings the remainder to exactly zero, and that moment already counts as due.
  Pass(1.0);
  Frames(1);
  EXPECT_TRUE(ShowsOpenGift());
  EXPECT_FALSE(Gift()->timeText->Owner().ActiveSelf());
}

TEST_F(DailyGift, ACountPaysFourAStepAndTheLastStepWhatIsLeftSoTheWalletGetsWhatWasShown) {
  struct Case {
    int drawn;
    const char* first;  // the amount shown after the first step
    size_t steps;
  };
  for (Case c :
       {Case{40, "₹ 36", 10}, Case{50, "₹ 46", 13}, Case{1, "₹ 0", 1}, Case{7, "₹ 3", 2}}) {
    MakeEngine();
    Open();
    Draw(c.drawn);
    std::vector<std::string> shown;
    ASSERT_TRUE(Tap("CollectButton"));
    for (int i = 0; i < 20 && Amount() != "₹ 0"; ++i) {
      Frames(1);
      shown.push_back(Amount());
      // One step a frame, each stored as it shows: what is in the wallet and what is still
      // to count always make the amount drawn.
      EXPECT_EQ("₹ " + std::to_string(c.drawn - Prefs().GetInt(keys::Rupees)), Amount())
          << c.drawn << " at step " << shown.size();
    }
    Frames(3);
    EXPECT_EQ(Prefs().GetInt(keys::Rupees), c.drawn) << c.drawn;
    EXPECT_EQ(Amount(), "₹ 0") << c.drawn;
    ASSERT_FALSE(shown.empty()) << c.drawn;
    EXPECT_EQ(shown.front(), c.first) << c.drawn;
    EXPECT_EQ(shown.size(), c.steps) << c.drawn;
    EXPECT_TRUE(Gift()->DollarBurst->ActiveSelf());
    // Two seconds later the panel closes on its own.
    Frames(125);
    EXPECT_FALSE(Gift()->RewardPop->ActiveSelf()) << c.drawn;
    EXPECT_TRUE(Gift()->homePanel->ActiveSelf());
  }
}

// The panel's picture draws its gold frame round the violet field, which spans x 40..860 and
// y 40..950 (from the top) of its 900 x 1000; a button reaching past the field sat on the frame.
TEST_F(DailyGift, TheGiftPanelsButtonsSitInsideItsFrame) {
  Open();
  Draw(20);
  fl::Object* panel = Gift()->RewardPop->FindChild("Panel");
  ASSERT_NE(panel, nullptr);
  const fl::Vec2 size = panel->transform.size;
  const fl::Vec2 fieldMin{(40.0f / 900.0f - 0.5f) * size.x, (0.5f - 950.0f / 1000.0f) * size.y};
  const fl::Vec2 fieldMax{(860.0f / 900.0f - 0.5f) * size.x, (0.5f - 40.0f / 1000.0f) * size.y};
  int buttons = 0;
  for (size_t i = 0; i < panel->ChildCount(); ++i) {
    const fl::Object* child = panel->Child(i);
    if (!child->GetComponent<fl::Button>()) continue;
    ++buttons;
    const fl::Transform& t = child->transform;
    EXPECT_GE(t.anchoredPosition.x + t.RectMin().x, fieldMin.x) << child->Name();
    EXPECT_GE(t.anchoredPosition.y + t.RectMin().y, fieldMin.y) << child->Name();
    EXPECT_LE(t.anchoredPosition.x + t.RectMax().x, fieldMax.x) << child->Name();
    EXPECT_LE(t.anchoredPosition.y + t.RectMax().y, fieldMax.y) << child->Name();
  }
  EXPECT_EQ(buttons, 2);  // Double and Collect
}

TEST_F(DailyGift, TheGiftButtonRefusesUntilTheGiftIsDue) {
  Open();
  Draw(20);
  ASSERT_TRUE(Tap("CollectButton"));
  // Long enough for the five steps of 20 and for the panel to close, so the gift button is back on
  // screen for the second tap.
  Frames(130);
  std::vector<std::string> ops;
  // The callback writes to `ops` by reference, so `ops` is declared first and outlives
  // `listening`. Starting here keeps the sounds of the earlier taps out of the list.
  auto listening =
      SoundManager::Listen(*engine, [&ops](std::string_view op) { ops.emplace_back(op); });
  ASSERT_TRUE(Tap("GiftButton"));
  EXPECT_FALSE(Gift()->RewardPop->ActiveSelf());
  EXPECT_EQ(ops, (std::vector<std::string>{"GiveAlert", "OnNotAvailable"}));
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 20);
}

TEST_F(DailyGift, ADoubledGiftPaysTwiceAndTheDimmedButtonDoesNothingMore) {
  Open();
  Draw(25);
  // The ad orchestration calls this after a rewarded ad.
  Gift()->AfterVideoOfDouble();
  EXPECT_EQ(Amount(), "₹ 50");
  EXPECT_EQ(Gift()->doubleButton->color.a, 0.5f);
  std::vector<std::string> ops;
  auto listening =
      SoundManager::Listen(*engine, [&ops](std::string_view op) { ops.emplace_back(op); });
  ASSERT_TRUE(Tap("DoubleButton"));
  EXPECT_TRUE(ops.empty());
  EXPECT_EQ(Amount(), "₹ 50");
  ASSERT_TRUE(Tap("CollectButton"));
  Frames(20);
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 50);
}

TEST_F(DailyGift, DoublingOfflineIsRefusedAndTheGiftCanStillBeCollected) {
  Open();
  Draw(30);
  engine->SetInternetReachability(fl::Reachability::None);
  std::vector<std::string> ops;
  auto listening =
      SoundManager::Listen(*engine, [&ops](std::string_view op) { ops.emplace_back(op); });
  ASSERT_TRUE(Tap("DoubleButton"));
  EXPECT_EQ(ops, (std::vector<std::string>{"GiveAlert", "OnNotAvailable"}));
  EXPECT_EQ(Gift()->doubleButton->color.a, 1.0f);
  EXPECT_FALSE(Game().DailyReward.isDoubleGift);
  ASSERT_TRUE(Tap("CollectButton"));
  Frames(12);
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 30);
}

TEST_F(DailyGift, WithAdsOffDoubleAsksForAnAdThatNeverComesAndChangesNothing) {
  Open();
  Draw(30);
  fltest::LogCapture logs;
  ASSERT_TRUE(Tap("DoubleButton"));
  EXPECT_TRUE(logs.Has(fl::LogLevel::Verbose, "rewarded ad requested"));
  Frames(30);
  EXPECT_EQ(engine->FindObject("Alert"), nullptr);
  EXPECT_EQ(engine->GetTime().timeScale, 1.0f);  // no ad pause is left behind
  EXPECT_EQ(Amount(), "₹ 30");
  EXPECT_EQ(Gift()->doubleButton->color.a, 1.0f);
}

TEST_F(DailyGift, AGiftDrawnButNotCountedIsStillDueAfterARestart) {
  Open();
  Draw(70);
  MakeEngine(/*freshData=*/false);
  Open();
  // Drawing alone does not start the interval, so quitting before the count costs the player
  // nothing but the drawn amount.
  EXPECT_TRUE(Gift()->CanRewardNow());
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 0);
}

TEST_F(DailyGift, StoredTimesThatCannotBeRightMakeTheGiftDueOrAtMostOneIntervalAway) {
  struct Case {
    std::string stored;
    bool due;
    // An empty text means that no warning is expected for the case.
    const char* warning;
  };
  const Case cases[] = {
      {"soon", true, "is not a stored time"},
      {"12x", true, "is not a stored time"},
      // Far in the future (a clock that was set back): one interval at most.
      {std::to_string(fl::DateTime::Now().AddDays(30).ToBinary()), false, ""},
  };
  for (const Case& c : cases) {
    MakeEngine();
    Prefs().SetString(keys::NextDailyRewardTime, c.stored);
    fltest::LogCapture logs;
    Open();
    Frames(60);  // the countdown reads the stored time every frame, but says so once
    EXPECT_EQ(Gift()->CanRewardNow(), c.due) << c.stored;
    EXPECT_EQ(logs.Count(fl::LogLevel::Warning), *c.warning ? 1u : 0u) << c.stored;
    if (*c.warning) EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, c.warning)) << c.stored;
    // A stored time 30 days ahead is cut down to the full interval, so a wrong clock cannot lock
    // the gift for a month.
    if (!c.due) EXPECT_EQ(Countdown(), "06:00:00") << c.stored;
  }
}

// A clock set back leaves the stored time days ahead: the gift is one interval away from
// then on, and the countdown runs down to it instead of showing the whole interval forever.
TEST_F(DailyGift, AGiftTimeFarAheadIsBroughtBackToOneIntervalAndTheCountdownRuns) {
  MakeEngine();
  Prefs().SetString(keys::NextDailyRewardTime,
                    std::to_string(fl::DateTime::Now().AddDays(30).ToBinary()));
  fltest::LogCapture logs;
  Open();
  EXPECT_EQ(Countdown(), "06:00:00");
  const std::string brought = Prefs().GetString(keys::NextDailyRewardTime);
  Pass(1.0);
  Frames(1);
  EXPECT_EQ(Countdown(), "05:59:59");
  Pass(3600.0);
  Frames(1);
  EXPECT_EQ(Countdown(), "04:59:59");
  // Brought back once, and said once.
  EXPECT_EQ(Prefs().GetString(keys::NextDailyRewardTime), brought);
  EXPECT_EQ(std::count_if(logs.lines.begin(), logs.lines.end(),
                          [](const fltest::LogCapture::Line& l) {
                            return l.text.find("more than one interval ahead") != std::string::npos;
                          }),
            1);
  EXPECT_EQ(logs.Count(fl::LogLevel::Warning), 0u);
  // A relaunch finds it where it was brought, not 30 days out.
  MakeEngine(/*freshData=*/false);
  Open();
  EXPECT_EQ(Countdown(), "04:59:59");
  Pass(5 * 3600.0);
  Frames(1);
  EXPECT_TRUE(ShowsOpenGift());
}

// A gift of 0 or less never finished counting and held the back key; such amounts are errors
// of the scene that name where they are, and the gift draws from what is left.
TEST_F(DailyGift, GiftAmountsOfNothingAreLeftOutOfTheSceneWithAnErrorSayingWhere) {
  struct Case {
    std::vector<int> authored;
    std::vector<int32_t> kept;
    std::vector<const char*> errors;  // the fields named
    const char* drawn;
  };
  const Case cases[] = {
      {{0, 30, -5}, {30}, {"RandomInts[0]", "RandomInts[2]"}, "₹ 30"},
      {{0}, {}, {"RandomInts[0]"}, "₹ 50"},  // nothing left: as with an empty list
      {{20}, {20}, {}, "₹ 20"},
  };
  const std::string kHomeFile = std::string("scenes/") + scenes::kHome + ".json";
  for (const Case& c : cases) {
    nlohmann::json home = fltest::EditedAssets::Real(kHomeFile);
    for (auto& object : home["objects"])
      if (object.value("name", "") == "Home")
        for (auto& component : object["components"])
          if (component["type"] == "DailyReward") component["RandomInts"] = c.authored;
    fltest::EditedAssets assets;
    assets.Write(kHomeFile, home.dump());
    MakeEngine(true, assets.Root());
    fltest::LogCapture logs;
    Open();
    ASSERT_NE(Gift(), nullptr) << "the scene loads";
    EXPECT_EQ(Gift()->RandomInts, c.kept);
    std::vector<std::string> errors = logs.Errors();
    ASSERT_EQ(errors.size(), c.errors.size());
    for (size_t i = 0; i < errors.size(); ++i) {
      EXPECT_NE(errors[i].find(kHomeFile), std::string::npos) << errors[i];
      EXPECT_NE(errors[i].find(std::string("DailyReward.") + c.errors[i]), std::string::npos)
          << errors[i];
    }
    // The gift is drawn, counted and closes, and the back key quits again.
    ASSERT_TRUE(Tap("GiftButton"));
    EXPECT_EQ(Amount(), c.drawn);
    ASSERT_TRUE(Tap("CollectButton"));
    Frames(150);
    EXPECT_EQ("₹ " + std::to_string(Prefs().GetInt(keys::Rupees)), c.drawn);
    EXPECT_FALSE(Gift()->RewardPop->ActiveSelf());
    engine->PostBackKey();
    Frames(1);
    EXPECT_TRUE(engine->QuitRequested());
  }
}

TEST_F(DailyGift, DaysAreCountedFromTheFirstStartRoundedToTheNearestDay) {
  Open();
  ASSERT_TRUE(Prefs().HasKey(keys::DateInitialized));
  struct Step {
    double hours;  // since the first start
    const char* days;
  };
  const int64_t first = now;
  for (Step s : {Step{0, "0"}, Step{11.99, "0"}, Step{12, "1"}, Step{35.99, "1"}, Step{36, "2"}}) {
    now = first + std::llround(s.hours * 3600.0 * 1e7);
    EXPECT_EQ(Days::GetDaysPassed(*engine), s.days) << s.hours << " hours";
  }
}

TEST_F(DailyGift, TheFirstStartIsStoredOnceAndADamagedOneStartsTheCountAgain) {
  Open();
  std::string first = Prefs().GetString(keys::DateInitialized);
  Pass(3 * 86400.0);
  MakeEngine(/*freshData=*/false);
  Open();
  EXPECT_EQ(Prefs().GetString(keys::DateInitialized), first);
  EXPECT_EQ(Days::GetDaysPassed(*engine), "3");

  Prefs().SetString(keys::DateInitialized, "yesterday-ish");
  MakeEngine(/*freshData=*/false);
  fltest::LogCapture logs;
  Open();
  EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "DateInitialized 'yesterday-ish'"));
  EXPECT_EQ(Days::GetDaysPassed(*engine), "0");
  EXPECT_NE(Prefs().GetString(keys::DateInitialized), "yesterday-ish");
}

}  // namespace
