#include "platform/base/Random.h"

#include <algorithm>

namespace fl {

uint32_t MixBits(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

Random Random::For(uint32_t seed, std::string_view user) {
  uint32_t h = 2166136261u;  // FNV-1a over the user's name
  for (char c : user) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return Random(MixBits(seed * 0x9e3779b1u ^ MixBits(h)));
}

// A permuted congruential generator (PCG-XSH-RR, 64-bit state, 32-bit output): small enough
// for every user to own one, and its sequence is fixed by its published recurrence.
void Random::Seed(uint32_t seed) {
  state_ = 0;
  Next();
  state_ += 0x853c49e6748fea9bull ^ (static_cast<uint64_t>(seed) * 0x9e3779b97f4a7c15ull);
  Next();
}

uint32_t Random::Next() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ull + 1442695040888963407ull;
  auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const uint32_t span = static_cast<uint32_t>(int64_t{maxExclusive} - minInclusive);
  // Multiply-and-shift maps a draw onto [0, span); draws whose low half falls below
  // 2^32 mod span are the surplus that would favour some results, so they are drawn again.
  const uint32_t threshold = (0u - span) % span;
  uint64_t m;
  do {
    m = uint64_t{Next()} * span;
  } while (static_cast<uint32_t>(m) < threshold);
  return static_cast<int32_t>(int64_t{minInclusive} + static_cast<int64_t>(m >> 32));
}

float Random::Value() {
  // 24 bits fill a float's mantissa exactly, and the division is exact at both ends.
  return static_cast<float>(Next() >> 8) / 16777215.0f;
}

float Random::Fraction() {
  return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f);
}

float Random::Range(float min, float max) {
  const float t = Value();  // drawn even for an empty range, so the stream does not shift
  if (min == max) return min;
  if (t == 0.0f) return min;
  if (t == 1.0f) return max;
  // In double so the difference of two floats is exact; rounding back may step just past an end.
  const double v = double{min} + (double{max} - double{min}) * double{t};
  return std::clamp(static_cast<float>(v), std::min(min, max), std::max(min, max));
}

}  // namespace fl
