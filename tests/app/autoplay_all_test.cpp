// Every cracker number played in turn by the real program in one process: a line for each
// number in order, the closing count that test runners read, and a world that is back to
// what it was after every turn.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/GameProcess.h"

namespace {

struct AllRun {
  int status = -1;
  std::vector<nlohmann::json> crackers;  // the lines of the crackers, in order
  nlohmann::json summary;
  std::string closing;  // the last line
};

// The burst counter each kind adds one to; every other kind counts nothing.
const std::map<std::string, std::string> kCounterOfKind = {
    {"CrackerManage", "GroundShotExplodInt"},
    {"GunShot", "GroundShotExplodInt"},
    {"SkyshotManage", "SkyShotExplodInt"},
    {"StringBurn", "MultiSkyShotExplodInt"},
};

AllRun PlayAll() {
  fltest::GameRun run = fltest::RunCommand("'" + fltest::GameExecutable() +
                                           "' --headless --autoplay-all 2>/dev/null");
  AllRun all;
  all.status = run.status;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(run.output.substr(start, end - start));
  if (lines.size() < 2) return all;
  all.closing = lines.back();
  all.summary = nlohmann::json::parse(lines[lines.size() - 2], nullptr, false);
  for (size_t i = 0; i + 2 < lines.size(); ++i)
    all.crackers.push_back(nlohmann::json::parse(lines[i], nullptr, false));
  return all;
}

TEST(AutoplayAll, PlaysEveryNumberAndLeavesNothingBehindBetweenTurns) {
  AllRun all = PlayAll();
  ASSERT_EQ(all.crackers.size(), 78u) << all.closing;
  int passed = 0, failed = 0;
  const nlohmann::json* firstRest = nullptr;
  for (size_t i = 0; i < all.crackers.size(); ++i) {
    const nlohmann::json& line = all.crackers[i];
    ASSERT_TRUE(line.is_object()) << "line " << i + 1 << " is not JSON";
    const int n = static_cast<int>(i) + 1;
    EXPECT_EQ(line["cracker"], n);
    if (line.contains("error")) {
      // Only a number without an asset is let off playing, and it says so.
      EXPECT_FALSE(line["passed"].get<bool>());
      EXPECT_EQ(line["error"], "no asset resources/Crackers/" + std::to_string(n) + ".json yet");
      ++failed;
      continue;
    }
    EXPECT_TRUE(line["passed"].get<bool>()) << line.dump();
    EXPECT_EQ(line["rupeesAfter"].get<int>() - line["rupeesBefore"].get<int>(), 100) << n;
    auto counts = kCounterOfKind.find(line["kind"].get<std::string>());
    for (const auto& [counter, beforeAfter] : line["counters"].items()) {
      int added = beforeAfter[1].get<int>() - beforeAfter[0].get<int>();
      EXPECT_EQ(added, counts != kCounterOfKind.end() && counts->second == counter ? 1 : 0)
          << "cracker " << n << " (" << line["kind"] << "): " << counter;
    }
    (line["passed"].get<bool>() ? passed : failed)++;
    const nlohmann::json& rest = line["atRest"];
    EXPECT_EQ(rest["particles"], 0) << "cracker " << n;
    if (!firstRest) firstRest = &rest;
    EXPECT_EQ(rest["objects"], (*firstRest)["objects"])
        << "after cracker " << n << " the world holds other objects than after the first turn";
  }
  EXPECT_GT(passed, 0);
  EXPECT_EQ(all.closing, std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
  EXPECT_EQ(all.summary["passed"], passed);
  EXPECT_EQ(all.summary["failed"], failed);
  EXPECT_EQ(all.summary["afterLastTurn"]["objects"], all.summary["afterFirstTurn"]["objects"]);
  EXPECT_EQ(all.status, failed == 0 ? 0 : 1);
}

}  // namespace
