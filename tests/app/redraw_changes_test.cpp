// A window drawn on the CPU redraws only what changed since the frame it shows: every
// frame drawn that way must be, to the bit, the frame drawn whole, on the screens a player
// leaves open (an emblem turning, stars twinkling, a clock's seconds, a panel sliding in) and
// through a turn (flashes, light pooled on the ground, smoke, thousands of sparks), and a
// screen where little moves must draw little of itself.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "platform/device/Renderer.h"
#include "platform/device/Screenshot.h"
#include "platform/render/Image.h"
#include "state/GameState.h"
#include "tests/support/GameWorld.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;

struct Tally {
  int frames = 0;
  int inParts = 0;    // drawn in parts
  int unchanged = 0;  // not drawn at all
  int differing = 0;
  int64_t firstDiffering = -1;
  int64_t pixels = 0;  // drawn over the frames drawn in parts
};

// One frame drawn as the window draws it, then whole, and the two compared.
void DrawAndCompare(fl::Engine& engine, fl::Screenshot& shot, Tally& t) {
  fl::Renderer& renderer = shot.GetRenderer();
  const bool drew = shot.RenderChanges(engine);
  ++t.frames;
  if (!drew) {
    ++t.unchanged;
  } else if (!renderer.Redrawn().empty()) {
    ++t.inParts;
    t.pixels += renderer.Stats().pixelsDrawn;
  }
  const fl::Pixels inParts = shot.Picture();
  shot.Render(engine);
  // A picture made in between (the first frame's, a size made exact) is drawn otherwise:
  // the two frames are not the same frame.
  if (!renderer.Stats().rasterized && shot.Picture().rgba != inParts.rgba) {
    ++t.differing;
    if (t.firstDiffering < 0) t.firstDiffering = engine.GetTime().frameCount;
  }
  shot.Prepare(engine);
}

class RedrawChanges : public fltest::GameWorld {
 protected:
  void SetUp() override {
    MakeEngine();
    GameState::WriteFirstRunDefaults(Prefs());
  }
  fl::Screenshot shot{kWidth, kHeight};
};

struct RestingScreen {
  const char* name;
  const char* scene;
  std::vector<const char*> taps;
};

class RestingScreens : public RedrawChanges, public ::testing::WithParamInterface<RestingScreen> {};

TEST_P(RestingScreens, DrawLittleAndExactlyWhatAWholeFrameDraws) {
  const RestingScreen& screen = GetParam();
  Session(*engine).StoreController.selectedItem = 1;
  ASSERT_TRUE(engine->LoadSceneNow(screen.scene));
  Tally t;
  afterFrame = [&] { DrawAndCompare(*engine, shot, t); };
  Frames(30);
  for (const char* name : screen.taps) ASSERT_TRUE(Tap(name));
  Frames(150);
  EXPECT_EQ(t.differing, 0) << "first at frame " << t.firstDiffering;
  // After the first frames most are drawn in parts or not at all, and in parts they draw
  // a small share of the screen.
  EXPECT_GT(t.inParts + t.unchanged, t.frames * 3 / 4);
  if (t.inParts) EXPECT_LT(t.pixels / t.inParts, kWidth * kHeight * 2 / 5);
}

INSTANTIATE_TEST_SUITE_P(Screens, RestingScreens,
                         ::testing::Values(RestingScreen{"Home", scenes::kHome, {}},
                                           RestingScreen{"Shop", scenes::kHome, {"ShopButton"}},
                                           RestingScreen{
                                               "Settings", scenes::kHome, {"SettingsButton"}},
                                           RestingScreen{"Selection", scenes::kSelection, {}},
                                           RestingScreen{"PlayArea", scenes::kPlayArea, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A battery (flashes over the sky, smoke, light on the ground) and the premium cracker
// (the most sparks at once): frames drawn in parts or whole, all of them right.
class Turns : public RedrawChanges, public ::testing::WithParamInterface<int> {};

TEST_P(Turns, EveryFrameDrawnInPartsIsTheWholeFrame) {
  Tally t;
  AutoplayResult result = Autoplay(*engine, GetParam(), 4000, 1.0f / 60.0f,
                                   [&](int64_t) { DrawAndCompare(*engine, shot, t); });
  ASSERT_TRUE(result.finished);
  EXPECT_GT(t.inParts, 0);
  EXPECT_EQ(t.differing, 0) << "first at frame " << t.firstDiffering;
}

INSTANTIATE_TEST_SUITE_P(Crackers, Turns, ::testing::Values(45, 62));

}  // namespace
