/*
 * Pins down the generator's exact output for a seed, then the limits and spread of its draws.
 * Integer ranges exclude their upper end, float ranges and Value may reach it, and Fraction stays
 * below one. One Random carries its state from draw to draw, so results depend on the seed and on
 * the order of calls. Random::For derives separate streams from a seed and a name.
 */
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
  // All four groups draw from this one generator in turn, so adding, removing or moving a draw
  // changes every expected value after it.
  Random random(12345);
  std::vector<int32_t> ints, small;
  for (int i = 0; i < 8; ++i) ints.push_back(random.Range(0, 100));
  for (int i = 0; i < 8; ++i) small.push_back(random.Range(-3, 3));
  std::vector<uint32_t> values;
  // Comparing bits demands the exact float, not a near one: 0x3f56abf6 is about 0.8386.
  for (int i = 0; i < 4; ++i) values.push_back(std::bit_cast<uint32_t>(random.Value()));
  std::vector<int32_t> wide;
  for (int i = 0; i < 4; ++i) wide.push_back(random.Range(INT32_MIN, INT32_MAX));

  EXPECT_EQ(ints, (std::vector<int32_t>{47, 55, 7, 18, 47, 7, 3, 11}));
  EXPECT_EQ(small, (std::vector<int32_t>{-2, -1, -3, -2, 0, 1, -2, 1}));
  EXPECT_EQ(values, (std::vector<uint32_t>{0x3f56abf6, 0x3f466a49, 0x3ec49aef, 0x3ea01cb1}));
  EXPECT_EQ(wide, (std::vector<int32_t>{1134996333, 1109435503, 1438740505, 1174467346}));
}

TEST(Random, SameSeedSameSequenceAcrossEveryKindOfDraw) {
  // Takes the generator by value, so drawing doesn't advance the caller's copy.
  auto draw = [](Random random) {
    std::vector<uint32_t> out;
    for (int i = 0; i < 1000; ++i) {
      out.push_back(static_cast<uint32_t>(random.Range(0, 7 + i)));
      out.push_back(std::bit_cast<uint32_t>(random.Range(-1.0f, 1.0f)));
      out.push_back(std::bit_cast<uint32_t>(random.Value()));
      out.push_back(std::bit_cast<uint32_t>(random.Fraction()));
    }
    return out;
  };
  auto first = draw(Random(99));
  EXPECT_EQ(draw(Random(99)), first);
  EXPECT_NE(draw(Random(98)), first);
  // Seed must discard the old state entirely: starting from 5 leaves no trace in the sequence for
  // 99.
  Random reseeded(5);
  reseeded.Seed(99);
  EXPECT_EQ(draw(reseeded), first);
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
  Random random(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    // The number of possible results, since max is excluded: -3 to 3 gives 6, with -3 counted at
    // index 0 and 2 at index 5.
    const int64_t span = int64_t{c.max} - c.min;
    std::vector<int> hits(static_cast<size_t>(span), 0);
    // About 2000 draws per value, so a count of zero means a value is out of reach, not bad luck.
    for (int i = 0; i < 2000 * span; ++i) {
      int32_t v = random.Range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      ++hits[static_cast<size_t>(int64_t{v} - c.min)];
    }
    for (int h : hits) EXPECT_GT(h, 0);
  }
}

// With a span of 3 * 2^30 a plain "draw % span" would put half the results in the lowest third.
TEST(Random, WideSpansAreNotBiasedTowardTheLowEnd) {
  Random random(3);
  const int32_t min = INT32_MIN;
  // Worked out in 64 bits because 3 * 2^30 doesn't fit in int32_t; the result, 2^30, does. The
  // lowest third then ends at -2^30.
  const int32_t max = static_cast<int32_t>(int64_t{INT32_MIN} + 3 * (int64_t{1} << 30));
  const int draws = 300000;
  int low = 0;
  for (int i = 0; i < draws; ++i) {
    if (random.Range(min, max) < static_cast<int32_t>(int64_t{min} + (int64_t{1} << 30))) ++low;
  }
  // Chance alone moves the share by about 0.0009 over 300000 draws, so 0.01 leaves ample room,
  // while the biased share of one half fails clearly.
  EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3.0, 0.01);
}

TEST(Random, FloatsStayWithinBothEnds) {
  struct Case {
    float min, max;
  };
  // Includes reversed ends, tiny values, a width larger than the largest float, and two ends only
  // a few floats apart.
  const std::vector<Case> cases = {{0.0f, 1.0f},       {0.1f, 0.3f},     {-5.0f, 5.0f},
                                   {2.0f, -2.0f},      {1e-30f, 2e-30f}, {-3.4e38f, 3.4e38f},
                                   {100.0f, 100.0001f}};
  Random random(11);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    const float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
    float seenLo = hi, seenHi = lo;
    for (int i = 0; i < 20000; ++i) {
      float v = random.Range(c.min, c.max);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    // Spread over the range, not stuck at one end.
    EXPECT_LE(seenLo, lo + (hi - lo) * 0.01f);
    // For 0 to 1 some draw must reach 0.99. Near 100 neighbouring floats are about 0.0000076
    // apart, so in the last row the margin rounds away and the end itself must come up.
    EXPECT_GE(seenHi, hi - (hi - lo) * 0.01f);
  }
  for (int i = 0; i < 20000; ++i) {
    float v = random.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

// Every user has a stream of its own: the same user under the same seed always draws the
// same numbers, whatever any other user draws meanwhile.
TEST(Random, EachUserOfASeedHasAStreamOfItsOwn) {
  auto first = [](Random random) {
    std::vector<uint32_t> out;
    for (int i = 0; i < 16; ++i) out.push_back(random.Next());
    return out;
  };
  // Each call to For builds a fresh generator, so equal output below means the stream follows from
  // seed and name alone.
  const auto sound = first(Random::For(1, "SoundManager"));
  EXPECT_EQ(first(Random::For(1, "SoundManager")), sound);
  EXPECT_NE(first(Random::For(2, "SoundManager")), sound);
  EXPECT_NE(first(Random::For(1, "Loader")), sound);
  EXPECT_NE(first(Random::For(1, "SoundManagers")), sound);
  // Streams of neighbouring names or seeds do not start alike either.
  EXPECT_NE(Random::For(1, "a").Next(), Random::For(1, "b").Next());
  EXPECT_NE(Random::For(1, "a").Next(), Random::For(2, "a").Next());
}

TEST(Random, FractionsStayBelowOne) {
  Random random(4);
  for (int i = 0; i < 20000; ++i) {
    float v = random.Fraction();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
}

TEST(Random, DegenerateRanges) {
  Random random(1);
  EXPECT_EQ(random.Range(5, 5), 5);
  // An integer range with no values in it, equal or reversed, returns min. Reversed float ends
  // instead span the values between them, as the 2 to -2 row above requires.
  EXPECT_EQ(random.Range(5, 4), 5);
  EXPECT_EQ(random.Range(INT32_MAX, INT32_MIN), INT32_MAX);
  EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
  EXPECT_EQ(random.Range(-0.0f, -0.0f), -0.0f);
}

}  // namespace
