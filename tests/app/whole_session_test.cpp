// A whole first session played from a script: the loading screen, a fresh install's
// settings, three crackers from the selection screen, the daily gift, a lighter bought and
// used, and a relaunch that finds every rupee and unlock as it was left.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/Script.h"
#include "menus/DailyReward.h"
#include "state/SceneNames.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(WholeSession, AFirstSessionAndARelaunchPlayThroughEveryStep) {
  std::ifstream in(std::string(FL_SOURCE_ASSET_DIR) + "/../tests/data/scripts/whole_session.txt");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  ParsedScript script = ParseScript(text.str());
  ASSERT_EQ(script.errorLine, 0) << script.error;

  fltest::TempDir data;
  ScriptSetup setup;
  setup.engine.dataDir = data.Path();
  setup.engine.assetRoot = FL_SOURCE_ASSET_DIR;
  setup.firstScene = scenes::kLoading;
  ScriptRunner runner(setup);
  ASSERT_TRUE(runner.Start());
  fltest::LogCapture logs;
  for (const ScriptStep& step : script.steps) {
    // The gift draws from its list at random; the script's rupee checks count on a gift of 50.
    if (step.text == "tap GiftButton")
      if (auto* gift = runner.GetEngine().FindObjectOfType<DailyReward>()) gift->RandomInts = {50};
    nlohmann::ordered_json r = runner.Run(step);
    ASSERT_TRUE(r["ok"].get<bool>()) << "line " << step.line << ": " << r.dump();
  }
  for (const std::string& error : logs.Errors()) ADD_FAILURE() << error;
}

}  // namespace
