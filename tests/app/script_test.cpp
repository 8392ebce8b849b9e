// Scripted sessions: the step language, steps played on the real game through the real
// input path, restarts on the same data, the script's own clock, and the exit status.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/Script.h"
#include "platform/dates/DateTime.h"
#include "state/GameSession.h"
#include "state/GameState.h"
#include "state/SceneNames.h"
#include "tests/support/GameProcess.h"
#include "tests/support/GameWorld.h"

namespace {

using Kind = ScriptStep::Kind;

// Checks the step language first as plain text, reading back the steps or the error line, and then
// plays steps on a live game. The session fixture turns one line of text into one step, hands it
// to a runner and returns the JSON answer, whose "ok", "found" and "error" the tests read. One
// runner serves a whole test, so each step starts from what the earlier ones left behind, and the
// order of calls matters. The last test starts the executable instead and judges it by its output
// and exit status.
struct GoodLine {
  const char* text;
  Kind kind;
  const char* name;
  const char* value;
};

TEST(ScriptParse, ReadsEveryStepAndIgnoresCommentsAndBlankLines) {
  const GoodLine cases[] = {
      {"tap Play", Kind::Tap, "Play", ""},
      {"  drag Content -300 0 0.2  ", Kind::Drag, "Content", ""},
      {"wait 1.5 # let the bar fill", Kind::Wait, "", ""},
      {"autoplay", Kind::Autoplay, "", ""},
      {"scene 1.Home", Kind::Scene, "1.Home", ""},
      {"pref DateInitialized 01/31/2026 18:05:09", Kind::Pref, "DateInitialized",
       "01/31/2026 18:05:09"},
      // The value starts after the key, even when the key's letters come earlier in the line.
      {"pref e 1", Kind::Pref, "e", "1"},
      {"pref\tre  re\t", Kind::Pref, "re", "re"},
      {"tap\tPlay\r", Kind::Tap, "Play", ""},
      {"wait 3600", Kind::Wait, "", ""},
      {"screenshot out/home.png", Kind::Screenshot, "out/home.png", ""},
      {"back", Kind::Back, "", ""},
      {"restart", Kind::Restart, "", ""},
  };
  for (const GoodLine& c : cases) {
    ParsedScript p = ParseScript(std::string("# heading\n\n") + c.text + "\n");
    ASSERT_EQ(p.errorLine, 0) << c.text << ": " << p.error;
    ASSERT_EQ(p.steps.size(), 1u) << c.text;
    const ScriptStep& s = p.steps[0];
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.line, 3) << c.text;
    EXPECT_EQ(s.name, c.name) << c.text;
    EXPECT_EQ(s.value, c.value) << c.text;
  }
  ParsedScript drag = ParseScript("drag Content -300 12.5 0.2");
  EXPECT_EQ(drag.steps[0].delta, (fl::Vec2{-300.0f, 12.5f}));
  EXPECT_FLOAT_EQ(drag.steps[0].seconds, 0.2f);
}

TEST(ScriptParse, NamesTheFirstLineThatDoesNotParseAndKeepsNoSteps) {
  const char* bad[] = {
      "jump Play",
      "tap",
      "tap Play Now",
      "drag Content -300 0",
      "drag Content a 0 1",
      "wait",
      "wait -1",
      "wait soon",
      "pref Rupees",
      "autoplay now",
      "screenshot",
      "scene",
      "wait nan",
      "drag A 0 0 -1",
      // Words are parted by spaces and tabs; other control characters are no part of a step.
      "\v",
      "\f",
      "tap\vPlay",
      "wait\f1",
      "tap Play\x01",
      // Longer than the frame loop plays in one step.
      "wait 1e30",
      "wait 3600.5",
      "drag A 0 0 1e30",
      "drag A 1e30 0 1",
  };
  for (const char* line : bad) {
    ParsedScript p = ParseScript(std::string("wait 1\n# fine so far\n") + line + "\ntap Play\n");
    EXPECT_EQ(p.errorLine, 3) << line;
    EXPECT_NE(p.error.find("line 3"), std::string::npos) << p.error;
    EXPECT_TRUE(p.steps.empty()) << line;
  }
}

