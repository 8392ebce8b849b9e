#pragma once
// The game's uniform random numbers: one process-wide stream, the same sequence for the same
// seed on every compiler and standard library (the mapping from raw generator output to numbers
// is done here, not by the library's distributions), so a seed plus recorded input replays a run.
//
// Seeded from the system's entropy source at start-up; call Seed() for a repeatable stream.
// Main thread only.

#include <cstdint>

namespace fl {

class Random {
 public:
  static void Seed(uint32_t seed);

  // An integer in [minInclusive, maxExclusive), every value equally likely; minInclusive when
  // maxExclusive <= minInclusive. Uses one draw or more (rejection keeps it unbiased).
  static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
  // A float between min and max, both ends included; min == max gives min, and min > max is
  // allowed (a value between the two). Finite arguments only. One draw.
  static float Range(float min, float max);
  // A float in [0, 1], both ends included: one of the 2^24 evenly spaced values k / (2^24 - 1).
  static float Value();

 private:
  static uint32_t Next();
};

}  // namespace fl
