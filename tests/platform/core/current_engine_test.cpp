// Several engines alive at once (a test's second world, a tool's scratch engine), ended in any
// order: the current engine and the game's wall clock always belong to the newest one still
// alive, and nothing points at an engine that has gone.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/dates/DateTime.h"

namespace {

TEST(CurrentEngine, IsTheNewestStillAliveWhateverOrderEnginesEndIn) {
  // Engine 0 and 2 bring their own clocks; engine 1 runs on whatever clock there is.
  const std::array<int64_t, 3> clocks = {1000, 0, 3000};
  const std::array<std::array<int, 3>, 4> orders = {{{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}}};
  for (const auto& order : orders) {
    const std::string label =
        "ending " + std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
    ASSERT_EQ(fl::CurrentEngineOrNull(), nullptr);
    std::array<std::unique_ptr<fl::Engine>, 3> engines;
    for (size_t i = 0; i < engines.size(); ++i) {
      fl::EngineOptions options;
      if (int64_t ticks = clocks[i]) options.clock = [ticks] { return ticks; };
      engines[i] = std::make_unique<fl::Engine>(std::move(options));
    }
    for (int gone : order) {
      engines[gone].reset();
      fl::Engine* newest = nullptr;
      int64_t clock = 0;
      for (size_t i = 0; i < engines.size(); ++i) {
        if (!engines[i]) continue;
        newest = engines[i].get();
        if (clocks[i]) clock = clocks[i];
      }
      EXPECT_EQ(fl::CurrentEngineOrNull(), newest) << label << ", after " << gone;
      if (clock)
        EXPECT_EQ(fl::DateTime::UtcNow().Ticks(), clock) << label << ", after " << gone;
      else
        EXPECT_GT(fl::DateTime::UtcNow().Ticks(), 3000) << label << ": the machine's clock again";
    }
  }
}

}  // namespace
