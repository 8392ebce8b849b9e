#pragma once
// The synthesizer's arithmetic, shared by its parts: deterministic replacements for libm and
// the seeded generators. Internal to the synthesizer (see Synth.h).

#include <cmath>
#include <cstdint>
#include <cstring>

namespace fl::synth {

// ---------------------------------------------------------------------------------------------
// Deterministic arithmetic. Only +, -, *, /, sqrt, floor, ldexp and frexp are used from here on:
// IEEE 754 pins their results down, whereas libm's sin/exp/pow may differ in the last bit
// between C libraries (glibc on the desktop, bionic on Android), and one differing bit in a
// filter coefficient changes every later sample.

constexpr double kPi = 3.14159265358979323846;
constexpr double kLog2E = 1.44269504088896340736;
constexpr double kLog2Of10 = 3.32192809488736234787;
// 1/((2k)(2k+1)) and 1/((2k-1)(2k)) for k = 1..10: the ratios of successive sine and cosine
// Taylor terms.
constexpr double kSinSteps[10] = {1.0 / 6,   1.0 / 20,  1.0 / 42,  1.0 / 72,  1.0 / 110,
                                  1.0 / 156, 1.0 / 210, 1.0 / 272, 1.0 / 342, 1.0 / 420};
constexpr double kCosSteps[10] = {1.0 / 2,   1.0 / 12,  1.0 / 30,  1.0 / 56,  1.0 / 90,
                                  1.0 / 132, 1.0 / 182, 1.0 / 240, 1.0 / 306, 1.0 / 380};

// floor for |x| < 2^31 without a library call (SSE2 has no rounding instruction, so
// std::floor becomes a call into libm on baseline x86-64).
inline float Floor(float x) {
  const float t = static_cast<float>(static_cast<int>(x));  // rounds toward zero
  return t > x ? t - 1.0f : t;
}

// 2^x in float, relative error about 1e-7 (Taylor series of e^y around the nearest integer).
inline float Exp2(float x) {
  if (x < -125.0f) return 0.0f;
  if (x > 125.0f) x = 125.0f;
  const float n = Floor(x + 0.5f);
  const float y = (x - n) * 0.693147180559945f;
  const float p =
      1.0f +
      y * (1.0f + y * (0.5f + y * (1.0f / 6.0f + y * (1.0f / 24.0f +
                                                      y * (1.0f / 120.0f + y * (1.0f / 720.0f))))));
  // Scale by 2^n by building the power of two directly: exact, and no libm call per sample.
  const uint32_t bits = static_cast<uint32_t>(static_cast<int>(n) + 127) << 23;
  float scale = 0.0f;
  std::memcpy(&scale, &bits, sizeof scale);
  return p * scale;
}

inline double Exp2d(double x) {
  if (x < -1000.0) return 0.0;
  if (x > 1000.0) x = 1000.0;
  const double n = std::floor(x + 0.5);
  const double y = (x - n) * 0.69314718055994530942;
  double p = 1.0 / 479001600.0;  // 1/12!
  double fact = 479001600.0;
  for (int k = 12; k >= 1; --k) {
    fact /= k;
    p = p * y + 1.0 / fact;
  }
  return std::ldexp(p, static_cast<int>(n));
}

inline double Log2d(double x) {
  if (x <= 0.0) return -1000.0;
  int e = 0;
  double m = std::frexp(x, &e);
  if (m < 0.70710678118654752) {
    m *= 2.0;
    e -= 1;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  const double ln =
      2.0 * s *
      (1.0 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 * (1.0 / 9 + s2 * (1.0 / 11))))));
  return e + ln * kLog2E;
}

inline double DbToGain(double db) {
  return Exp2d(db / 20.0 * kLog2Of10);
}

// sin(2*pi*p) for p in [0, 1). Branch-free folding so loops over blocks of phases vectorise;
// vector lanes give the same bits as scalar code.
inline float SinUnit(float p) {
  const float x = p - 0.5f;  // sin(2 pi p) = -sin(2 pi x), x in [-0.5, 0.5)
  // |x| folded onto [0, 0.25] (sin(pi - a) = sin a), the sign restored at the end.
  const float a = 0.25f - std::fabs(std::fabs(x) - 0.25f);
  const float y = a * 6.28318530717958f;
  const float y2 = y * y;
  const float s =
      y *
      (1.0f +
       y2 * (-1.0f / 6.0f +
             y2 * (1.0f / 120.0f +
                   y2 * (-1.0f / 5040.0f + y2 * (1.0f / 362880.0f + y2 * (-1.0f / 39916800.0f))))));
  return std::copysign(s, -x);
}

// sin(2*pi*p) for any p; the argument is in turns so oscillator phases need no multiply.
inline float SinTurns(float p) {
  return SinUnit(p - Floor(p));
}

// tan(pi*x) for x in [0, 0.5): filter warping, needed once per control block of a moving
// filter. Horner forms of the sine and cosine series, one division at the end.
inline double TanPi(double x) {
  const double y = kPi * x;
  const double y2 = y * y;
  double sn = 1.0;
  double cs = 1.0;
  for (int k = 10; k >= 1; --k) {
    sn = 1.0 - sn * y2 * kSinSteps[k - 1];
    cs = 1.0 - cs * y2 * kCosSteps[k - 1];
  }
  return y * sn / cs;
}

// Smooth saturation: tanh-like, exactly +-1 from |x| = 3 with a level slope there. The clamp
// is plain arithmetic so saturating loops vectorise.
//
// Relu is max(0, v) without a comparison: GCC (trapping maths by default) will not vectorise
// a loop with float comparisons or selects in it.
inline float Relu(float v) {
  return (v + std::fabs(v)) * 0.5f;
}

inline float SoftClip(float x) {
  const float c = -3.0f + Relu(3.0f - Relu(3.0f - x) + 3.0f);  // clamp to [-3, 3]
  const float c2 = c * c;
  return c * (27.0f + c2) / (27.0f + 9.0f * c2);
}

inline uint64_t SplitMix(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

inline uint64_t Hash(uint64_t a, uint64_t b) {
  uint64_t s = a * 0xD1B54A32D192ED03ULL + b;
  SplitMix(s);
  return SplitMix(s);
}

inline float HashBipolar(uint64_t seed, int64_t k) {
  const uint32_t bits = static_cast<uint32_t>(Hash(seed, static_cast<uint64_t>(k)) >> 32);
  return static_cast<float>(static_cast<int32_t>(bits)) * (1.0f / 2147483648.0f);
}

// PCG32: small, fast, and the same stream on every platform (unlike std:: distributions).
class Rng {
 public:
  explicit Rng(uint64_t seed) {
    uint64_t s = seed;
    state_ = SplitMix(s);
    inc_ = SplitMix(s) | 1u;
  }
  uint32_t Next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const uint32_t xs = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const uint32_t rot = static_cast<uint32_t>(old >> 59);
    return (xs >> rot) | (xs << ((32u - rot) & 31u));
  }
  float Uniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }  // [0,1)
  float Bipolar() {                                                                   // [-1, 1)
    return static_cast<float>(static_cast<int32_t>(Next())) * (1.0f / 2147483648.0f);
  }

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 1;
};

}  // namespace fl::synth