// Steps on the real game, starting in the play area.
class ScriptedSession : public fltest::GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    ScriptSetup setup;
    setup.engine.dataDir = data.Path();
    setup.engine.assetRoot = FL_SOURCE_ASSET_DIR;
    setup.firstScene = scenes::kPlayArea;
    runner = std::make_unique<ScriptRunner>(setup);
    ASSERT_TRUE(runner->Start());
  }
  void TearDown() override {
    runner.reset();
    GameWorld::TearDown();
  }
  nlohmann::ordered_json Step(const std::string& line) {
    ParsedScript p = ParseScript(line);
    EXPECT_EQ(p.errorLine, 0) << p.error;
    return p.steps.empty() ? nlohmann::ordered_json() : runner->Run(p.steps[0]);
  }
  std::unique_ptr<ScriptRunner> runner;
};

TEST_F(ScriptedSession, PlaysATurnPressesThroughTheInputPathAndChecksWhatIsStored) {
  auto turn = Step("autoplay");
  ASSERT_TRUE(turn["ok"].get<bool>()) << turn.dump();
  EXPECT_EQ(turn["found"]["rupeesAfter"], 100);
  EXPECT_EQ(turn["line"], 1);
  EXPECT_EQ(turn["step"], "autoplay");

  auto paid = Step("pref Rupees 100");
  EXPECT_TRUE(paid["ok"].get<bool>()) << paid.dump();
  auto wrong = Step("pref Rupees 99");
  EXPECT_FALSE(wrong["ok"].get<bool>());
  EXPECT_EQ(wrong["found"], 100);
  EXPECT_TRUE(Step("pref CurrentBg 1")["ok"].get<bool>());
  EXPECT_FALSE(Step("pref CurrentBg 2")["ok"].get<bool>());
  auto absent = Step("pref NoSuchKey 0");
  EXPECT_FALSE(absent["ok"].get<bool>());
  EXPECT_TRUE(absent["found"].is_null());

  // The panel covers the backdrop: a press there would land on the panel.
  auto covered = Step("tap Background");
  EXPECT_FALSE(covered["ok"].get<bool>());
  EXPECT_NE(covered["error"].get<std::string>().find("covered"), std::string::npos);
  EXPECT_FALSE(Step("tap NoSuchButton")["ok"].get<bool>());

  EXPECT_FALSE(Step("tap Nowhere/NextButton")["ok"].get<bool>());
  auto next = Step("tap Panel/NextButton");
  ASSERT_TRUE(next["ok"].get<bool>()) << next.dump();
  EXPECT_EQ(next["found"], "Canvas/WellDone/Panel/NextButton");
  EXPECT_EQ(Session(runner->GetEngine()).StoreController.selectedItem, 2);
  EXPECT_TRUE(Step(std::string("scene ") + scenes::kPlayArea)["ok"].get<bool>());
  EXPECT_FALSE(Step("scene 1.Nowhere")["ok"].get<bool>());
}

TEST_F(ScriptedSession, RestartForgetsTheProcessButKeepsTheData) {
  ASSERT_TRUE(Step("autoplay")["ok"].get<bool>());
  ASSERT_TRUE(Step("tap NextButton")["ok"].get<bool>());
  ASSERT_EQ(Session(runner->GetEngine()).StoreController.selectedItem, 2);
  auto again = Step("restart");
  ASSERT_TRUE(again["ok"].get<bool>()) << again.dump();
  EXPECT_EQ(again["found"], scenes::kPlayArea);
  // A relaunch starts on the scene's own cracker, with every rupee kept.
  EXPECT_EQ(Session(runner->GetEngine()).StoreController.selectedItem, 1);
  EXPECT_TRUE(Step("pref Rupees 100")["ok"].get<bool>());
}

