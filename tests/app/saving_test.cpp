// What the real program says of the player's data: a second game on a data folder that one is
// already using says so and does not start, and a turn or a script on a disk that refuses its
// writes reports them as not saved and fails, while showing what the file holds.

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/store/PrefStore.h"
#include "state/GameState.h"
#include "state/SceneNames.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace {

// The first line of `output` that is a JSON object `wanted` accepts; null when none is.
nlohmann::json LineWhere(const std::string& output,
                         const std::function<bool(const nlohmann::json&)>& wanted) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("{", 0) != 0) continue;
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && wanted(j)) return j;
  }
  return nullptr;
}

nlohmann::json LineWith(const std::string& output, const char* field) {
  return LineWhere(output, [&](const nlohmann::json& j) { return j.contains(field); });
}

// The first game stops itself before its first write, holding the folder the while; the
// second one started on that folder refuses, whatever way it was started.
TEST(TwoGames, TheSecondOnOneDataFolderSaysSoAndDoesNotStart) {
  fltest::TempDir data, scratch;
  const std::string folder = "--data-dir '" + data.Path() + "'";
  pid_t first = fltest::LaunchGame("--headless --cracker 1 --frames 600 " + folder,
                                   "SDL_AUDIODRIVER=dummy FUSELIGHT_STOP_BEFORE_WRITE=1",
                                   scratch.Path() + "/first.txt");
  ASSERT_TRUE(fltest::WaitForGame(first).stopped);

  std::ofstream(scratch.Path() + "/turn.txt") << "wait 1\n";
  for (const std::string& second :
       {"--headless --autoplay 1 " + folder, "--headless --frames 10 " + folder,
        "--headless --script '" + scratch.Path() + "/turn.txt' " + folder}) {
    SCOPED_TRACE(second);
    fltest::GameRun run = fltest::RunGame(second, "SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("another copy of the game (process " + std::to_string(first) +
                              ") is using " + data.Path()),
              std::string::npos)
        << run.output;
    EXPECT_EQ(LineWith(run.output, "rupeesAfter"), nullptr) << "it played a turn: " << run.output;
  }
  fltest::KillGame(first);

  // Gone, even killed: the folder is free again.
  fltest::GameRun after =
      fltest::RunGame("--headless --autoplay 1 " + folder, "SDL_AUDIODRIVER=dummy");
  EXPECT_EQ(after.status, 0) << after.output;
  EXPECT_EQ(fl::PrefStore::Open(data.Path())->GetInt(keys::Rupees), 100);
}

// A turn played on a full disk, in a child with a small disk of its own: it shows the 1000
// stored rupees, pays its 100 in memory, and says they are not saved.
TEST(Saving, ATurnOnAFullDiskShowsWhatIsStoredAndSaysItsPayIsNotSaved) {
  fltest::TempDir scratch;
  const std::string folder = scratch.Path() + "/disk";
  bool exited = false;
  std::string said = fltest::RunInChild(
      [&](int out) {
        std::string why;
        if (!fltest::MountSmallDisk(folder, 512 * 1024, why)) {
          fltest::Say(out, "skip " + why);
          return;
        }
        fl::PrefStore::Open(folder)->SetInt(keys::Rupees, 1000);
        fltest::FillDisk(folder);
        fltest::GameRun run = fltest::RunGame("--headless --autoplay 1 --data-dir '" + folder + "'",
                                              "SDL_AUDIODRIVER=dummy");
        fltest::Say(out, "status " + std::to_string(run.status));
        fltest::Say(out, run.output);
        fltest::EmptyDisk(folder);
        fltest::Say(out,
                    "stored " + std::to_string(fl::PrefStore::Open(folder)->GetInt(keys::Rupees)));
      },
      &exited);
  ASSERT_TRUE(exited) << said;
  if (said.rfind("skip ", 0) == 0) GTEST_SKIP() << said.substr(5);
  EXPECT_EQ(said.rfind("status 1\n", 0), 0u) << said;
  nlohmann::json report = LineWith(said, "rupeesAfter");
  ASSERT_TRUE(report.is_object()) << said;
  EXPECT_EQ(report["rupeesBefore"], 1000);
  EXPECT_EQ(report["rupeesAfter"], 1100);
  EXPECT_EQ(report["saved"], false);
  EXPECT_NE(said.find("what the turn paid is not saved"), std::string::npos) << said;
  EXPECT_NE(said.find("stored 1000\n"), std::string::npos) << said;
}

// Another program holds the file's write lock for the whole session: the script plays on, each
// step says nothing is saved, and the run fails. A turn first, so that there is a credit owed.
TEST(Saving, AScriptWhileAnotherProgramHoldsTheFileSaysNothingIsSaved) {
  fltest::TempDir data, scratch;
  fl::PrefStore::Open(data.Path())->SetInt(keys::Rupees, 1000);
  std::function<void()> release = fltest::HoldPreferenceFile(data.Path(), false);

  const std::string script = scratch.Path() + "/turn.txt";
  std::ofstream(script) << "wait 0.5\ntap Play\nwait 0.2\ntap Ground\ntap Cracker1\nwait 0.2\n"
                           "autoplay\nwait 2\n";
  fltest::GameRun run =
      fltest::RunGame(std::string("--headless --scene ") + scenes::kHome + " --script '" + script +
                          "' --data-dir '" + data.Path() + "'",
                      "SDL_AUDIODRIVER=dummy");
  release();
  EXPECT_EQ(run.status, 1) << run.output;
  nlohmann::json turn = LineWhere(
      run.output, [](const nlohmann::json& j) { return j.value("step", "") == "autoplay"; });
  ASSERT_TRUE(turn.is_object()) << run.output;
  EXPECT_EQ(turn["ok"], true) << run.output;
  EXPECT_EQ(turn["found"]["rupeesBefore"], 1000);
  EXPECT_EQ(turn["found"]["saved"], false);
  EXPECT_EQ(turn["saved"], false);
  EXPECT_NE(run.output.find("not all saved"), std::string::npos) << run.output;
  EXPECT_EQ(fl::PrefStore::Open(data.Path())->GetInt(keys::Rupees), 1000);
}

}  // namespace
