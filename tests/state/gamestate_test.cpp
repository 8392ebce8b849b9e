// What the game keeps between runs: the wallet's arithmetic at its limits and the
// settings a fresh install starts with, written once and never again.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/store/PrefStore.h"
#include "state/GameState.h"
#include "tests/support/GameProcess.h"
#include "tests/support/GameWorld.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

class Wallet : public fltest::GameWorld {};

TEST_F(Wallet, CreditsStopAtTheLimitInsteadOfWrappingRound) {
  struct Case {
    int32_t stored, credit, expected;
    const char* logged;  // what the log says of the rupees that did not fit; null: nothing
  };
  const Case cases[] = {
      {1000, 4, 1004, nullptr},
      {kMax - 10, 4, kMax - 6, nullptr},
      {kMax - 2, 4, kMax, "; 2 could not be added"},
      {kMax, 100, kMax, "; 100 could not be added"},
      {kMin + 1, -4, kMin, "; -3 could not be added"},
      {-5, 4, -1, nullptr},
  };
  MakeEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Prefs().SetInt(keys::Rupees, c.stored);
    fltest::LogCapture log;
    EXPECT_EQ(GameState::CreditRupees(Prefs(), c.credit), c.expected);
    EXPECT_EQ(Prefs().GetInt(keys::Rupees), c.expected);
    if (c.logged)
      EXPECT_TRUE(log.Has(fl::LogLevel::Warning, "\"Rupees\" is at its limit of " +
                                                     std::to_string(c.expected) + c.logged));
    else
      EXPECT_EQ(log.Count(fl::LogLevel::Warning), 0u);
  }
  // A whole paid turn on a nearly full wallet ends full, never negative on the way.
  Play(1);
  Prefs().SetInt(keys::Rupees, kMax - 50);
  Ctrl()->TaskCompleted();
  int32_t last = kMax - 50;
  for (int step = 0; step < 26; ++step) {
    Frames(1);
    int32_t now = Prefs().GetInt(keys::Rupees);
    EXPECT_GE(now, last) << "step " << step;
    last = now;
  }
  EXPECT_EQ(last, kMax);
}

// The real program started twice on one data folder, as a player starts the game.
TEST(FirstRun, DefaultsAreWrittenOnceAndThePlayersChoicesSurviveTheNextStart) {
  fltest::TempDir data;
  auto start = [&] {
    fltest::GameRun run =
        fltest::RunGame("--headless --cracker 1 --frames 3 --data-dir '" + data.Path() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
  };
  start();
  {
    auto prefs = fl::PrefStore::Open(data.Path());
    EXPECT_EQ(prefs->GetInt(keys::Abc), 123);
    EXPECT_EQ(prefs->GetFloat(keys::SoundPref), 320.0f);
    EXPECT_EQ(prefs->GetFloat(keys::MusicPref), 80.0f);
    EXPECT_FLOAT_EQ(prefs->GetFloat(keys::MusicPrefValue), 0.2f);
    EXPECT_EQ(prefs->GetString(keys::CurrentLighter), "Lighter1");
    EXPECT_EQ(prefs->GetString(keys::CurrentBg), "1");
    EXPECT_EQ(prefs->GetInt(keys::Vibro), 1);
    // The player turns vibration off, lowers the sound and picks another background.
    prefs->SetInt(keys::Vibro, 0);
    prefs->SetFloat(keys::SoundPref, 40.0f);
    prefs->SetFloat(keys::MusicPrefValue, 0.0f);
    prefs->SetString(keys::CurrentBg, "2");
  }
  start();
  auto prefs = fl::PrefStore::Open(data.Path());
  EXPECT_EQ(prefs->GetInt(keys::Vibro), 0);
  EXPECT_EQ(prefs->GetFloat(keys::SoundPref), 40.0f);
  EXPECT_EQ(prefs->GetFloat(keys::MusicPrefValue), 0.0f);
  EXPECT_EQ(prefs->GetString(keys::CurrentBg), "2");
}

}  // namespace
