// What tells two crackers apart (tools/CatalogueCheck.h), on small pictures and sounds
// made for the purpose, and the catalogue_check tool run as a real process on a catalogue
// with a copied cracker.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/menus/EditedAssets.h"
#include "tests/support/GameProcess.h"
#include "tools/CatalogueCheck.h"

namespace {

using namespace catalogue_check;

// A night sky with, optionally, a square of light `size` wide at (x, y).
fl::Pixels Sky(int x = -1, int y = -1, int size = 0, fl::Rgba light = {255, 220, 150, 255}) {
  fl::Pixels p(540, 960);
  for (int py = 0; py < p.height; ++py)
    for (int px = 0; px < p.width; ++px) {
      bool lit = x >= 0 && px >= x && px < x + size && py >= y && py < y + size;
      p.Set(px, py, lit ? light : fl::Rgba{30, 20, static_cast<uint8_t>(60 + py / 20), 255});
    }
  return p;
}

TEST(PictureDifference, CountsWhatTheShowsShowAndNotTheBackdrop) {
  const Thumb burst = MakeThumb(Sky(100, 200, 200));
  const Thumb backdrop = Backdrop({MakeThumb(Sky()), MakeThumb(Sky()), burst});
  struct Case {
    const char* what;
    fl::Pixels other;
    double atLeast, atMost;
  };
  const Case cases[] = {
      {"the same burst", Sky(100, 200, 200), 0.0, 0.0},
      {"the same burst, a little dimmer", Sky(100, 200, 200, {235, 200, 130, 255}), 0.0, 0.0},
      {"the same burst, nudged by a cell", Sky(110, 200, 200), 0.0, 0.1},
      {"the burst in another colour", Sky(100, 200, 200, {120, 255, 140, 255}), 1.0, 1.0},
      {"a burst elsewhere", Sky(300, 600, 200), 1.0, 1.0},
      {"half the burst", Sky(100, 200, 100), 0.7, 0.8},
  };
  for (const Case& c : cases) {
    double d = PictureDifference(burst, MakeThumb(c.other), backdrop);
    EXPECT_GE(d, c.atLeast) << c.what;
    EXPECT_LE(d, c.atMost) << c.what;
  }
  // A small flame counts as much as a big one: two sparklers of other colours are apart.
  const Thumb flame = MakeThumb(Sky(260, 500, 20, {255, 200, 80, 255}));
  const Thumb blue = MakeThumb(Sky(260, 500, 20, {90, 140, 255, 255}));
  EXPECT_GT(PictureDifference(flame, blue, backdrop), kNearCopyPictures);
}

// One second of a clip: silence, then `tone` Hz at `gain` from `at` seconds for `length`.
fl::PcmClip Clip(float tone, float gain = 0.5f, float at = 0.2f, float length = 0.5f,
                 float seconds = 2.0f) {
  fl::PcmClip clip;
  clip.channels = 2;
  const int frames = static_cast<int>(seconds * clip.sampleRate);
  for (int f = 0; f < frames; ++f) {
    float t = static_cast<float>(f) / static_cast<float>(clip.sampleRate);
    float s = t >= at && t < at + length ? gain * std::sin(6.2831853f * tone * t) : 0.0f;
    clip.samples.push_back(s);
    clip.samples.push_back(s);
  }
  return clip;
}

TEST(SoundDifference, HearsLoudnessTimingAndBrightness) {
  const SoundPrint bang = MakeSoundPrint(Clip(200));
  struct Case {
    const char* what;
    fl::PcmClip other;
    double atLeast, atMost;
  };
  const Case cases[] = {
      {"the same sound", Clip(200), 0.0, 0.0},
      {"a sample's worth quieter", Clip(200, 0.49995f), 0.0, 0.05},
      {"half as loud", Clip(200, 0.25f), 1.2, 1.8},  // 6 dB over a quarter of the windows
      {"later", Clip(200, 0.5f, 1.0f), 10, 100},
      {"brighter", Clip(4000), 3, 100},
      {"longer, past the end", Clip(200, 0.5f, 0.2f, 0.5f, 3.0f), 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SoundPrint other = MakeSoundPrint(c.other);
    double d = SoundDifference(bang, other);
    EXPECT_GE(d, c.atLeast) << c.what;
    EXPECT_LE(d, c.atMost) << c.what;
    EXPECT_EQ(d == 0 && other.hash == bang.hash, std::string(c.what) == "the same sound") << c.what;
  }
}

TEST(Closer, ListsThePairsUnderTheThresholdClosestFirst) {
  const std::vector<double> at = {0.0, 0.3, 0.1, 5.0};
  auto d = [&](size_t i, size_t j) { return std::fabs(at[i] - at[j]); };
  std::vector<Pair> pairs = Closer({1, 2, 3, 4}, d, 0.25);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].a, 1);
  EXPECT_EQ(pairs[0].b, 3);
  EXPECT_EQ(pairs[1].a, 2);
  EXPECT_EQ(pairs[1].b, 3);
}

// A cracker copied under another number is caught twice, and the tool says so by name.
TEST(CatalogueCheckTool, NamesACopiedCrackerByItsPictureAndItsSound) {
  fltest::EditedAssets assets;
  assets.Write("resources/Crackers/4.json",
               fltest::EditedAssets::Real("resources/Crackers/1.json").dump());
  fltest::GameRun run =
      fltest::RunCommand("FUSELIGHT_ASSETS='" + assets.Root() + "' '" +
                         std::string(FL_TEST_BINARY_DIR) + "/catalogue_check' 1 4 2>&1");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("pictures of 1 and 4 are near-copies"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("turns of 1 and 4 give the same sound"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("2 crackers checked, 2 pairs too alike, 0 pairs to listen to"),
            std::string::npos)
      << run.output;
}

}  // namespace
