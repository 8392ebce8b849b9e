// Golden runs: every cracker asset played by the autoplayer with the fixed seed, and each
// frame boiled down to four hashes (where every object is, how many particles are alive
// in every system, which effects are showing, which sound operations were called) that
// must match the run stored in tests/data/golden/. A mismatch names the first frame that
// differs and in what.
//
// After a deliberate change of a show, write the stored runs anew (all of them, or the
// crackers the filter picks) and commit them with the change:
//   FL_UPDATE_GOLDENS=1 ./build/fl_tests --gtest_filter='*GoldenRuns*'
// A cracker asset without a stored run fails until its run is written the same way.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/Autoplay.h"
#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Document.h"
#include "platform/particles/ParticleSystem.h"
#include "tests/menus/EditedAssets.h"
#include "tests/support/GameWorld.h"
#include "tests/support/TurnDigest.h"

namespace {

namespace fs = std::filesystem;
using fltest::Digest;
using fltest::FirstDivergence;
using fltest::FrameDigest;
using fltest::Hash;
using fltest::SourceHashes;

const fs::path& GoldenDir() {
  static const fs::path dir = fs::path(FL_SOURCE_ASSET_DIR) / ".." / "tests" / "data" / "golden";
  return dir;
}

// Every cracker asset: resources/Crackers/<number>.json.
std::vector<int> CrackerAssets() {
  std::vector<int> numbers;
  for (const auto& entry :
       fs::directory_iterator(fs::path(FL_SOURCE_ASSET_DIR) / "resources/Crackers")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::string stem = entry.path().stem().string();
    int n = 0;
    auto [end, ec] = std::from_chars(stem.data(), stem.data() + stem.size(), n);
    if (ec == std::errc() && end == stem.data() + stem.size()) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

struct Recording {
  std::vector<FrameDigest> frames;
  std::string error;
};

// A turn on a fresh engine (seed 1) and a fresh store.
class Golden : public fltest::GameWorld {
 protected:
  // `assetRoot`: other assets than the game's own.
  Recording Play(int cracker, const std::string& assetRoot = "");
};

Recording Golden::Play(int cracker, const std::string& assetRoot) {
  MakeEngine(/*freshData=*/true, assetRoot);
  Recording run;
  SourceHashes sources;
  AutoplayResult result = Autoplay(*engine, cracker, 4000, 1.0f / 60.0f, [&](int64_t frame) {
    run.frames.push_back(Digest(*engine, frame, sources));
  });
  if (!result.finished) run.error = "the turn did not finish: " + result.report.dump();
  // Sound operations, by the frame they were called in.
  std::vector<Hash> sounds(run.frames.size());
  for (const auto& s : result.report["sounds"]) {
    int64_t frame = s["frame"].get<int64_t>();
    for (size_t i = 0; i < run.frames.size(); ++i)
      if (run.frames[i].frame == frame) sounds[i].Text(s["op"].get<std::string>());
  }
  for (size_t i = 0; i < run.frames.size(); ++i) run.frames[i].sounds = sounds[i].Value();
  return run;
}

fs::path GoldenFile(int cracker) {
  return GoldenDir() / ("cracker" + std::to_string(cracker) + ".txt");
}

void Write(int cracker, const std::vector<FrameDigest>& frames) {
  fs::create_directories(GoldenDir());
  std::ofstream out(GoldenFile(cracker));
  out << "# cracker " << cracker << ", autoplayed at 1/60 s with seed 1: frame, then the hashes"
      << " of transforms, live particles, showing effects and sound operations\n";
  char line[80];
  for (const FrameDigest& f : frames) {
    std::snprintf(line, sizeof line, "%lld %08x %08x %08x %08x\n", static_cast<long long>(f.frame),
                  f.transforms, f.particles, f.effects, f.sounds);
    out << line;
  }
}

bool Read(int cracker, std::vector<FrameDigest>& frames) {
  std::ifstream in(GoldenFile(cracker));
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    FrameDigest f;
    fields >> f.frame >> std::hex >> f.transforms >> f.particles >> f.effects >> f.sounds;
    frames.push_back(f);
  }
  return true;
}

class GoldenRuns : public Golden, public ::testing::WithParamInterface<int> {};

TEST_P(GoldenRuns, MatchTheStoredRun) {
  int cracker = GetParam();
  fltest::LogCapture quiet;
  Recording run = Play(cracker);
  ASSERT_TRUE(run.error.empty()) << run.error;
  if (std::getenv("FL_UPDATE_GOLDENS")) {
    Write(cracker, run.frames);
    GTEST_SKIP() << "wrote " << GoldenFile(cracker);
  }
  std::vector<FrameDigest> golden;
  ASSERT_TRUE(Read(cracker, golden))
      << "cracker " << cracker << " has no golden run yet; look at its show, then write it with "
      << "FL_UPDATE_GOLDENS=1 ./build/fl_tests --gtest_filter='*GoldenRuns*/Cracker" << cracker
      << "'";
  std::string divergence = FirstDivergence(golden, run.frames);
  EXPECT_EQ(divergence, "")
      << "cracker " << cracker << " (stored in " << GoldenFile(cracker)
      << "); if the change is meant, write the run anew with "
      << "FL_UPDATE_GOLDENS=1 ./build/fl_tests --gtest_filter='*GoldenRuns*/Cracker" << cracker
      << "'";
}

// The same seed and input give the same run: what the stored runs rely on.
TEST_F(Golden, TwoRunsOfOneCrackerAgreeFrameByFrame) {
  fltest::LogCapture quiet;
  Recording first = Play(1), second = Play(1);
  ASSERT_TRUE(first.error.empty()) << first.error;
  EXPECT_GT(first.frames.size(), 200u);
  EXPECT_EQ(FirstDivergence(first.frames, second.frames), "");
}

// The shells of a battery swapped between two of its tubes: every object stands where it
// stood and every system holds as many sparks, but other colours burst first.
TEST_F(Golden, ShellsFiredInAnotherOrderShowOtherEffects) {
  fltest::LogCapture quiet;
  nlohmann::json battery = fltest::EditedAssets::Real("resources/Crackers/Kinds/Battery.json");
  auto& tubes = battery["children"][0]["children"][0]["children"];
  std::swap(tubes[0]["children"][0]["prefab"], tubes[2]["children"][0]["prefab"]);
  fltest::EditedAssets swapped;
  swapped.Write("resources/Crackers/Kinds/Battery.json", battery.dump());
  Recording real = Play(45), other = Play(45, swapped.Root());
  ASSERT_TRUE(real.error.empty()) << real.error;
  ASSERT_TRUE(other.error.empty()) << other.error;
  std::string divergence = FirstDivergence(real.frames, other.frames);
  EXPECT_TRUE(divergence.ends_with(" in showing effects")) << divergence;
}

TEST(GoldenDiff, ADifferenceIsNamedByItsFirstFrameAndWhatDiffers) {
  std::vector<FrameDigest> want = {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}, {3, 3, 3, 3, 3}};
  std::vector<FrameDigest> moved = want, silent = want, shown = want, longer = want;
  moved[1].transforms = 9;
  moved[2].particles = 9;
  silent[2].sounds = 0;
  shown[2].effects = 0;
  shown[2].sounds = 0;
  longer.push_back({4, 4, 4, 4, 4});
  EXPECT_EQ(FirstDivergence(want, moved), "first diverges at frame 2 in object transforms");
  EXPECT_EQ(FirstDivergence(want, silent), "first diverges at frame 3 in sound operations");
  EXPECT_EQ(FirstDivergence(want, shown),
            "first diverges at frame 3 in showing effects, sound operations");
  EXPECT_EQ(FirstDivergence(want, longer),
            "runs for 4 frames instead of 3 (the same up to frame 3)");
}

INSTANTIATE_TEST_SUITE_P(Assets, GoldenRuns, ::testing::ValuesIn(CrackerAssets()),
                         [](const auto& info) { return "Cracker" + std::to_string(info.param); });

}  // namespace