TEST_F(ScriptedSession, TheGameClockMovesWithTheFramesAndNotWithTheWallClock) {
  fl::DateTime before = fl::DateTime::UtcNow();
  Step("wait 2");
  EXPECT_NEAR((fl::DateTime::UtcNow() - before).TotalSeconds(), 2.0, 1e-3);
  Step("restart");
  Step("wait 0.5");
  // The script clock runs on across the restart: 2 s before it plus 0.5 s after it make 2.5, and
  // the relaunch itself adds nothing.
  EXPECT_NEAR((fl::DateTime::UtcNow() - before).TotalSeconds(), 2.5, 1e-3);
}

TEST_F(ScriptedSession, WritesTheScreenAsAPicture) {
  std::string file = data.Path() + "/shot.png";
  auto shot = Step("screenshot " + file);
  ASSERT_TRUE(shot["ok"].get<bool>()) << shot.dump();
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  // The missing folder is not created; the step has to report the failed write.
  EXPECT_FALSE(Step("screenshot " + data.Path() + "/no/such/folder/shot.png")["ok"].get<bool>());
}

// The real executable: one JSON line per step, and the exit status says how it went.
TEST(ScriptProcess, ExitsZeroOnlyWhenEveryStepPassedAndTwoOnALineThatDoesNotParse) {
  fltest::TempDir dir;
  auto write = [&](const std::string& name, const std::string& text) {
    std::string path = dir.Path() + "/" + name;
    std::ofstream(path) << text;
    return path;
  };
  std::string good =
      write("good.txt", std::string("# a turn\nscene ") + scenes::kPlayArea + "\nwait 0.1\n");
  std::string failing =
      write("failing.txt", std::string("scene ") + scenes::kPlayArea + "\ntap Nowhere\nwait 0.1\n");
  std::string bad = write("bad.txt", "wait 0.1\n\nwait soon\n");

  fltest::GameRun ok = fltest::RunGame("--script '" + good + "' --scene " + scenes::kPlayArea);
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find(std::string(R"({"line":2,"step":"scene )") + scenes::kPlayArea +
                           R"(","ok":true)"),
            std::string::npos)
      << ok.output;

  fltest::GameRun fail = fltest::RunGame("--script '" + failing + "' --scene " + scenes::kPlayArea);
  EXPECT_EQ(fail.status, 1) << fail.output;
  // The steps after a failed one still run and report.
  EXPECT_NE(fail.output.find(R"("line":3,"step":"wait 0.1","ok":true)"), std::string::npos)
      << fail.output;

  fltest::GameRun broken = fltest::RunGame("--script '" + bad + "'");
  EXPECT_EQ(broken.status, 2) << broken.output;
  EXPECT_NE(broken.output.find("line 3"), std::string::npos) << broken.output;
  EXPECT_EQ(broken.output.find("\"ok\""), std::string::npos) << "nothing may run";

  // --cracker opens the first start's play area on that cracker, and stands in for the home
  // screen it skips, as it does without a script.
  std::string chosen =
      write("chosen.txt", std::string("scene ") + scenes::kPlayArea + "\npref Abc 123\nautoplay\n");
  fltest::GameRun three = fltest::RunGame("--script '" + chosen + "' --cracker 3");
  EXPECT_EQ(three.status, 0) << three.output;
  EXPECT_NE(three.output.find(R"("line":3,"step":"autoplay","ok":true,"found":{"completed":true)"),
            std::string::npos)
      << three.output;
  EXPECT_NE(three.output.find(R"("cracker":3,)"), std::string::npos) << three.output;

  // A name that is no script to read is refused before anything runs.
  for (const std::string& path : {dir.Path() + "/missing.txt", dir.Path()}) {
    fltest::GameRun none = fltest::RunGame("--script '" + path + "'");
    EXPECT_EQ(none.status, 2) << path << ": " << none.output;
    EXPECT_NE(none.output.find("cannot read the script '" + path + "'"), std::string::npos)
        << none.output;
  }
}

}  // namespace
