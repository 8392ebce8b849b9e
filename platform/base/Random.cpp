#include "platform/base/Random.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace fl {
namespace {

// std::mt19937's output sequence is fixed by the language standard for a given seed; the
// library's distributions are not, which is why none is used here.
std::mt19937& Engine() {
  static std::mt19937 engine([] {
    try {
      return std::random_device{}();
    } catch (...) {  // no entropy device: the clock is good enough for a game
      return static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
  }());
  return engine;
}

}  // namespace

void Random::Seed(uint32_t seed) {
  Engine().seed(seed);
}

uint32_t Random::Next() {
  return static_cast<uint32_t>(Engine()());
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
