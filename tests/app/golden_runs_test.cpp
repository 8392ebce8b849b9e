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

namespace {

namespace fs = std::filesystem;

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

// FNV-1a over the bytes fed to it.
class Hash {
 public:
  void Bytes(const void* data, size_t size) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ull;
  }
  void Text(std::string_view s) {
    Bytes(s.data(), s.size());
    Bytes("", 1);
  }
  // On a grid of 1/1024, so that a difference in the last bit of a float that no eye can
  // see does not count, while any movement does.
  void Number(float v) {
    int64_t q = std::isfinite(v) ? std::llround(static_cast<double>(v) * 1024.0) : INT64_MIN;
    Bytes(&q, sizeof q);
  }
  void Int(int64_t v) { Bytes(&v, sizeof v); }
  uint32_t Value() const { return static_cast<uint32_t>(value_ ^ (value_ >> 32)); }

 private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

struct FrameDigest {
  int64_t frame = 0;
  uint32_t transforms = 0, particles = 0, effects = 0, sounds = 0;
  bool operator==(const FrameDigest&) const = default;
};

// Where an object was built from: its document (as the assets name it, so that the
// checkout's folder does not count) and its node there. Two effects laid out alike, a
// gold shell and a silver one, differ in their nodes' text; the text of a node is hashed
// once, as nodes live as long as their cached documents.
class SourceHashes {
 public:
  // A node as it shows: its children are objects of their own, and comments show nothing.
  static nlohmann::json Look(const nlohmann::json& node) {
    nlohmann::json look = node;
    look.erase("children");
    std::function<void(nlohmann::json&)> uncomment = [&](nlohmann::json& j) {
      if (j.is_object()) j.erase("_comment");
      if (j.is_structured())
        for (auto& v : j) uncomment(v);
    };
    uncomment(look);
    return look;
  }

  uint32_t Of(const fl::Object& o) {
    const auto& source = o.Source();
    if (!source || !source->node) return 0;
    auto [it, fresh] = known_.try_emplace(source->node, 0u);
    if (fresh) {
      Hash h;
      h.Text(fs::path(source->doc->file)
                 .lexically_relative(o.GetEngine().GetResources().Root())
                 .generic_string());
      h.Text(source->path);
      h.Text(Look(*source->node).dump());
      it->second = h.Value();
    }
    return it->second;
  }

 private:
  std::unordered_map<const nlohmann::json*, uint32_t> known_;
};

// The world after one frame. The sound manager's voices are left out: they come and go
// with the length of their clips, which belongs to the sounds, not to the show.
// "Effects" is which objects are showing, each by what it was built from and which of its
// components are switched on: a battery whose shells fire in the other order, or a shell
// swapped for one of another colour, shows other effects where the objects stand alike.
FrameDigest Digest(fl::Engine& engine, int64_t frame, SourceHashes& sources) {
  Hash transforms, particles, effects;
  const fl::Object* voices = nullptr;
  if (auto* sound = engine.FindObjectOfType<SoundManager>()) voices = &sound->Owner();
  engine.ForEachObject(
      [&](fl::Object& o) {
        for (const fl::Object* up = o.Parent(); up; up = up->Parent())
          if (up == voices) return;
        const fl::Transform& t = o.transform;
        transforms.Text(o.Name());
        fl::Vec2 at = t.WorldPosition();
        transforms.Number(at.x);
        transforms.Number(at.y);
        transforms.Number(t.WorldRotation());
        transforms.Number(t.localScale.x);
        transforms.Number(t.localScale.y);
        effects.Int(sources.Of(o));
        for (const auto& c : o.Components()) {
          effects.Text(c->Type().Name());
          effects.Int(c->Enabled());
        }
        if (auto* ps = o.GetComponent<fl::ParticleSystem>()) {
          particles.Text(o.Name());
          particles.Int(ps->ParticleCount());
          particles.Int(ps->GlitterCount());
        }
      },
      /*activeOnly=*/true);
  return {frame, transforms.Value(), particles.Value(), effects.Value(), 0};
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

// What differs in the first frame that differs, or "" when the runs agree.
std::string FirstDivergence(const std::vector<FrameDigest>& want,
                            const std::vector<FrameDigest>& got) {
  for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
    if (want[i] == got[i]) continue;
    std::string what;
    if (want[i].transforms != got[i].transforms) what += " object transforms,";
    if (want[i].particles != got[i].particles) what += " live particles,";
    if (want[i].effects != got[i].effects) what += " showing effects,";
    if (want[i].sounds != got[i].sounds) what += " sound operations,";
    if (want[i].frame != got[i].frame) what += " frame numbering,";
    what.pop_back();
    return "first diverges at frame " + std::to_string(got[i].frame) + " in" + what;
  }
  if (want.size() != got.size())
    return "runs for " + std::to_string(got.size()) + " frames instead of " +
           std::to_string(want.size()) + " (the same up to frame " +
           std::to_string(std::min(want.size(), got.size())) + ")";
  return "";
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
