// Whole turns on the game's own cracker assets, played by the headless autoplayer the way
// a player would: each kind completes, pays 100 rupees, counts only its own family's
// bursts, and reports on its timeline (within one frame).

#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/Autoplay.h"
#include "platform/audio/AudioClip.h"
#include "platform/device/Png.h"
#include "tests/support/GameProcess.h"
#include "tests/support/GameWorld.h"

namespace {

struct Turn {
  int cracker;
  const char* kind;
  const char* counter;  // the one burst counter that goes up by 1; null: none
  double fuseToReport;  // seconds from the burnt fuse to the report; < 0: not fixed
};

constexpr const char* kGround = "GroundShotExplodInt";
constexpr const char* kSky = "SkyShotExplodInt";
constexpr const char* kMultiSky = "MultiSkyShotExplodInt";

class AutoplayedTurn : public fltest::GameWorld, public ::testing::WithParamInterface<Turn> {};

// The game's assets linked into `root`, all but cracker `number`'s own asset.
std::string AssetsWithoutCracker(const std::string& root, int number) {
  namespace fs = std::filesystem;
  const fs::path source = FL_SOURCE_ASSET_DIR, crackers = "resources/Crackers";
  const fs::path left = crackers / (std::to_string(number) + ".json");
  for (const fs::path& folder : {fs::path(), fs::path("resources"), crackers}) {
    fs::create_directories(root / folder);
    for (const fs::directory_entry& e : fs::directory_iterator(source / folder)) {
      const fs::path inside = folder / e.path().filename();
      if (inside != "resources" && inside != crackers && inside != left)
        fs::create_symlink(e.path(), root / inside);
    }
  }
  return root;
}

TEST_P(AutoplayedTurn, CompletesPaysAndKeepsItsTimeline) {
  const Turn& t = GetParam();
  MakeEngine();
  AutoplayResult result = Autoplay(*engine, t.cracker, 4000, 1.0f / 60.0f);
  const nlohmann::json& r = result.report;
  ASSERT_TRUE(result.finished) << r.dump();
  EXPECT_EQ(r["kind"], t.kind);
  EXPECT_TRUE(r["completed"].get<bool>());
  EXPECT_EQ(r["rupeesAfter"].get<int>() - r["rupeesBefore"].get<int>(), 100);
  for (const char* counter : {kGround, kSky, kMultiSky}) {
    const auto& c = r["counters"][counter];
    EXPECT_EQ(c[1].get<int>() - c[0].get<int>(), t.counter == counter ? 1 : 0) << counter;
  }
  if (t.fuseToReport >= 0) {
    EXPECT_LE(std::fabs(r["secondsFuseToReport"].get<double>() - t.fuseToReport), 1.0 / 60.0 + 1e-6)
        << r["secondsFuseToReport"];
  }
  // The crowd cheers at the report, and the count ends with the money sound.
  bool crowd = false, money = false;
  for (const auto& s : r["sounds"]) {
    crowd = crowd || (s["op"] == "OnCrowd" && s["frame"] == r["reportFrame"]);
    money = money || s["op"] == "OnMoney";
  }
  EXPECT_TRUE(crowd);
  EXPECT_TRUE(money);
}

INSTANTIATE_TEST_SUITE_P(
    Assets, AutoplayedTurn,
    ::testing::Values(
        Turn{1, "CrackerManage", kGround, 2.1}, Turn{2, "CrackerManage", kGround, 2.1},
        Turn{3, "CrackerManage", kGround, 2.1}, Turn{10, "FlowerPot", nullptr, 10.1},
        Turn{25, "MoneyThrower", nullptr, 8.6}, Turn{26, "MoneyThrower", nullptr, 8.6},
        Turn{62, "VIPCracker", nullptr, 2.1}, Turn{63, "RoosterCracker", nullptr, 10.1},
        Turn{64, "ChickenControl", nullptr, -1},
        // 1.5 s to the rise, 48 frames of it, then the report 4 s after the burst
        Turn{37, "SkyshotManage", kSky, 1.5 + 48 / 60.0 + 4.0},
        Turn{47, "SkyshotManage", kSky, 1.5 + 48 / 60.0 + 4.0},
        // the same rise, then sub-shots 0.2 s apart and the report 4 s after the last
        Turn{45, "StringBurn", kMultiSky, 1.5 + 48 / 60.0 + 4 * 0.2 + 4.0},
        Turn{46, "StringBurn", kMultiSky, 1.5 + 48 / 60.0 + 4 * 0.3 + 4.0},
        Turn{48, "StringBurn", kMultiSky, 1.5 + 48 / 60.0 + 4 * 0.45 + 4.0},
        Turn{49, "StringBurn", kMultiSky, 1.5 + 48 / 60.0 + 8 * 0.15 + 4.0},
        // a finale waits a second longer for its panel
        Turn{59, "StringBurn", kMultiSky, 1.5 + 48 / 60.0 + 14 * 0.3 + 5.0},
        // ... and for a chaining battery 4 s after the last sub-shot's fourth extra bang
        Turn{60, "StringBurn", kMultiSky, 1.5 + 48 / 60.0 + 2 * 0.2 + 4 * 1.0 + 4.0},
        Turn{61, "StringBurn", kMultiSky, 1.5 + 48 / 60.0 + 4 * 0.3 + 4 * 1.0 + 4.0},
        Turn{50, "MultiCylinderCracker", nullptr, -1},
        Turn{53, "MultiCylinderCracker", nullptr, -1}, Turn{15, "RoundFire", nullptr, -1}),
    [](const auto& info) { return "Cracker" + std::to_string(info.param.cracker); });

// A player's first turn may run while the sounds are still on their way (or, on a slow
// machine, before any has come): the turn, and every sound it asks for, come out the same;
// only what is heard differs.
class AutoplayWhileSoundsArrive : public fltest::GameWorld {};

TEST_F(AutoplayWhileSoundsArrive, TheTurnIsTheSameWhenTheSamplesComeLateOrNever) {
  // A battery's sub-shots sparkle when the effect voice is still busy with the last one;
  // the round fire runs a loop.
  for (int cracker : {45, 15}) {
    SCOPED_TRACE(cracker);
    std::vector<nlohmann::json> reports;
    for (fl::ClipRendering how :
         {fl::ClipRendering::Withheld, fl::ClipRendering::Background, fl::ClipRendering::Now}) {
      MakeEngine();
      fl::SetClipRendering(*engine, how);
      AutoplayResult result = Autoplay(*engine, cracker, 4000, 1.0f / 60.0f);
      ASSERT_TRUE(result.finished);
      reports.push_back(result.report);
    }
    EXPECT_EQ(reports[0], reports[2]) << "withheld";
    EXPECT_EQ(reports[1], reports[2]) << "in the background";
  }
}

TEST(AutoplayProcess, PrintsOneJsonLineAndLeavesNoData) {
  fltest::GameRun run = fltest::RunGame("--autoplay 1", "SDL_AUDIODRIVER=dummy");
  EXPECT_EQ(run.status, 0) << run.output;
  size_t brace = run.output.find("{\"");
  ASSERT_NE(brace, std::string::npos) << run.output;
  nlohmann::json report =
      nlohmann::json::parse(run.output.substr(brace, run.output.find('\n', brace) - brace));
  for (const char* field :
       {"cracker", "kind", "completed", "framesIgnitionToReport", "secondsIgnitionToReport",
        "rupeesBefore", "rupeesAfter", "saved", "counters", "sounds"})
    EXPECT_TRUE(report.contains(field)) << field;
  EXPECT_EQ(report["cracker"], 1);
  EXPECT_EQ(report["rupeesBefore"], 0);  // a fresh store in memory, not the player's

  // Every number of the catalogue has its asset, so the assets are linked into a folder of
  // their own with one cracker's left out.
  fltest::TempDir assets;
  fltest::GameRun nothing =
      fltest::RunGame("--autoplay 59", "SDL_AUDIODRIVER=dummy FUSELIGHT_ASSETS='" +
                                           AssetsWithoutCracker(assets.Path(), 59) + "'");
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.output.find("cracker 59 has nothing to light"), std::string::npos)
      << nothing.output;
}

