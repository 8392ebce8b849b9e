// The real program, on a real data folder, killed at every write it makes to the preference file
// while it buys a lighter, buys the premium section or pays the daily gift. However it dies, the
// file holds a purchase whole or not at all, and the gift either paid in full with its next time
// or still due with the rupees of the steps counted so far.
//
// The game stops itself just before its n-th write (FUSELIGHT_STOP_BEFORE_WRITE), is killed
// there, and the file is read; n goes up until the session plays to its end.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/PrefStore.h"
#include "state/GameState.h"
#include "state/SceneNames.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// What the file held when the game was killed, or when it ended by itself.
struct Outcome {
  int stopBefore;  // the write the game was killed before; 0: it played to its end
  int32_t rupees;
  std::string lighter, current, premium;
  bool giftTimeStored;
};

Outcome Read(const std::string& folder, int stopBefore) {
  auto prefs = fl::PrefStore::Open(folder);
  return {stopBefore,
          prefs->GetInt(keys::Rupees),
          prefs->GetString("LighterName6"),
          prefs->GetString(keys::CurrentLighter),
          prefs->GetString(keys::VipAvailability),
          prefs->HasKey(keys::NextDailyRewardTime)};
}

struct KillCase {
  const char* name;
  int32_t rupees;      // the wallet before the session
  const char* script;  // the session, from the home screen
  // Checks one outcome against the session's end (`last`, the outcome of the run not killed).
  std::function<void(const Outcome& killed, const Outcome& last)> check;
};

const KillCase kCases[] = {
    {"BuyingALighter", 1000,
     "wait 0.5\n"
     "tap ShopButton\n"
     "tap Next\nwait 0.6\ntap Next\nwait 0.6\ntap Next\nwait 0.6\n"
     "tap Next\nwait 0.6\ntap Next\nwait 0.6\n"
     "tap 6/Buy\n"
     "pref LighterName6 IsAvailable\n",
     [](const Outcome& o, const Outcome& last) {
       EXPECT_EQ(last.rupees, 700);
       const bool bought = o.lighter == "IsAvailable";
       EXPECT_EQ(o.rupees, bought ? 700 : 1000);
       EXPECT_EQ(o.current == "Lighter6", bought);
     }},
    {"BuyingThePremiumSection", 100500,
     "wait 0.5\n"
     "tap Play\nwait 0.2\n"
     "tap Premium\n"
     "tap BuyButton\n"
     "pref VIPAvailability Yes\n",
     [](const Outcome& o, const Outcome& last) {
       EXPECT_EQ(last.rupees, 500);
       EXPECT_EQ(o.rupees, o.premium == "Yes" ? 500 : 100500);
     }},
    {"CountingTheDailyGift", 1000,
     "wait 0.5\n"
     "tap GiftButton\n"
     "tap CollectButton\n"
     "wait 3\n",
     [](const Outcome& o, const Outcome& last) {
       ASSERT_TRUE(last.giftTimeStored);
       const int32_t gift = last.rupees - 1000;
       ASSERT_GT(gift, 0);
       if (o.giftTimeStored)
         EXPECT_EQ(o.rupees, last.rupees) << "the gift's time is stored, but not all it paid";
       else
         EXPECT_LT(o.rupees, last.rupees) << "all paid, but the gift is still due";
       EXPECT_GE(o.rupees, 1000);
     }},
};

void PrintTo(const KillCase& c, std::ostream* os) {
  *os << c.name;
}

class KilledAtEveryWrite : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledAtEveryWrite, LeavesTheFileWholeWhereverItDies) {
  const KillCase& c = GetParam();
  fltest::TempDir base;
  const std::string seed = base.Path() + "/seed", run = base.Path() + "/run";
  fl::PrefStore::Open(seed)->SetInt(keys::Rupees, c.rupees);
  const std::string script = base.Path() + "/session.txt";
  std::ofstream(script) << c.script;
  const std::string output = base.Path() + "/output.txt";

  std::vector<Outcome> killed;
  Outcome last{};
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 200) << "the session never ends";
    fs::remove_all(run);
    fs::copy(seed, run, fs::copy_options::recursive);
    pid_t pid = fltest::LaunchGame(
        std::string("--headless --scene ") + scenes::kHome + " --script '" + script +
            "' --data-dir '" + run + "'",
        "SDL_AUDIODRIVER=dummy FUSELIGHT_STOP_BEFORE_WRITE=" + std::to_string(n), output);
    ASSERT_GT(pid, 0);
    fltest::GameEnd end = fltest::WaitForGame(pid);
    if (end.stopped) {
      fltest::KillGame(pid);
      killed.push_back(Read(run, n));
      continue;
    }
    ASSERT_EQ(end.status, 0) << fltest::ReadFile(output);
    last = Read(run, 0);
    break;
  }
  ASSERT_GT(killed.size(), 3u);
  for (const Outcome& o : killed) {
    SCOPED_TRACE("killed before write " + std::to_string(o.stopBefore));
    c.check(o, last);
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, KilledAtEveryWrite, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
