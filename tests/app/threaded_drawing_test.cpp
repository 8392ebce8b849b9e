// A frame drawn on the CPU is shared among threads as bands of rows, placed anew each frame
// where the last frame cost most: whatever the bands, the picture must be the one a single
// thread draws, to the bit, through a whole turn (sky flashes, light pooled on the ground,
// piles of smoke and thousands of sparks across the bands' edges).

#include <cstdint>

#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "platform/device/Renderer.h"
#include "platform/device/Screenshot.h"
#include "tests/support/GameWorld.h"

namespace {

class ThreadedDrawing : public fltest::GameWorld, public ::testing::WithParamInterface<int> {};

TEST_P(ThreadedDrawing, DrawsWhatOneThreadDrawsThroughAWholeTurn) {
  MakeEngine();
  fl::Screenshot shot(270, 480);
  ASSERT_TRUE(shot.Ok()) << shot.Error();
  fl::Renderer& renderer = shot.GetRenderer();
  int compared = 0, differing = 0;
  int64_t firstDiffering = -1;
  AutoplayResult result = Autoplay(*engine, GetParam(), 4000, 1.0f / 60.0f, [&](int64_t frame) {
    if (frame % 6 == 0) {
      // The same frame with the same pictures, on one thread and in bands: the second of two
      // banded renderings places its bands where the first one's cost was.
      renderer.SetDrawingThreads(1);
      shot.Render(*engine);
      const fl::Pixels alone = shot.Picture();
      renderer.SetDrawingThreads(4);
      shot.Render(*engine);
      shot.Render(*engine);
      ++compared;
      if (shot.Picture().rgba != alone.rgba) {
        ++differing;
        if (firstDiffering < 0) firstDiffering = frame;
      }
    } else {
      shot.Render(*engine);
    }
    shot.Prepare(*engine);
  });
  ASSERT_TRUE(result.finished);
  EXPECT_GT(compared, 40);
  EXPECT_EQ(differing, 0) << "first at frame " << firstDiffering;
}

// A battery (flashes over the sky, smoke, light on the ground) and the premium cracker
// (the most sparks at once).
INSTANTIATE_TEST_SUITE_P(Turns, ThreadedDrawing, ::testing::Values(45, 62));

}  // namespace
