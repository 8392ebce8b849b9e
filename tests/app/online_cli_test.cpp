// The command line of the online services on the real executable, against a real HTTP
// server on 127.0.0.1: --print-config reports what the start-up settled on, and --double
// plays a turn, presses Double and watches the simulated rewarded ad (or finds none).

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/ConfigServer.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace {

// Show_Rating_After is served as the string "25", while the report must give it as the integer
// RatingInt. Both ad lists name AdMob ahead of Unity, an order the `load,first` case below relies
// on.
const nlohmann::json kConfig = {{"_Can_ShowAds", true},
                                {"Show_FirstAppOpen", false},
                                {"Show_Rating_After", "25"},
                                {"Provider_InterAd", "AdMob,Unity,None"},
                                {"Provider_RewardedAd", "AdMob,Unity,None"},
                                {"Provider_Banner", "None"},
                                {"Provider_AppOpen", "None"},
                                {"AdMob_Test_Android_RVInterID", "test-rv"},
                                {"AdMob_Test_Android_InterID", "test-inter"},
                                {"Unity_Game_ID", "game"},
                                {"Unity_Reward_ID", "reward"},
                                {"Unity_Inter_ID", "inter"}};

// The last line of the run's output, read as JSON (null when it is not).
nlohmann::json LastLine(const std::string& output) {
  // Trailing newlines go first, or the last line found would be an empty one: "log\n{}\n" gives
  // "{}". With no newline left, rfind returns npos, and npos + 1 wraps to 0, so the whole text is
  // parsed. The final `false` turns exceptions off; a bad parse then gives a value for which
  // is_object() is false, which is why callers assert that before they index the report.
  std::string text = output;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return nlohmann::json::parse(text.substr(text.rfind('\n') + 1), nullptr, false);
}

TEST(OnlineCommandLine, PrintConfigReportsWhatTheStartUpSettledOn) {
  fltest::ConfigServer server;
  server.Serve("/config", kConfig.dump());
  struct Case {
    std::string args;
    std::string fetchStatus;
    nlohmann::json failureReason;
    bool adStatus;
    int ratingInt;
  };
  // The third case aims at port 1 of the loopback address, where no server is expected, so the
  // fetch fails by itself. A failureReason of nullptr becomes JSON null. In the cases without a
  // successful fetch RatingInt has to be 10 and ads have to be off.
  const Case cases[] = {
      {"--config-url '" + server.Url("/config") + "'", "success", nullptr, true, 25},
      {"--config-url '" + server.Url("/throttled") + "'", "failure", "throttled", false, 10},
      {"--config-url http://127.0.0.1:1/config.json", "failure", "error", false, 10},
      {"--offline", "none", nullptr, false, 10},
  };
  for (const Case& c : cases) {
    // A new data folder for each case keeps what one run stores from reaching the next.
    fltest::TempDir data;
    fltest::GameRun run =
        fltest::RunGame("--headless --print-config --data-dir '" + data.Path() + "' " + c.args,
                        "SDL_AUDIODRIVER=dummy");
    ASSERT_EQ(run.status, 0) << c.args << "\n" << run.output;
    nlohmann::json report = LastLine(run.output);
    ASSERT_TRUE(report.is_object()) << run.output;
    EXPECT_EQ(report["fetchStatus"], c.fetchStatus) << c.args;
    EXPECT_EQ(report["failureReason"], c.failureReason) << c.args;
    EXPECT_EQ(report["AdStatus"], c.adStatus) << c.args;
    EXPECT_EQ(report["RatingInt"], c.ratingInt) << c.args;
    EXPECT_TRUE(report["ShowRatingAfter"].is_number_integer());
    EXPECT_TRUE(report["Provider_InterAd"].is_string());
    // A refused fetch, an unreachable server and --offline must all end on the same defaults.
    if (c.fetchStatus != "success") {
      EXPECT_EQ(report["ShowRatingAfter"], 400) << "the offline defaults, " << c.args;
      EXPECT_EQ(report["TestMode"], true) << c.args;
    }
  }
}

TEST(OnlineCommandLine, DoubleWatchesTheRewardedAdOrPaysTheTurnAlone) {
  fltest::ConfigServer server;
  server.Serve("/config", kConfig.dump());
  const std::string online = "--config-url '" + server.Url("/config") + "' ";
  struct Case {
    std::string extra;
    bool doubled;
    int gain;
  };
  // The turn alone earns 100 rupees and a watched ad makes it 200. A plain `load` leaves no
  // network with an ad, and `skip` has an ad that earns nothing. `online` ends in a space so that
  // further options can be appended.
  const Case cases[] = {
      {online, true, 200},
      {online + "--ads-fail load", false, 100},
      {online + "--ads-fail skip", false, 100},
      {online + "--ads-fail load,first", true, 200},  // the second network serves it
      {"--offline", false, 100},
  };
  for (const Case& c : cases) {
    fltest::TempDir data;
    fltest::GameRun run =
        fltest::RunGame("--autoplay 1 --double --data-dir '" + data.Path() + "' " + c.extra,
                        "SDL_AUDIODRIVER=dummy");
    ASSERT_EQ(run.status, 0) << c.extra << "\n" << run.output;
    nlohmann::json report = LastLine(run.output);
    ASSERT_TRUE(report.is_object()) << run.output;
    EXPECT_EQ(report["doubled"], c.doubled) << c.extra;
    // The gain is a difference, so the check does not depend on what the wallet starts with.
    EXPECT_EQ(report["rupeesAfter"].get<int>() - report["rupeesBefore"].get<int>(), c.gain)
        << c.extra;
  }
}

}  // namespace