// --screenshot after a turn is a picture of the turn as it ended (the well-done panel over
// most of the play area), not of the play area before it; the report is still first.
TEST(AutoplayProcess, WritesThePictureOfTheFinishedTurn) {
  fltest::TempDir dir;
  const std::string end = dir.Path() + "/end.png", start = dir.Path() + "/start.png";
  fltest::GameRun run = fltest::RunGame("--autoplay 1 --screenshot '" + end + "' --size 54x96",
                                        "SDL_AUDIODRIVER=dummy");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("{\"completed\":true"), run.output.find('{')) << run.output;
  fltest::GameRun before =
      fltest::RunGame("--headless --cracker 1 --frames 1 --screenshot '" + start +
                      "' --size 54x96 --data-dir '" + dir.Path() + "'");
  ASSERT_EQ(before.status, 0) << before.output;
  std::string error;
  fl::Pixels picture = fl::LoadPng(end, error), first = fl::LoadPng(start, error);
  ASSERT_FALSE(picture.Empty()) << error << run.output;
  ASSERT_EQ(picture.width, 54);
  ASSERT_EQ(picture.height, 96);
  ASSERT_EQ(first.width, 54);
  int changed = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 54; ++x) {
      fl::Rgba a = picture.At(x, y), b = first.At(x, y);
      changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 96;
    }
  EXPECT_GT(changed, 54 * 96 / 3);
}

}  // namespace
