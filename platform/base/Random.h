#pragma once
// The game's random numbers: a seeded stream that gives the same sequence for the same seed
// on every compiler and standard library (the generator and the mapping from its output to
// numbers are written out here, none is taken from the library), so a seed plus recorded
// input replays a run.
//
// There is no shared stream. Everything that draws (a frame system, a component, a particle
// effect) has a stream of its own, derived from the engine's seed and the user's name
// (Engine::RandomStream, Component::Rng), so a draw added in one place never shifts the
// numbers anywhere else.

#include <cstdint>
#include <string_view>

namespace fl {

// Scrambles 32 bits so that neighbouring inputs give unrelated outputs (a fixed integer
// hash): for numbers that must follow from an index alone, with no stream to draw from.
uint32_t MixBits(uint32_t x);

class Random {
 public:
  explicit Random(uint32_t seed = 0) { Seed(seed); }
  // The stream of `user` under `seed`: the same pair always gives the same numbers, and
  // different users' streams have nothing to do with each other.
  static Random For(uint32_t seed, std::string_view user);

  void Seed(uint32_t seed);

  // An integer in [minInclusive, maxExclusive), every value equally likely; minInclusive when
  // maxExclusive <= minInclusive. Uses one draw or more (rejection keeps it unbiased).
  int32_t Range(int32_t minInclusive, int32_t maxExclusive);
  // A float between min and max, both ends included; min == max gives min, and min > max is
  // allowed (a value between the two). Finite arguments only. One draw.
  float Range(float min, float max);
  // A float in [0, 1], both ends included: one of the 2^24 evenly spaced values k / (2^24 - 1).
  float Value();
  // A float in [0, 1): one of the 2^24 values k / 2^24. One draw.
  float Fraction();
  // The generator's next 32 bits.
  uint32_t Next();

 private:
  uint64_t state_ = 0;
};

}  // namespace fl
