#include "platform/base/Random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using fl::Random;

// Values worked out outside this code from the generator's published recurrence, so a change of
// mapping (or a switch to a library distribution, which differs between libraries) shows here.
TEST(Random, SequenceForASeedIsFixed) {
  Random::Seed(12345);
  std::vector<int32_t> ints, small;
  for (int i = 0; i < 8; ++i) ints.push_back(Random::Range(0, 100));
  for (int i = 0; i < 8; ++i) small.push_back(Random::Range(-3, 3));
  std::vector<uint32_t> values;
  for (int i = 0; i < 4; ++i) values.push_back(std::bit_cast<uint32_t>(Random::Value()));
  std::vector<int32_t> wide;
  for (int i = 0; i < 4; ++i) wide.push_back(Random::Range(INT32_MIN, INT32_MAX));

  EXPECT_EQ(ints, (std::vector<int32_t>{92, 89, 31, 13, 18, 3, 20, 82}));
  EXPECT_EQ(small, (std::vector<int32_t>{0, 0, 0, 2, 2, -1, 0, 2}));
  EXPECT_EQ(values, (std::vector<uint32_t>{0x3f3fb859, 0x3ebf7299, 0x3f27505b, 0x3e1eb155}));
  EXPECT_EQ(wide, (std::vector<int32_t>{1063926991, 1685103473, 1981297352, -2032422646}));
}

TEST(Random, SameSeedSameSequenceAcrossEveryKindOfDraw) {
  auto draw = [] {
    std::vector<uint32_t> out;
    for (int i = 0; i < 1000; ++i) {
      out.push_back(static_cast<uint32_t>(Random::Range(0, 7 + i)));
      out.push_back(std::bit_cast<uint32_t>(Random::Range(-1.0f, 1.0f)));
      out.push_back(std::bit_cast<uint32_t>(Random::Value()));
    }
    return out;
  };
  Random::Seed(99);
  auto first = draw();
  Random::Seed(98);
  auto other = draw();
  Random::Seed(99);
  EXPECT_EQ(draw(), first);
  EXPECT_NE(other, first);
}

TEST(Random, SmallIntegerRangesHitEveryValueAndNeverTheEnd) {
  struct Case {
    int32_t min, max;
  };
  const std::vector<Case> cases = {{0, 1},
                                   {0, 2},
                                   {0, 3},
                                   {-3, 3},
                                   {1, 79},
                                   {-1, 0},
                                   {INT32_MAX - 4, INT32_MAX},
                                   {INT32_MIN, INT32_MIN + 5}};
  Random::Seed(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    const int64_t span = int64_t{c.max} - c.min;
    std::vector<int> hits(static_cast<size_t>(span), 0);
    for (int i = 0; i < 2000 * span; ++i) {
      int32_t v = Random::Range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      ++hits[static_cast<size_t>(int64_t{v} - c.min)];
    }
    for (int h : hits) EXPECT_GT(h, 0);
  }
}

// With a span of 3 * 2^30 a plain "draw % span" would put half the results in the lowest third.
TEST(Random, WideSpansAreNotBiasedTowardTheLowEnd) {
  Random::Seed(3);
  const int32_t min = INT32_MIN;
  const int32_t max = static_cast<int32_t>(int64_t{INT32_MIN} + 3 * (int64_t{1} << 30));
  const int draws = 300000;
  int low = 0;
  for (int i = 0; i < draws; ++i) {
    if (Random::Range(min, max) < static_cast<int32_t>(int64_t{min} + (int64_t{1} << 30))) ++low;
  }
  EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3.0, 0.01);
}

TEST(Random, FloatsStayWithinBothEnds) {
  struct Case {
    float min, max;
  };
  const std::vector<Case> cases = {{0.0f, 1.0f},       {0.1f, 0.3f},     {-5.0f, 5.0f},
                                   {2.0f, -2.0f},      {1e-30f, 2e-30f}, {-3.4e38f, 3.4e38f},
                                   {100.0f, 100.0001f}};
  Random::Seed(11);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    const float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
    float seenLo = hi, seenHi = lo;
    for (int i = 0; i < 20000; ++i) {
      float v = Random::Range(c.min, c.max);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    // Spread over the range, not stuck at one end.
    EXPECT_LE(seenLo, lo + (hi - lo) * 0.01f);
    EXPECT_GE(seenHi, hi - (hi - lo) * 0.01f);
  }
  for (int i = 0; i < 20000; ++i) {
    float v = Random::Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST(Random, DegenerateRanges) {
  Random::Seed(1);
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 4), 5);
  EXPECT_EQ(Random::Range(INT32_MAX, INT32_MIN), INT32_MAX);
  EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
  EXPECT_EQ(Random::Range(-0.0f, -0.0f), -0.0f);
}

}  // namespace
