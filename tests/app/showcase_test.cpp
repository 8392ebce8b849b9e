// The demo scene "Showcase", rendered offscreen after a fixed number of frames and compared
// with stored pictures. FL_UPDATE_REFERENCES=1 writes new references instead (look at them
// before committing); FL_SCREENSHOT_DIR keeps this run's pictures for a look.

#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/core/Engine.h"
#include "platform/device/Png.h"
#include "platform/device/Screenshot.h"
#include "platform/null/HeadlessDriver.h"
#include "state/SceneNames.h"
#include "tests/support/TestWorld.h"

namespace {

struct Difference {
  double meanAbs = 0;     // mean of |a - b| over every channel, 0..255
  double largeShare = 0;  // share of pixels with a channel off by more than 48
};

Difference Compare(const fl::Pixels& a, const fl::Pixels& b) {
  Difference d;
  long long sum = 0, large = 0;
  for (int y = 0; y < a.height; ++y) {
    const uint8_t* ra = a.Row(y);
    const uint8_t* rb = b.Row(y);
    for (int x = 0; x < a.width; ++x) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        int diff = std::abs(ra[x * 4 + c] - rb[x * 4 + c]);
        sum += diff;
        worst = std::max(worst, diff);
      }
      large += worst > 48;
    }
  }
  double pixels = static_cast<double>(a.width) * a.height;
  d.meanAbs = static_cast<double>(sum) / (pixels * 3);
  d.largeShare = static_cast<double>(large) / pixels;
  return d;
}

class Showcase : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(Showcase, MatchesItsReferencePicture) {
  auto [width, height] = GetParam();
  fl::EngineOptions options = fl::PlatformOptions();
  options.assetRoot = FL_SOURCE_ASSET_DIR;
  fl::Engine engine(options);
  ASSERT_TRUE(engine.LoadSceneNow(scenes::kShowcase));
  fl::HeadlessDriver(engine, 1.0f / 60.0f).Run(24);
  fl::Screenshot shot(width, height);
  ASSERT_TRUE(shot.Ok()) << shot.Error();
  shot.Render(engine);

  std::string name = "showcase_" + std::to_string(width) + "x" + std::to_string(height) + ".png";
  std::string reference = std::string(FL_SOURCE_ASSET_DIR) + "/../tests/data/" + name;
  std::string error;
  if (const char* dir = std::getenv("FL_SCREENSHOT_DIR"))
    shot.SavePng(std::string(dir) + "/" + name, error);
  if (std::getenv("FL_UPDATE_REFERENCES")) {
    ASSERT_TRUE(shot.SavePng(reference, error)) << error;
    GTEST_SKIP() << "wrote " << reference;
  }
  fl::Pixels stored = fl::LoadPng(reference, error);
  ASSERT_FALSE(stored.Empty()) << "no reference picture " << reference
                               << " (run with FL_UPDATE_REFERENCES=1): " << error;
  ASSERT_EQ(stored.width, width);
  ASSERT_EQ(stored.height, height);
  Difference d = Compare(shot.Picture(), stored);
  // Small differences are allowed (a library update can move an edge by a pixel); a
  // missing picture, a wrong colour or a broken layout is far beyond these.
  EXPECT_LT(d.meanAbs, 3.0) << name;
  EXPECT_LT(d.largeShare, 0.02) << name;

  // The rupee label: its yellow bold sign must be on screen.
  int yellow = 0;
  for (int y = 0; y < height / 4; ++y)
    for (int x = 0; x < width; ++x) {
      fl::Rgba p = shot.At(x, y);
      yellow += p.r > 220 && p.g > 210 && p.b < 80;
    }
  EXPECT_GT(yellow, width * height / 4000) << "the yellow rupee sign is missing";
}

INSTANTIATE_TEST_SUITE_P(Sizes, Showcase,
                         ::testing::Values(std::make_pair(540, 960), std::make_pair(1080, 1920)),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

}  // namespace
