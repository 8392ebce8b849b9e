#include "platform/audio/Synth.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace fl {
namespace {

using nlohmann::json;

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

double Exp2d(double x) {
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

double Log2d(double x) {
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

double DbToGain(double db) {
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
double TanPi(double x) {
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

uint64_t SplitMix(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

uint64_t Hash(uint64_t a, uint64_t b) {
  uint64_t s = a * 0xD1B54A32D192ED03ULL + b;
  SplitMix(s);
  return SplitMix(s);
}

float HashBipolar(uint64_t seed, int64_t k) {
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

// ---------------------------------------------------------------------------------------------
// The parsed recipe.

// A parameter that may move over the life of a voice.
struct Sweep {
  std::vector<float> times;   // ascending; fractions of the voice when `relative`
  std::vector<float> values;  // log2 of the values when `exp`
  bool exp = false;
  bool relative = false;

  static Sweep Constant(float v) {
    Sweep s;
    s.times = {0.0f};
    s.values = {v};
    return s;
  }
  float At(float t, float voiceLength) const {
    if (values.size() == 1) return exp ? Exp2(values[0]) : values[0];
    const float x = relative ? (voiceLength > 0.0f ? t / voiceLength : 1.0f) : t;
    float r = 0.0f;
    if (x <= times.front()) {
      r = values.front();
    } else if (x >= times.back()) {
      r = values.back();
    } else {
      size_t i = 0;
      while (i + 2 < times.size() && x >= times[i + 1]) ++i;
      const float span = times[i + 1] - times[i];
      const float f = span > 0.0f ? (x - times[i]) / span : 1.0f;
      r = values[i] + (values[i + 1] - values[i]) * f;
    }
    return exp ? Exp2(r) : r;
  }
};

struct Lfo {
  float rate = 0.0f;
  float depth = 0.0f;
  bool random = false;
  bool Active() const { return rate > 0.0f && depth > 0.0f; }
  // -1..1; a random LFO is smoothed value noise keyed by the voice's own seed.
  float At(float t, uint64_t seed) const {
    const float x = rate * t;
    if (!random) return SinTurns(x);
    const float k = Floor(x);
    const float f = x - k;
    const int64_t ki = static_cast<int64_t>(k);
    const float a = HashBipolar(seed, ki);
    const float b = HashBipolar(seed, ki + 1);
    const float w = f * f * (3.0f - 2.0f * f);
    return a + (b - a) * w;
  }
};

struct Envelope {
  float attack = 0.005f;
  float hold = 0.0f;
  float decay = 0.0f;
  float sustain = 1.0f;
  float release = 0.01f;
  float curve = 0.0f;
  float attackCurve = 0.0f;

  float NaturalEnd() const { return attack + hold + decay; }
  // 2^-curve, the end value of the unnormalised fall; set once the curves are known.
  float curveEnd = 1.0f;
  float attackCurveEnd = 1.0f;
  void Prepare() {
    curveEnd = Exp2(-curve);
    attackCurveEnd = Exp2(-attackCurve);
  }
  static float Fall(float x, float c, float end) {
    if (c == 0.0f) return 1.0f - x;
    return (Exp2(-c * x) - end) / (1.0f - end);
  }
  float Held(float t) const {
    if (t < attack) return 1.0f - Fall(t / attack, attackCurve, attackCurveEnd);
    t -= attack;
    if (t < hold) return 1.0f;
    t -= hold;
    if (t < decay) return sustain + (1.0f - sustain) * Fall(t / decay, curve, curveEnd);
    return sustain;
  }
  float Level(float t, float gate) const {
    if (t < gate) return Held(t);
    if (release <= 0.0f) return 0.0f;
    const float x = (t - gate) / release;
    if (x >= 1.0f) return 0.0f;
    return Held(gate) * Fall(x, curve, curveEnd);
  }
  // When the voice falls silent for good, given its gate.
  float End(float gate) const {
    if (gate < NaturalEnd() || sustain > 0.0f) return gate + release;
    return NaturalEnd();
  }
};

enum class SourceType { Sine, Triangle, Saw, Square, Noise, Crackle, Fm };
enum class NoiseColor { White, Pink, Brown };

struct Partial {
  float ratio = 1.0f;
  float gain = 1.0f;   // linear
  float decay = 0.0f;  // extra fall of this partial to -60 dB in seconds; 0 = none
};

struct SourceSpec {
  SourceType type = SourceType::Sine;
  Sweep freq = Sweep::Constant(440.0f);
  float duty = 0.5f;
  float phase = 0.0f;
  int unison = 1;
  float detune = 0.0f;  // cents between the outermost unison voices
  std::vector<Partial> partials;
  Lfo vibrato;  // depth in semitones
  NoiseColor color = NoiseColor::White;
  Sweep density = Sweep::Constant(20.0f);
  float pop = 0.003f;
  float spread = 2.0f;
  float ratio = 1.0f;
  Sweep index = Sweep::Constant(1.0f);
};

enum class FilterType { Lowpass, Highpass, Bandpass, Notch, Formant };

struct Formant {
  Sweep freq;
  Sweep q;
  Sweep gain;  // linear
};

struct FilterSpec {
  FilterType type = FilterType::Lowpass;
  Sweep cutoff = Sweep::Constant(1000.0f);
  float q = 0.707f;
  int order = 2;
  Lfo lfo;  // depth in octaves
  std::vector<Formant> formants;
  Sweep shift = Sweep::Constant(1.0f);
};

struct DelaySpec {
  bool on = false;
  float time = 0.1f;
  float feedback = 0.3f;
  float wet = 0.5f;
  float damp = 6000.0f;
};

struct ReverbSpec {
  bool on = false;
  float decay = 1.0f;
  float size = 1.0f;
  float damp = 5000.0f;
  float wet = 0.3f;
  float predelay = 0.0f;
};

struct Trigger {
  float time = 0.0f;
  float ratio = 1.0f;
  float gain = 1.0f;
  float gate = -1.0f;  // < 0: the layer's own
};

struct Layer {
  SourceSpec source;
  Envelope envelope;
  std::vector<FilterSpec> filters;     // per voice, before the drive
  std::vector<FilterSpec> busFilters;  // on the sum of the layer's voices
  float drive = 1.0f;
  float gain = 1.0f;  // linear
  float start = 0.0f;
  float length = -1.0f;
  Lfo tremolo;
  DelaySpec delay;
  ReverbSpec reverb;
  std::vector<Trigger> triggers;
};

enum class LoopMode { None, Crossfade, Wrap };

struct Recipe {
  float duration = 0.0f;
  uint64_t seed = 1;
  int sampleRate = 44100;
  LoopMode loop = LoopMode::None;
  float loopTime = 0.0f;
  float masterGain = 0.0f;  // dB
  float peak = -1.0f;       // dBFS
  float lowCut = 20.0f;
  float fade = 0.005f;
  float release = 0.06f;
  DelaySpec delay;    // on the whole mix, after the layers' own
  ReverbSpec reverb;  // likewise, after the delay
  std::vector<Layer> layers;
};

// ---------------------------------------------------------------------------------------------
// Reading a recipe. Each reader stops at the first fault and leaves one message.

std::string Join(const std::string& path, std::string_view key) {
  if (path.empty()) return std::string(key);
  return path + "." + std::string(key);
}

std::string Index(const std::string& path, size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

struct Range {
  double lo;
  double hi;
  bool loOpen = false;  // lo itself not allowed
};

class Parser {
 public:
  explicit Parser(std::string_view file) : file_(file) {}
  const std::string& Error() const { return error_; }

  bool Fail(const std::string& path, const std::string& message) {
    if (error_.empty()) error_ = file_ + ": " + (path.empty() ? "" : path + ": ") + message;
    return false;
  }

  bool Object(const json& j, const std::string& path,
              std::initializer_list<std::string_view> allowed) {
    if (!j.is_object()) return Fail(path, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
        return Fail(Join(path, it.key()), "unknown field");
    }
    return true;
  }

  bool CheckRange(const std::string& path, double v, Range r) {
    const bool low = r.loOpen ? v <= r.lo : v < r.lo;
    if (low || v > r.hi) {
      if (r.loOpen && r.hi >= 1e9) return Fail(path, "must be greater than " + Num(r.lo));
      return Fail(path, std::string("must be ") + (r.loOpen ? "greater than " : "from ") +
                            Num(r.lo) + (r.loOpen ? " and at most " : " to ") + Num(r.hi));
    }
    return true;
  }

  // Absent optional fields leave `out` untouched.
  bool Number(const json& obj, const std::string& path, const char* key, float& out, Range r,
              bool required = false) {
    const auto it = obj.find(key);
    const std::string p = Join(path, key);
    if (it == obj.end()) return required ? Fail(p, "missing (required)") : true;
    if (!it->is_number()) return Fail(p, "expected a number");
    const double v = it->get<double>();
    if (!CheckRange(p, v, r)) return false;
    out = static_cast<float>(v);
    return true;
  }

  bool Integer(const json& obj, const std::string& path, const char* key, int64_t& out, Range r) {
    const auto it = obj.find(key);
    if (it == obj.end()) return true;
    const std::string p = Join(path, key);
    if (!it->is_number_integer()) return Fail(p, "expected an integer");
    const int64_t v = it->get<int64_t>();
    if (!CheckRange(p, static_cast<double>(v), r)) return false;
    out = v;
    return true;
  }

  bool Choice(const json& obj, const std::string& path, const char* key, const char* what,
              std::initializer_list<const char*> names, int& out, bool required = false) {
    const auto it = obj.find(key);
    const std::string p = Join(path, key);
    if (it == obj.end()) return required ? Fail(p, "missing (required)") : true;
    if (!it->is_string()) return Fail(p, "expected a string");
    const std::string v = it->get<std::string>();
    int i = 0;
    std::string list;
    for (const char* n : names) {
      if (v == n) {
        out = i;
        return true;
      }
      list += (i ? ", " : "") + std::string(n);
      ++i;
    }
    return Fail(p, "unknown " + std::string(what) + " \"" + v + "\" (expected " + list + ")");
  }

  bool Text(const json& obj, const std::string& path, const char* key) {
    const auto it = obj.find(key);
    if (it != obj.end() && !it->is_string()) return Fail(Join(path, key), "expected a string");
    return true;
  }

  // number | {from, to, time?, delay?, curve?} | {points: [[t, v], ...], curve?}
  bool ReadSweep(const json& obj, const std::string& path, const char* key, Sweep& out, Range r,
                 bool expByDefault, bool required = false) {
    const auto it = obj.find(key);
    const std::string p = Join(path, key);
    if (it == obj.end()) return required ? Fail(p, "missing (required)") : true;
    const json& j = *it;
    if (j.is_number()) {
      const double v = j.get<double>();
      if (!CheckRange(p, v, r)) return false;
      out = Sweep::Constant(static_cast<float>(v));
      return true;
    }
    if (!j.is_object()) return Fail(p, "expected a number or a sweep {from, to, time}");
    Sweep s;
    int curve = expByDefault ? 1 : 0;
    if (!Choice(j, p, "curve", "curve", {"lin", "exp"}, curve)) return false;
    s.exp = curve == 1;
    std::vector<double> values;
    if (j.contains("points")) {
      if (!Object(j, p, {"points", "curve"})) return false;
      const json& pts = j["points"];
      const std::string pp = Join(p, "points");
      if (!pts.is_array() || pts.empty()) return Fail(pp, "expected an array of [time, value]");
      for (size_t i = 0; i < pts.size(); ++i) {
        const std::string ip = Index(pp, i);
        const json& pt = pts[i];
        if (!pt.is_array() || pt.size() != 2 || !pt[0].is_number() || !pt[1].is_number())
          return Fail(ip, "expected [time, value]");
        const double t = pt[0].get<double>();
        if (t < 0.0 || (!s.times.empty() && t < s.times.back()))
          return Fail(ip, "times must start at 0 or later and must not decrease");
        if (!CheckRange(ip, pt[1].get<double>(), r)) return false;
        s.times.push_back(static_cast<float>(t));
        values.push_back(pt[1].get<double>());
      }
    } else {
      if (!Object(j, p, {"from", "to", "time", "delay", "curve"})) return false;
      float from = 0.0f;
      float to = 0.0f;
      float time = -1.0f;
      float delay = 0.0f;
      if (!Number(j, p, "from", from, r, true) || !Number(j, p, "to", to, r, true) ||
          !Number(j, p, "time", time, {0.0, 600.0, true}) ||
          !Number(j, p, "delay", delay, {0.0, 600.0}))
        return false;
      if (time < 0.0f) {
        if (j.contains("delay")) return Fail(Join(p, "delay"), "needs a time");
        s.relative = true;
        s.times = {0.0f, 1.0f};
      } else {
        s.times = {delay, delay + time};
      }
      values = {from, to};
    }
    for (double v : values) {
      if (s.exp && v <= 0.0) return Fail(p, "an exp curve needs values greater than 0");
      s.values.push_back(static_cast<float>(s.exp ? Log2d(v) : v));
    }
    out = std::move(s);
    return true;
  }

  bool ReadLfo(const json& obj, const std::string& path, const char* key, Lfo& out,
               double maxDepth) {
    const auto it = obj.find(key);
    if (it == obj.end()) return true;
    const std::string p = Join(path, key);
    if (!Object(*it, p, {"rate", "depth", "shape"})) return false;
    int shape = 0;
    if (!Number(*it, p, "rate", out.rate, {0.0, 500.0, true}, true) ||
        !Number(*it, p, "depth", out.depth, {0.0, maxDepth}, true) ||
        !Choice(*it, p, "shape", "shape", {"sine", "random"}, shape))
      return false;
    out.random = shape == 1;
    return true;
  }

  bool ReadSource(const json& j, const std::string& p, SourceSpec& s, float nyquist) {
    int type = 0;
    if (!j.is_object()) return Fail(p, "expected an object");
    if (!Choice(j, p, "type", "source type",
                {"sine", "triangle", "saw", "square", "noise", "crackle", "fm"}, type, true))
      return false;
    s.type = static_cast<SourceType>(type);
    const Range freq{0.0, nyquist, true};
    switch (s.type) {
      case SourceType::Sine:
      case SourceType::Triangle:
      case SourceType::Saw:
      case SourceType::Square: {
        if (!Object(j, p, {"type", "freq", "duty", "phase", "unison", "partials", "vibrato"}))
          return false;
        if (!ReadSweep(j, p, "freq", s.freq, freq, true, true)) return false;
        if (j.contains("duty") && s.type != SourceType::Square)
          return Fail(Join(p, "duty"), "only a square source has a duty cycle");
        if (!Number(j, p, "duty", s.duty, {0.01, 0.99}) ||
            !Number(j, p, "phase", s.phase, {0.0, 1.0}) ||
            !ReadLfo(j, p, "vibrato", s.vibrato, 24.0))
          return false;
        if (j.contains("unison")) {
          const std::string up = Join(p, "unison");
          const json& u = j["unison"];
          int64_t voices = 1;
          if (!Object(u, up, {"voices", "detune"}) ||
              !Integer(u, up, "voices", voices, {1.0, 16.0}) ||
              !Number(u, up, "detune", s.detune, {0.0, 1200.0}))
            return false;
          s.unison = static_cast<int>(voices);
        }
        if (j.contains("partials")) {
          const std::string pp = Join(p, "partials");
          const json& parts = j["partials"];
          if (!parts.is_array() || parts.empty())
            return Fail(pp, "expected an array of [ratio, gain, decay?]");
          for (size_t i = 0; i < parts.size(); ++i) {
            const json& e = parts[i];
            const std::string ip = Index(pp, i);
            if (!e.is_array() || e.size() < 2 || e.size() > 3)
              return Fail(ip, "expected [ratio, gain, decay?]");
            for (const json& v : e)
              if (!v.is_number()) return Fail(ip, "expected [ratio, gain, decay?] of numbers");
            Partial part;
            const double ratio = e[0].get<double>();
            const double gain = e[1].get<double>();
            const double decay = e.size() == 3 ? e[2].get<double>() : 0.0;
            if (!CheckRange(Index(ip, 0), ratio, {0.0, 64.0, true}) ||
                !CheckRange(Index(ip, 1), gain, {-80.0, 24.0}) ||
                !CheckRange(Index(ip, 2), decay, {0.0, 60.0}))
              return false;
            part.ratio = static_cast<float>(ratio);
            part.gain = static_cast<float>(DbToGain(gain));
            part.decay = static_cast<float>(decay);
            s.partials.push_back(part);
          }
        }
        return true;
      }
      case SourceType::Noise: {
        if (!Object(j, p, {"type", "color"})) return false;
        int color = 0;
        if (!Choice(j, p, "color", "noise color", {"white", "pink", "brown"}, color)) return false;
        s.color = static_cast<NoiseColor>(color);
        return true;
      }
      case SourceType::Crackle:
        return Object(j, p, {"type", "density", "pop", "spread"}) &&
               ReadSweep(j, p, "density", s.density, {0.0, nyquist / 2.0}, false, true) &&
               Number(j, p, "pop", s.pop, {0.0002, 0.2}) &&
               Number(j, p, "spread", s.spread, {0.25, 8.0});
      case SourceType::Fm:
        return Object(j, p, {"type", "freq", "ratio", "index", "vibrato"}) &&
               ReadSweep(j, p, "freq", s.freq, freq, true, true) &&
               Number(j, p, "ratio", s.ratio, {0.0, 32.0, true}) &&
               ReadSweep(j, p, "index", s.index, {0.0, 100.0}, false, true) &&
               ReadLfo(j, p, "vibrato", s.vibrato, 24.0);
    }
    return true;
  }

  bool ReadEnvelope(const json& j, const std::string& p, Envelope& e) {
    const Range time{0.0, 600.0};
    const Range bend{-30.0, 30.0};
    return Object(j, p,
                  {"attack", "hold", "decay", "sustain", "release", "curve", "attackCurve"}) &&
           Number(j, p, "attack", e.attack, time) && Number(j, p, "hold", e.hold, time) &&
           Number(j, p, "decay", e.decay, time) && Number(j, p, "sustain", e.sustain, {0, 1}) &&
           Number(j, p, "release", e.release, time) && Number(j, p, "curve", e.curve, bend) &&
           Number(j, p, "attackCurve", e.attackCurve, bend) && (e.Prepare(), true);
  }

  bool ReadVowel(const std::string& p, const std::string& name, float f[3], float bw[3],
                 float g[3]) {
    // Textbook vowel formants (centre, bandwidth, level in dB), softened a little so that a
    // buzz through them stays bright enough to read on a phone speaker.
    struct V {
      const char* name;
      float f[3], bw[3], g[3];
    };
    static const V kVowels[] = {
        {"a", {800, 1150, 2900}, {80, 90, 120}, {0, -4, -16}},
        {"e", {400, 1700, 2600}, {70, 80, 100}, {0, -8, -12}},
        {"i", {290, 2100, 2900}, {50, 90, 100}, {0, -10, -16}},
        {"o", {450, 800, 2830}, {70, 80, 100}, {0, -6, -20}},
        {"u", {325, 700, 2530}, {50, 60, 120}, {0, -12, -24}},
        {"ae", {660, 1700, 2400}, {80, 90, 110}, {0, -5, -12}},
    };
    for (const V& v : kVowels) {
      if (name == v.name) {
        for (int k = 0; k < 3; ++k) {
          f[k] = v.f[k];
          bw[k] = v.bw[k];
          g[k] = static_cast<float>(DbToGain(v.g[k]));
        }
        return true;
      }
    }
    return Fail(p, "unknown vowel \"" + name + "\" (expected a, e, i, o, u, ae)");
  }

  bool ReadFilter(const json& j, const std::string& p, FilterSpec& f, float nyquist) {
    int type = 0;
    if (!j.is_object()) return Fail(p, "expected an object");
    if (!Choice(j, p, "type", "filter type",
                {"lowpass", "highpass", "bandpass", "notch", "formant"}, type, true))
      return false;
    f.type = static_cast<FilterType>(type);
    if (f.type != FilterType::Formant) {
      int64_t order = 2;
      if (!Object(j, p, {"type", "cutoff", "q", "order", "lfo"}) ||
          !ReadSweep(j, p, "cutoff", f.cutoff, {0.0, nyquist, true}, true, true) ||
          !Number(j, p, "q", f.q, {0.1, 50.0}) || !Integer(j, p, "order", order, {2, 4}) ||
          !ReadLfo(j, p, "lfo", f.lfo, 8.0))
        return false;
      if (order != 2 && order != 4) return Fail(Join(p, "order"), "must be 2 or 4");
      f.order = static_cast<int>(order);
      return true;
    }
    if (!Object(j, p, {"type", "vowel", "formants", "shift", "morph"}) ||
        !ReadSweep(j, p, "shift", f.shift, {0.05, 20.0}, true))
      return false;
    float morph = -1.0f;
    if (!Number(j, p, "morph", morph, {0.0, 600.0, true})) return false;
    const bool hasVowel = j.contains("vowel");
    if (hasVowel == j.contains("formants"))
      return Fail(p, "needs exactly one of vowel or formants");
    if (hasVowel) {
      const json& v = j["vowel"];
      const std::string vp = Join(p, "vowel");
      std::vector<std::string> names;
      if (v.is_string()) {
        names.push_back(v.get<std::string>());
      } else if (v.is_array() && !v.empty()) {
        for (size_t i = 0; i < v.size(); ++i) {
          if (!v[i].is_string()) return Fail(Index(vp, i), "expected a vowel name");
          names.push_back(v[i].get<std::string>());
        }
      } else {
        return Fail(vp, "expected a vowel name or an array of them");
      }
      for (int k = 0; k < 3; ++k) {
        Formant fm;
        fm.freq.exp = true;
        fm.freq.relative = morph < 0.0f;
        fm.q.relative = fm.gain.relative = fm.freq.relative;
        f.formants.push_back(fm);
      }
      for (size_t i = 0; i < names.size(); ++i) {
        float fr[3], bw[3], g[3];
        if (!ReadVowel(v.is_string() ? vp : Index(vp, i), names[i], fr, bw, g)) return false;
        const float at = names.size() == 1 ? 0.0f
                                           : static_cast<float>(i) / (names.size() - 1) *
                                                 (morph < 0.0f ? 1.0f : morph);
        for (int k = 0; k < 3; ++k) {
          Formant& fm = f.formants[k];
          fm.freq.times.push_back(at);
          fm.freq.values.push_back(static_cast<float>(Log2d(fr[k])));
          fm.q.times.push_back(at);
          fm.q.values.push_back(fr[k] / bw[k]);
          fm.gain.times.push_back(at);
          fm.gain.values.push_back(g[k]);
        }
      }
      return true;
    }
    if (j.contains("morph")) return Fail(Join(p, "morph"), "only a vowel list morphs");
    const json& list = j["formants"];
    const std::string lp = Join(p, "formants");
    if (!list.is_array() || list.empty()) return Fail(lp, "expected an array of [freq, q, gain]");
    if (list.size() > 8) return Fail(lp, "at most 8 formants");
    for (size_t i = 0; i < list.size(); ++i) {
      const json& e = list[i];
      const std::string ip = Index(lp, i);
      if (!e.is_array() || e.size() != 3 || !e[0].is_number() || !e[1].is_number() ||
          !e[2].is_number())
        return Fail(ip, "expected [freq, q, gain]");
      if (!CheckRange(Index(ip, 0), e[0].get<double>(), {0.0, nyquist, true}) ||
          !CheckRange(Index(ip, 1), e[1].get<double>(), {0.1, 100.0}) ||
          !CheckRange(Index(ip, 2), e[2].get<double>(), {-80.0, 24.0}))
        return false;
      Formant fm;
      fm.freq = Sweep::Constant(e[0].get<float>());
      fm.q = Sweep::Constant(e[1].get<float>());
      fm.gain = Sweep::Constant(static_cast<float>(DbToGain(e[2].get<double>())));
      f.formants.push_back(std::move(fm));
    }
    return true;
  }

  bool ReadNotes(const json& j, const std::string& p, std::vector<Trigger>& out) {
    float step = 0.0f;
    float gate = 0.9f;
    if (!Object(j, p, {"step", "seq", "gate"}) ||
        !Number(j, p, "step", step, {0.0, 60.0, true}, true) ||
        !Number(j, p, "gate", gate, {0.01, 8.0}))
      return false;
    const auto it = j.find("seq");
    const std::string sp = Join(p, "seq");
    if (it == j.end()) return Fail(sp, "missing (required)");
    if (!it->is_string()) return Fail(sp, "expected a string");
    std::istringstream in(it->get<std::string>());
    std::string token;
    int stepIndex = 0;
    size_t heldFrom = out.size();  // notes the next "-" extends
    while (in >> token) {
      if (token == "|") continue;
      if (token == "-") {
        if (heldFrom == out.size()) return Fail(sp, "\"-\" with no note to hold");
        for (size_t i = heldFrom; i < out.size(); ++i) out[i].gate += step * gate;
        ++stepIndex;
        continue;
      }
      heldFrom = out.size();
      if (token != ".") {
        std::string rest = token;
        while (!rest.empty()) {
          const size_t plus = rest.find('+');
          const std::string note = rest.substr(0, plus);
          rest = plus == std::string::npos ? "" : rest.substr(plus + 1);
          float ratio = 1.0f;
          if (!NoteRatio(note, ratio))
            return Fail(sp, "bad note \"" + note + "\" (expected e.g. A4, C#5, Eb3, x)");
          Trigger t;
          t.time = stepIndex * step;
          t.ratio = ratio;
          t.gate = step * gate;
          out.push_back(t);
        }
      }
      ++stepIndex;
    }
    if (stepIndex == 0) return Fail(sp, "has no steps");
    return true;
  }

  static bool NoteRatio(const std::string& note, float& ratio) {
    if (note == "x") {
      ratio = 1.0f;
      return true;
    }
    static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') return false;
    int semis = kSemis[note[0] - 'A'];
    size_t i = 1;
    if (note[i] == '#') {
      ++semis;
      ++i;
    } else if (note[i] == 'b') {
      --semis;
      ++i;
    }
    if (i + 1 != note.size() || note[i] < '0' || note[i] > '9') return false;
    const int midi = 12 * (note[i] - '0' + 1) + semis;
    ratio = static_cast<float>(Exp2d((midi - 69) / 12.0));
    return true;
  }

  bool ReadScatter(const json& j, const std::string& p, float duration, uint64_t layerSeed,
                   std::vector<Trigger>& out) {
    int64_t count = 0;
    int64_t seed = -1;
    float from = 0.0f;
    float to = duration;
    float bias = 1.0f;
    float pitch = 0.0f;
    float gain = 0.0f;
    if (!Object(j, p, {"count", "from", "to", "bias", "pitch", "gain", "seed"}) ||
        !Integer(j, p, "count", count, {1.0, 5000.0}) ||
        !Number(j, p, "from", from, {0.0, 600.0}) || !Number(j, p, "to", to, {0.0, 600.0}) ||
        !Number(j, p, "bias", bias, {0.05, 20.0}) || !Number(j, p, "pitch", pitch, {0, 48}) ||
        !Number(j, p, "gain", gain, {0.0, 80.0}) ||
        !Integer(j, p, "seed", seed, {0.0, 4294967295.0}))
      return false;
    if (!j.contains("count")) return Fail(Join(p, "count"), "missing (required)");
    if (to < from) return Fail(Join(p, "to"), "must not be before from");
    // A shared explicit seed lets several layers scatter the same moments (partials of one
    // clink rendered as separate layers stay together).
    Rng rng(seed >= 0 ? Hash(static_cast<uint64_t>(seed), 0x5CA7) : layerSeed);
    for (int64_t i = 0; i < count; ++i) {
      Trigger t;
      const float u = rng.Uniform();
      const float shaped = bias == 1.0f ? u : Exp2(bias * static_cast<float>(Log2d(u)));
      t.time = from + (to - from) * shaped;
      t.ratio = Exp2(pitch / 12.0f * rng.Bipolar());
      t.gain = static_cast<float>(DbToGain(-gain * rng.Uniform()));
      out.push_back(t);
    }
    return true;
  }

  bool ReadFilters(const json& obj, const std::string& path, const char* key,
                   std::vector<FilterSpec>& out, float nyquist) {
    const auto it = obj.find(key);
    if (it == obj.end()) return true;
    const std::string fp = Join(path, key);
    if (!it->is_array()) {
      out.emplace_back();
      return ReadFilter(*it, fp, out.back(), nyquist);
    }
    for (size_t i = 0; i < it->size(); ++i) {
      out.emplace_back();
      if (!ReadFilter((*it)[i], Index(fp, i), out.back(), nyquist)) return false;
    }
    return true;
  }

  bool ReadDelay(const json& obj, const std::string& path, DelaySpec& s, float nyquist) {
    const auto it = obj.find("delay");
    if (it == obj.end()) return true;
    const std::string p = Join(path, "delay");
    s.on = true;
    return Object(*it, p, {"time", "feedback", "wet", "damp"}) &&
           Number(*it, p, "time", s.time, {0.001, 4.0}, true) &&
           Number(*it, p, "feedback", s.feedback, {0.0, 0.95}) &&
           Number(*it, p, "wet", s.wet, {0.0, 4.0}) &&
           Number(*it, p, "damp", s.damp, {20.0, nyquist});
  }

  bool ReadReverb(const json& obj, const std::string& path, ReverbSpec& s, float nyquist) {
    const auto it = obj.find("reverb");
    if (it == obj.end()) return true;
    const std::string p = Join(path, "reverb");
    s.on = true;
    return Object(*it, p, {"decay", "size", "damp", "wet", "predelay"}) &&
           Number(*it, p, "decay", s.decay, {0.05, 30.0}, true) &&
           Number(*it, p, "size", s.size, {0.1, 3.0}) &&
           Number(*it, p, "damp", s.damp, {20.0, nyquist}) &&
           Number(*it, p, "wet", s.wet, {0.0, 4.0}) &&
           Number(*it, p, "predelay", s.predelay, {0.0, 0.5});
  }

  bool ReadLayer(const json& j, const std::string& p, const Recipe& r, size_t index, Layer& layer) {
    const float nyquist = r.sampleRate * 0.5f;
    if (!Object(j, p,
                {"about", "source", "envelope", "filter", "busFilter", "drive", "gain", "start",
                 "length", "tremolo", "delay", "reverb", "at", "scatter", "notes"}))
      return false;
    if (!Text(j, p, "about")) return false;
    if (!j.contains("source")) return Fail(Join(p, "source"), "missing (required)");
    if (!ReadSource(j["source"], Join(p, "source"), layer.source, nyquist)) return false;
    if (j.contains("envelope") && !ReadEnvelope(j["envelope"], Join(p, "envelope"), layer.envelope))
      return false;
    if (!ReadFilters(j, p, "filter", layer.filters, nyquist) ||
        !ReadFilters(j, p, "busFilter", layer.busFilters, nyquist))
      return false;
    float gainDb = 0.0f;
    if (!Number(j, p, "drive", layer.drive, {1.0, 100.0}) ||
        !Number(j, p, "gain", gainDb, {-90.0, 40.0}) ||
        !Number(j, p, "start", layer.start, {0.0, r.duration}) ||
        !Number(j, p, "length", layer.length, {0.0, 600.0, true}) ||
        !ReadLfo(j, p, "tremolo", layer.tremolo, 1.0))
      return false;
    layer.gain = static_cast<float>(DbToGain(gainDb));
    if (!ReadDelay(j, p, layer.delay, nyquist) || !ReadReverb(j, p, layer.reverb, nyquist))
      return false;
    const int kinds = j.contains("at") + j.contains("scatter") + j.contains("notes");
    if (kinds > 1) return Fail(p, "use only one of at, scatter and notes");
    const uint64_t layerSeed = Hash(r.seed, 0x1A7E + index);
    if (j.contains("at")) {
      const json& at = j["at"];
      const std::string ap = Join(p, "at");
      if (!at.is_array() || at.empty()) return Fail(ap, "expected an array of times");
      for (size_t i = 0; i < at.size(); ++i) {
        if (!at[i].is_number()) return Fail(Index(ap, i), "expected a number");
        if (!CheckRange(Index(ap, i), at[i].get<double>(), {0.0, 600.0})) return false;
        Trigger t;
        t.time = at[i].get<float>();
        layer.triggers.push_back(t);
      }
    } else if (j.contains("scatter")) {
      if (!ReadScatter(j["scatter"], Join(p, "scatter"), r.duration, layerSeed, layer.triggers))
        return false;
    } else if (j.contains("notes")) {
      if (!ReadNotes(j["notes"], Join(p, "notes"), layer.triggers)) return false;
    } else {
      layer.triggers.push_back(Trigger{});
    }
    return true;
  }

  bool ReadRecipe(const json& j, Recipe& r) {
    if (!Object(j, "", {"about", "duration", "seed", "sampleRate", "loop", "master", "layers"}))
      return false;
    int64_t seed = 1;
    int64_t rate = 44100;
    if (!Text(j, "", "about") || !Number(j, "", "duration", r.duration, {0.0, 600.0, true}, true) ||
        !Integer(j, "", "seed", seed, {0.0, 4294967295.0}) ||
        !Integer(j, "", "sampleRate", rate, {8000.0, 192000.0}))
      return false;
    r.seed = static_cast<uint64_t>(seed);
    r.sampleRate = static_cast<int>(rate);
    if (j.contains("loop")) {
      const json& l = j["loop"];
      int mode = 0;
      if (!Object(l, "loop", {"mode", "time"}) ||
          !Choice(l, "loop", "mode", "loop mode", {"crossfade", "wrap"}, mode, true) ||
          !Number(l, "loop", "time", r.loopTime, {0.0, r.duration, true}, true))
        return false;
      r.loop = mode == 0 ? LoopMode::Crossfade : LoopMode::Wrap;
    }
    if (j.contains("master")) {
      const json& m = j["master"];
      if (!Object(m, "master", {"gain", "peak", "lowCut", "fade", "release", "delay", "reverb"}) ||
          !ReadDelay(m, "master", r.delay, r.sampleRate * 0.5f) ||
          !ReadReverb(m, "master", r.reverb, r.sampleRate * 0.5f) ||
          !Number(m, "master", "gain", r.masterGain, {-40.0, 40.0}) ||
          !Number(m, "master", "peak", r.peak, {-60.0, 0.0}) ||
          !Number(m, "master", "lowCut", r.lowCut, {0.0, 1000.0}) ||
          !Number(m, "master", "fade", r.fade, {0.0, 10.0}) ||
          !Number(m, "master", "release", r.release, {0.001, 5.0}))
        return false;
    }
    const auto it = j.find("layers");
    if (it == j.end()) return Fail("layers", "missing (required)");
    if (!it->is_array() || it->empty()) return Fail("layers", "expected a non-empty array");
    for (size_t i = 0; i < it->size(); ++i) {
      r.layers.emplace_back();
      if (!ReadLayer((*it)[i], Index("layers", i), r, i, r.layers.back())) return false;
    }
    return true;
  }

 private:
  std::string file_;
  std::string error_;
};

// ---------------------------------------------------------------------------------------------
// Rendering.

constexpr int kBlock = 32;  // control rate: sweeps and filter coefficients move every block

// Topology-preserving state-variable filter, written as its 2x2 state update
//   s' = A s + B x,   band = D1 s + E1 x,   low = D2 s + E2 x
// so the sample-to-sample recursion is one multiply and two adds deep instead of five
// operations; the outputs hang off it in parallel. Stays stable while its cutoff moves.
struct SvfCoef {
  float a11 = 0, a12 = 0, a21 = 0, a22 = 0, b1 = 0, b2 = 0;
  float d11 = 0, d12 = 0, d21 = 0, d22 = 0, e1 = 0, e2 = 0;
  float k = 0;
};

SvfCoef MakeSvf(double cutoff, double q, double fs) {
  const double fc = std::clamp(cutoff, 10.0, fs * 0.45);
  const double g = TanPi(fc / fs);
  const double k = 1.0 / q;
  const double a1 = 1.0 / (1.0 + g * (g + k));
  const double a2 = g * a1;
  const double a3 = g * a2;
  SvfCoef c;
  // band = a1 s1 + a2 (x - s2);  low = s2 + a2 s1 + a3 (x - s2);  s' = 2 (band, low) - s
  c.d11 = static_cast<float>(a1);
  c.d12 = static_cast<float>(-a2);
  c.e1 = static_cast<float>(a2);
  c.d21 = static_cast<float>(a2);
  c.d22 = static_cast<float>(1.0 - a3);
  c.e2 = static_cast<float>(a3);
  c.a11 = static_cast<float>(2.0 * a1 - 1.0);
  c.a12 = static_cast<float>(-2.0 * a2);
  c.b1 = static_cast<float>(2.0 * a2);
  c.a21 = static_cast<float>(2.0 * a2);
  c.a22 = static_cast<float>(1.0 - 2.0 * a3);
  c.b2 = static_cast<float>(2.0 * a3);
  c.k = static_cast<float>(k);
  return c;
}

struct Svf {
  float ic1 = 0.0f;
  float ic2 = 0.0f;

  template <FilterType T>
  void RunAs(float* x, int n, const SvfCoef& c) {
    float s1 = ic1;
    float s2 = ic2;
    for (int i = 0; i < n; ++i) {
      const float in = x[i];
      const float band = c.d11 * s1 + (c.d12 * s2 + c.e1 * in);
      const float low = c.d21 * s1 + (c.d22 * s2 + c.e2 * in);
      const float n1 = c.a11 * s1 + (c.a12 * s2 + c.b1 * in);
      const float n2 = c.a21 * s1 + (c.a22 * s2 + c.b2 * in);
      s1 = n1;
      s2 = n2;
      if constexpr (T == FilterType::Lowpass) {
        x[i] = low;
      } else if constexpr (T == FilterType::Highpass) {
        x[i] = in - c.k * band - low;
      } else if constexpr (T == FilterType::Notch) {
        x[i] = in - c.k * band;
      } else {
        x[i] = c.k * band;  // band-pass with unity gain at the centre
      }
    }
    ic1 = s1;
    ic2 = s2;
  }

  void Run(float* x, int n, const SvfCoef& c, FilterType type) {
    switch (type) {
      case FilterType::Lowpass:
        RunAs<FilterType::Lowpass>(x, n, c);
        break;
      case FilterType::Highpass:
        RunAs<FilterType::Highpass>(x, n, c);
        break;
      case FilterType::Notch:
        RunAs<FilterType::Notch>(x, n, c);
        break;
      case FilterType::Bandpass:
      case FilterType::Formant:
        RunAs<FilterType::Bandpass>(x, n, c);
        break;
    }
  }
};

struct OscEntry {
  float ratio = 1.0f;
  float amp = 1.0f;
  float decayBlock = 1.0f;  // amplitude factor over one control block
  float phase = 0.0f;
};

// Band-limiting correction around a waveform jump at phase 0: -(1 - t/dt)^2 just after it,
// (1 + (t - 1)/dt)^2 just before it (dt < 0.5, so they never overlap), 0 elsewhere.
inline float PolyBlep(float t, float dt) {
  const float after = Relu(1.0f - t / dt);
  const float before = Relu(1.0f + (t - 1.0f) / dt);
  return before * before - after * after;
}

// Sum of 0..i-1, the ramp term of a linearly gliding phase increment.
struct Triangular {
  float v[kBlock];
  constexpr Triangular() : v() {
    for (int i = 0; i < kBlock; ++i) v[i] = static_cast<float>(i * (i - 1) / 2);
  }
};
constexpr Triangular kTriangular;

// One oscillator over one full control block. Each sample's phase is computed from the
// block start rather than by running addition, and the amplitude glides linearly to its
// decayed value at the block end: no sample depends on the previous one and there is no
// wrap-around branch (which mispredicts for high partials), so the loop vectorises. Vector
// lanes give the same bits as scalar code, so this does not cost determinism.
template <SourceType W>
void RunOscillator(OscEntry& e, float* out, float inc0, float dinc, float duty) {
  const float i0 = inc0 * e.ratio;
  const float di = dinc * e.ratio;
  const float p0 = e.phase;
  const float a0 = e.amp;
  const float a1 = e.amp * e.decayBlock;
  const float da = (a1 - a0) * (1.0f / kBlock);
  for (int i = 0; i < kBlock; ++i) {
    const float fi = static_cast<float>(i);
    const float inc = i0 + di * fi;
    const float acc = p0 + fi * i0 + di * kTriangular.v[i];
    const float ph = acc - static_cast<float>(static_cast<int>(acc));  // acc >= 0
    float v = 0.0f;
    if constexpr (W == SourceType::Sine) {
      v = SinUnit(ph);
    } else if constexpr (W == SourceType::Triangle) {
      v = 1.0f - 4.0f * std::fabs(ph - 0.5f);
    } else if constexpr (W == SourceType::Saw) {
      v = 2.0f * ph - 1.0f - PolyBlep(ph, inc);
    } else {
      const float shifted = ph + 1.0f - duty;  // phase from the falling edge, in [0, 2)
      const float p2 = shifted - static_cast<float>(static_cast<int>(shifted));
      const float level = std::copysign(1.0f, duty - ph);
      v = level + PolyBlep(ph, inc) - PolyBlep(p2, inc);
    }
    out[i] += (a0 + da * fi) * v;
  }
  const float end = p0 + kBlock * i0 + di * (kTriangular.v[kBlock - 1] + (kBlock - 1));
  e.phase = end - static_cast<float>(static_cast<int>(end));
  e.amp = a1;
}

// A filter whose cutoff does not move keeps its coefficients; the warping is the costly part.
struct CachedSvf {
  Svf svf;
  float cutoff = -1.0f;
  float q = -1.0f;
  SvfCoef coef;
  const SvfCoef& Coef(float fc, float qq, float fs) {
    if (fc != cutoff || qq != q) {
      cutoff = fc;
      q = qq;
      coef = MakeSvf(fc, qq, fs);
    }
    return coef;
  }
};

struct FilterState {
  std::vector<CachedSvf> stages;  // order/2 stages, or one per formant
};

std::vector<FilterState> MakeFilterStates(const std::vector<FilterSpec>& filters) {
  std::vector<FilterState> states;
  for (const FilterSpec& f : filters) {
    FilterState s;
    s.stages.resize(f.type == FilterType::Formant ? f.formants.size() : f.order / 2);
    states.push_back(std::move(s));
  }
  return states;
}

// Runs one control block through a filter chain; `t` is the time within the span that
// relative sweeps stretch over.
void RunFilters(const std::vector<FilterSpec>& filters, std::vector<FilterState>& states, float* x,
                int m, float t, float span, uint64_t seed, float fs) {
  for (size_t fi = 0; fi < filters.size(); ++fi) {
    const FilterSpec& f = filters[fi];
    FilterState& st = states[fi];
    if (f.type != FilterType::Formant) {
      float cutoff = f.cutoff.At(t, span);
      if (f.lfo.Active()) cutoff *= Exp2(f.lfo.depth * f.lfo.At(t, seed ^ (0xF17 + fi)));
      const SvfCoef c = st.stages[0].Coef(cutoff, f.q, fs);
      for (CachedSvf& s : st.stages) s.svf.Run(x, m, c, f.type);
      continue;
    }
    // The formants filter the same input independently: run them side by side in one pass
    // so their recursions overlap instead of waiting on each other.
    constexpr size_t kMaxBank = 8;
    const size_t bank = std::min(f.formants.size(), kMaxBank);
    const float shift = f.shift.At(t, span);
    SvfCoef c[kMaxBank];
    float g[kMaxBank];
    float s1[kMaxBank];
    float s2[kMaxBank];
    for (size_t k = 0; k < bank; ++k) {
      const Formant& fm = f.formants[k];
      c[k] = st.stages[k].Coef(fm.freq.At(t, span) * shift, fm.q.At(t, span), fs);
      g[k] = fm.gain.At(t, span) * c[k].k;
      s1[k] = st.stages[k].svf.ic1;
      s2[k] = st.stages[k].svf.ic2;
    }
    for (int i = 0; i < m; ++i) {
      const float in = x[i];
      float out = 0.0f;
      for (size_t k = 0; k < bank; ++k) {
        const SvfCoef& ck = c[k];
        const float band = ck.d11 * s1[k] + (ck.d12 * s2[k] + ck.e1 * in);
        const float n1 = ck.a11 * s1[k] + (ck.a12 * s2[k] + ck.b1 * in);
        const float n2 = ck.a21 * s1[k] + (ck.a22 * s2[k] + ck.b2 * in);
        s1[k] = n1;
        s2[k] = n2;
        out += band * g[k];
      }
      x[i] = out;
    }
    for (size_t k = 0; k < bank; ++k) {
      st.stages[k].svf.ic1 = s1[k];
      st.stages[k].svf.ic2 = s2[k];
    }
  }
}

class VoiceRenderer {
 public:
  VoiceRenderer(const Layer& layer, const Trigger& trigger, uint64_t seed, float fs)
      : layer_(layer), src_(layer.source), trig_(trigger), seed_(seed), fs_(fs), rng_(seed) {}

  void Render(std::vector<float>& buf) {
    const int start = static_cast<int>(std::floor((layer_.start + trig_.time) * fs_ + 0.5f));
    const int bufLen = static_cast<int>(buf.size());
    if (start >= bufLen) return;
    const Envelope& env = layer_.envelope;
    gate_ = trig_.gate >= 0.0f     ? trig_.gate
            : layer_.length > 0.0f ? layer_.length
            : env.sustain > 0.0f   ? (bufLen - start) / fs_
                                   : env.NaturalEnd();
    voiceLength_ = env.End(gate_);
    const int n = std::min(static_cast<int>(std::ceil(voiceLength_ * fs_)), bufLen - start);
    if (n <= 0) return;
    Setup();
    float block[kBlock];
    const float invFs = 1.0f / fs_;
    const float g = layer_.gain * trig_.gain;
    // Controls are evaluated at block edges; each edge serves the block before and after it.
    Control c0 = ControlAt(0.0f);
    for (int b = 0; b < n; b += kBlock) {
      const int m = std::min(kBlock, n - b);
      const float t0 = b * invFs;
      const Control c1 = ControlAt((b + m) * invFs);
      // Every stage runs over the full block (fixed trip counts vectorise); only the write
      // stops at the voice's end.
      std::fill(block, block + kBlock, 0.0f);
      Source(block, kBlock, t0, c0, c1);
      const float de = (c1.level - c0.level) / m;
      for (int i = 0; i < kBlock; ++i) block[i] *= c0.level + de * static_cast<float>(i);
      Filters(block, kBlock, t0);
      if (layer_.drive > 1.0f) {
        for (int i = 0; i < kBlock; ++i) block[i] = SoftClip(block[i] * layer_.drive);
      }
      float* out = buf.data() + start + b;
      if (m == kBlock) {
        for (int i = 0; i < kBlock; ++i) out[i] += block[i] * g;
      } else {
        for (int i = 0; i < m; ++i) out[i] += block[i] * g;
      }
      c0 = c1;
    }
  }

 private:
  struct Control {
    float level = 0.0f;  // envelope times tremolo
    float inc = 0.0f;    // phase increment per sample
    float index = 0.0f;  // FM index in turns
  };

  Control ControlAt(float t) const {
    Control c;
    c.level = layer_.envelope.Level(t, gate_);
    if (layer_.tremolo.Active()) c.level *= Tremolo(t);
    if (src_.type != SourceType::Noise && src_.type != SourceType::Crackle) c.inc = Pitch(t) / fs_;
    if (src_.type == SourceType::Fm)
      c.index = src_.index.At(t, voiceLength_) * (1.0f / 6.28318530717958f);
    return c;
  }

  void Setup() {
    std::vector<Partial> partials = src_.partials;
    if (partials.empty()) partials.push_back(Partial{});
    const int voices = src_.unison;
    const float norm = 1.0f / std::sqrt(static_cast<float>(voices));
    for (int v = 0; v < voices; ++v) {
      const float cents =
          voices == 1 ? 0.0f : src_.detune * (static_cast<float>(v) / (voices - 1) - 0.5f);
      const float detune = Exp2(cents / 1200.0f);
      for (const Partial& p : partials) {
        OscEntry e;
        e.ratio = p.ratio * detune;
        e.amp = p.gain * norm;
        e.decayBlock = p.decay > 0.0f
                           ? static_cast<float>(Exp2d(-3.0 * kLog2Of10 * kBlock / (p.decay * fs_)))
                           : 1.0f;
        e.phase = voices == 1 ? src_.phase : rng_.Uniform();
        osc_.push_back(e);
      }
    }
    filterState_ = MakeFilterStates(layer_.filters);
    popMul_ = static_cast<float>(Exp2d(-3.0 * kLog2Of10 / (src_.pop * fs_)));
  }

  float Tremolo(float t) const {
    const Lfo& l = layer_.tremolo;
    return 1.0f - l.depth * (0.5f + 0.5f * l.At(t, seed_ ^ 0x7E30));
  }

  float Pitch(float t) const {
    float f = src_.freq.At(t, voiceLength_) * trig_.ratio;
    if (src_.vibrato.Active())
      f *= Exp2(src_.vibrato.depth / 12.0f * src_.vibrato.At(t, seed_ ^ 0x71B));
    return std::min(f, fs_ * 0.49f);
  }

  void Source(float* out, int m, float t0, const Control& c0, const Control& c1) {
    switch (src_.type) {
      case SourceType::Sine:
      case SourceType::Triangle:
      case SourceType::Saw:
      case SourceType::Square: {
        const float inc0 = c0.inc;
        const float inc1 = c1.inc;
        const float dinc = (inc1 - inc0) / m;
        for (OscEntry& e : osc_) {
          // A partial that has decayed below -100 dB never comes back: stop computing it.
          if (e.decayBlock < 1.0f && e.amp < 1e-5f) continue;
          if (std::max(inc0, inc1) * e.ratio >= 0.45f) {
            // Above the band: keep the phase running silently so it is in place if the
            // sweep comes back down.
            e.phase += (inc0 + inc1) * 0.5f * e.ratio * m;
            e.phase -= Floor(e.phase);
            continue;
          }
          switch (src_.type) {
            case SourceType::Sine:
              RunOscillator<SourceType::Sine>(e, out, inc0, dinc, src_.duty);
              break;
            case SourceType::Triangle:
              RunOscillator<SourceType::Triangle>(e, out, inc0, dinc, src_.duty);
              break;
            case SourceType::Saw:
              RunOscillator<SourceType::Saw>(e, out, inc0, dinc, src_.duty);
              break;
            default:
              RunOscillator<SourceType::Square>(e, out, inc0, dinc, src_.duty);
              break;
          }
        }
        return;
      }
      case SourceType::Noise:
        Noise(out, m);
        return;
      case SourceType::Crackle: {
        const float p = src_.density.At(t0, voiceLength_) / fs_;
        for (int i = 0; i < m; ++i) {
          if (rng_.Uniform() < p) {
            const float u = rng_.Uniform();
            const float a = u > 0.0f ? Exp2(src_.spread * static_cast<float>(Log2d(u))) : 0.0f;
            popEnv_ = std::max(popEnv_, a);
          }
          out[i] = popEnv_ * rng_.Bipolar();
          popEnv_ *= popMul_;
        }
        return;
      }
      case SourceType::Fm: {
        const float inc0 = c0.inc;
        const float dinc = (c1.inc - inc0) / m;
        const float i0 = c0.index;
        const float di = (c1.index - i0) / m;
        for (int i = 0; i < m; ++i) {
          const float inc = inc0 + dinc * i;
          const float mod = SinTurns(fmMod_) * (i0 + di * i);
          out[i] = SinTurns(fmCarrier_ + mod);
          fmCarrier_ += inc;
          fmMod_ += inc * src_.ratio;
          fmCarrier_ -= Floor(fmCarrier_);
          fmMod_ -= Floor(fmMod_);
        }
        return;
      }
    }
  }

  void Noise(float* out, int m) {
    switch (src_.color) {
      case NoiseColor::White:
        for (int i = 0; i < m; ++i) out[i] = rng_.Bipolar();
        return;
      case NoiseColor::Pink:
        // Sum of one-pole filters approximating a -3 dB/octave slope across the audio band.
        for (int i = 0; i < m; ++i) {
          const float w = rng_.Bipolar();
          float* b = pink_;
          b[0] = 0.99886f * b[0] + w * 0.0555179f;
          b[1] = 0.99332f * b[1] + w * 0.0750759f;
          b[2] = 0.96900f * b[2] + w * 0.1538520f;
          b[3] = 0.86650f * b[3] + w * 0.3104856f;
          b[4] = 0.55000f * b[4] + w * 0.5329522f;
          b[5] = -0.7616f * b[5] - w * 0.0168980f;
          out[i] = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362f) * 0.2f;
          b[6] = w * 0.115926f;
        }
        return;
      case NoiseColor::Brown:
        for (int i = 0; i < m; ++i) {
          brown_ = (brown_ + 0.02f * rng_.Bipolar()) * (1.0f / 1.02f);
          out[i] = brown_ * 3.5f;
        }
        return;
    }
  }

  void Filters(float* x, int m, float t) {
    RunFilters(layer_.filters, filterState_, x, m, t, voiceLength_, seed_, fs_);
  }

  const Layer& layer_;
  const SourceSpec& src_;
  const Trigger& trig_;
  uint64_t seed_;
  float fs_;
  Rng rng_;
  float gate_ = 0.0f;
  float voiceLength_ = 0.0f;
  std::vector<OscEntry> osc_;
  std::vector<FilterState> filterState_;
  float pink_[7] = {};
  float brown_ = 0.0f;
  float popEnv_ = 0.0f;
  float popMul_ = 1.0f;
  float fmCarrier_ = 0.0f;
  float fmMod_ = 0.0f;
};

float OnePoleCoef(double cutoff, double fs) {
  // y += (x - y) * a with a = 1 - e^(-2 pi fc / fs)
  return static_cast<float>(1.0 - Exp2d(-2.0 * kPi * cutoff / fs * kLog2E));
}

void ApplyDelay(std::vector<float>& x, const DelaySpec& d, float fs) {
  const size_t len = std::max<size_t>(1, static_cast<size_t>(std::floor(d.time * fs + 0.5f)));
  std::vector<float> line(len, 0.0f);
  const float a = OnePoleCoef(d.damp, fs);
  float lp = 0.0f;
  size_t pos = 0;
  for (float& s : x) {
    // Each repeat passes the damping once more, so later echoes come back darker, as they
    // do off real walls.
    lp += (line[pos] - lp) * a;
    line[pos] = s + lp * d.feedback + 1e-20f;  // keeps the tail out of denormals
    s += lp * d.wet;
    if (++pos == len) pos = 0;
  }
}

// Eight damped combs into four allpasses (the classic parallel-comb room). Each comb's input
// is scaled so the tail carries about as much energy as the dry sound whatever the decay.
void ApplyReverb(std::vector<float>& x, const ReverbSpec& r, float fs) {
  constexpr int kCombs = 8;
  constexpr int kAllpasses = 4;
  static const int kComb[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const int kAllpass[kAllpasses] = {556, 441, 341, 225};
  // The tail runs at half rate: its damping leaves little above a quarter of the sample rate,
  // and it is the costliest stage of the synthesizer at full rate.
  const int factor = fs >= 32000.0f ? 2 : 1;
  const float rate = fs / factor;
  const double scale = rate / 44100.0 * r.size;
  // One allocation holds every delay line; the hot loop works on plain arrays so the eight
  // comb recursions, which do not depend on each other, can overlap in the CPU.
  int len[kCombs + kAllpasses];
  size_t offset[kCombs + kAllpasses + 1] = {0};
  for (int i = 0; i < kCombs + kAllpasses; ++i) {
    const int base = i < kCombs ? kComb[i] : kAllpass[i - kCombs];
    len[i] = std::max(1, static_cast<int>(base * scale + 0.5));
    offset[i + 1] = offset[i] + static_cast<size_t>(len[i]);
  }
  std::vector<float> lines(offset[kCombs + kAllpasses], 0.0f);
  struct Line {
    float* data;
    int pos;
    int len;
  };
  struct Comb {
    Line line;
    float feedback;
    float inGain;
    float lp;
  };
  Comb comb[kCombs];
  Line allpass[kAllpasses];
  for (int i = 0; i < kCombs + kAllpasses; ++i) {
    const Line l{lines.data() + offset[i], 0, len[i]};
    if (i >= kCombs) {
      allpass[i - kCombs] = l;
      continue;
    }
    const double g = Exp2d(-3.0 * kLog2Of10 * (len[i] / rate) / r.decay);
    comb[i] =
        Comb{l, static_cast<float>(g), static_cast<float>(std::sqrt((1.0 - g * g) / kCombs)), 0.0f};
  }
  const float damp = OnePoleCoef(r.damp, rate);
  const size_t preLen = static_cast<size_t>(r.predelay * rate + 0.5f) + 1;
  std::vector<float> pre(preLen, 0.0f);
  size_t prePos = 0;
  // Down to the network's rate through a short half-band filter, so bright sounds do not
  // fold back into the tail as false tones.
  const size_t n = x.size();
  const size_t m = (n + factor - 1) / factor;
  auto at = [&](ptrdiff_t i) { return i >= 0 && size_t(i) < n ? x[size_t(i)] : 0.0f; };
  std::vector<float> tail(m);
  for (size_t k = 0; k < m; ++k) {
    if (factor == 1) {
      tail[k] = x[k];
      continue;
    }
    const ptrdiff_t c = ptrdiff_t(2 * k);
    tail[k] =
        (16.0f * at(c) + 9.0f * (at(c - 1) + at(c + 1)) - (at(c - 3) + at(c + 3))) * (1.0f / 32.0f);
  }
  for (float& s : tail) {
    pre[prePos] = s;
    if (++prePos == preLen) prePos = 0;
    // The tiny offset keeps the recirculating tails out of the denormal range, which is slow
    // on many CPUs; it is far below anything a 16-bit clip can carry.
    const float in = pre[prePos] + 1e-20f;
    float sum = 0.0f;
    // Unrolled so each comb's state stays in registers; the eight recursions are independent
    // and overlap in the CPU.
#pragma GCC unroll 8
    for (int i = 0; i < kCombs; ++i) {
      Comb& c = comb[i];
      float* slot = c.line.data + c.line.pos;
      const float out = *slot;
      c.lp += (out - c.lp) * damp;
      *slot = in * c.inGain + c.lp * c.feedback;
      c.line.pos = c.line.pos + 1 == c.line.len ? 0 : c.line.pos + 1;
      sum += out;
    }
#pragma GCC unroll 4
    for (int i = 0; i < kAllpasses; ++i) {
      Line& l = allpass[i];
      float* slot = l.data + l.pos;
      const float buffered = *slot;
      *slot = sum + buffered * 0.5f;
      l.pos = l.pos + 1 == l.len ? 0 : l.pos + 1;
      sum = buffered - sum;
    }
    s = sum * r.wet;
  }
  // Back up to the full rate: even samples as they are, odd ones by four-point half-band
  // interpolation.
  auto wet = [&](ptrdiff_t k) { return k >= 0 && size_t(k) < m ? tail[size_t(k)] : 0.0f; };
  for (size_t k = 0; k < m; ++k) {
    if (factor == 1) {
      x[k] += tail[k];
      continue;
    }
    const ptrdiff_t c = ptrdiff_t(k);
    x[2 * k] += tail[k];
    if (2 * k + 1 < n)
      x[2 * k + 1] += (9.0f * (wet(c) + wet(c + 1)) - (wet(c - 1) + wet(c + 2))) * (1.0f / 16.0f);
  }
}

// Scales by `drive`, limits to 1.0, then scales by `level` and clamps into -level..level
// (against rounding). The limiter looks ahead: its gain is the running minimum of the gain
// needed over the look-ahead window, smoothed by a box of the same width (so it is never
// above what any sample in reach needs), and it recovers with a one-pole release. For loops
// the gain is computed around the seam so it is continuous there too.
void Limit(std::vector<float>& x, float drive, float level, float fs, float release,
           bool circular) {
  const int n = static_cast<int>(x.size());
  float peak = 0.0f;
  for (float s : x) peak = std::max(peak, std::fabs(s));
  if (peak * drive <= 1.0f || n == 0) {
    const float g = drive * level;
    for (float& s : x) s = std::clamp(s * g, -level, level);
    return;
  }
  const int look = std::max(1, static_cast<int>(0.0015f * fs));
  // need[j - first]: the gain sample j asks for, over the reach of every window; outside the
  // clip a loop wraps around and a one-shot asks for nothing.
  const int first = -look + 1;
  const int width = look + 1;
  const int extent = n + 2 * look - 1;
  std::vector<float> need(static_cast<size_t>(extent));
  for (int e = 0; e < extent; ++e) {
    int j = e + first;
    if (circular) {
      while (j < 0) j += n;
      while (j >= n) j -= n;
    } else if (j < 0 || j >= n) {
      need[e] = 1.0f;
      continue;
    }
    const float v = std::fabs(x[j]) * drive;
    need[e] = v > 1.0f ? 1.0f / v : 1.0f;
  }
  // Sliding minimum over `width` samples (van Herk / Gil-Werman): running minima from the
  // start and from the end of each width-sized block; any window spans one block boundary.
  std::vector<float> fromStart(need.size());
  std::vector<float> fromEnd(need.size());
  for (int b = 0; b < extent; b += width) {
    const int end = std::min(b + width, extent);
    fromStart[b] = need[b];
    for (int e = b + 1; e < end; ++e) fromStart[e] = std::min(fromStart[e - 1], need[e]);
    fromEnd[end - 1] = need[end - 1];
    for (int e = end - 2; e >= b; --e) fromEnd[e] = std::min(fromEnd[e + 1], need[e]);
  }
  // windowMin[k - first] = min need over samples k .. k + look, for k in [first, n - 1]
  std::vector<float> windowMin(static_cast<size_t>(n + look - 1));
  for (size_t w = 0; w < windowMin.size(); ++w)
    windowMin[w] = std::min(fromEnd[w], fromStart[w + look]);
  const float a = static_cast<float>(1.0 - Exp2d(-kLog2E / (release * fs)));
  float g = 1.0f;
  for (int pass = circular ? 0 : 1; pass < 2; ++pass) {
    double box = 0.0;  // sum of windowMin[i .. i + look - 1]
    for (int i = 0; i < look; ++i) box += windowMin[i];
    for (int i = 0; i < n; ++i) {
      if (i > 0) box += static_cast<double>(windowMin[i + look - 1]) - windowMin[i - 1];
      g = std::min(static_cast<float>(box / look), g + (1.0f - g) * a);
      if (pass == 1) x[i] = std::clamp(x[i] * drive * g * level, -level, level);
    }
  }
}

PcmClip Render(const Recipe& r) {
  const float fs = static_cast<float>(r.sampleRate);
  const size_t n = static_cast<size_t>(std::floor(r.duration * fs + 0.5f));
  const size_t overhang =
      r.loop == LoopMode::None
          ? 0
          : std::min(n, static_cast<size_t>(std::floor(r.loopTime * fs + 0.5f)));
  const size_t total = n + overhang;
  std::vector<float> mix(total, 0.0f);
  std::vector<float> layerBuf;
  for (size_t li = 0; li < r.layers.size(); ++li) {
    const Layer& layer = r.layers[li];
    // Only a layer with effects of its own needs a buffer of its own; the others add their
    // voices straight into the mix, which saves two passes over the clip per layer.
    const bool own = !layer.busFilters.empty() || layer.delay.on || layer.reverb.on;
    if (own) layerBuf.assign(total, 0.0f);
    std::vector<float>& target = own ? layerBuf : mix;
    const uint64_t layerSeed = Hash(r.seed, li + 1);
    for (size_t ti = 0; ti < layer.triggers.size(); ++ti) {
      VoiceRenderer v(layer, layer.triggers[ti], Hash(layerSeed, ti), fs);
      v.Render(target);
    }
    if (!own) continue;
    if (!layer.busFilters.empty()) {
      // Shared by all voices, so its sweeps run from the layer's start, not each voice's.
      std::vector<FilterState> states = MakeFilterStates(layer.busFilters);
      const float span = r.duration - layer.start;
      for (size_t i = 0; i < total; i += kBlock) {
        const int m = static_cast<int>(std::min<size_t>(kBlock, total - i));
        const float t = static_cast<float>(i) / fs - layer.start;
        RunFilters(layer.busFilters, states, layerBuf.data() + i, m, t, span, layerSeed, fs);
      }
    }
    if (layer.delay.on) ApplyDelay(layerBuf, layer.delay, fs);
    if (layer.reverb.on) ApplyReverb(layerBuf, layer.reverb, fs);
    for (size_t i = 0; i < total; ++i) mix[i] += layerBuf[i];
  }
  layerBuf = {};
  if (r.delay.on) ApplyDelay(mix, r.delay, fs);
  if (r.reverb.on) ApplyReverb(mix, r.reverb, fs);
  if (r.lowCut > 0.0f) {
    Svf dc;
    const SvfCoef c = MakeSvf(r.lowCut, 0.707, fs);
    for (size_t i = 0; i < total; i += kBlock) {
      const int m = static_cast<int>(std::min<size_t>(kBlock, total - i));
      dc.Run(mix.data() + i, m, c, FilterType::Highpass);
    }
  }
  if (r.loop == LoopMode::Crossfade) {
    // Equal-power fade of the overhang (what would follow the end) into the start: at the seam
    // the loop carries on exactly as the rendering did past its end.
    for (size_t k = 0; k < overhang; ++k) {
      const float w = static_cast<float>(k) / overhang;
      mix[k] = mix[k] * SinTurns(w * 0.25f) + mix[n + k] * SinTurns(w * 0.25f + 0.25f);
    }
  } else if (r.loop == LoopMode::Wrap) {
    for (size_t k = 0; k < overhang; ++k) mix[k] += mix[n + k];
  }
  mix.resize(n);
  PcmClip clip;
  clip.sampleRate = r.sampleRate;
  clip.channels = 1;
  clip.samples = std::move(mix);
  std::vector<float>& out = clip.samples;
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  if (peak > 0.0f) {
    // Normalise to 0 dBFS, push by the master gain, limit back under 0 dBFS, then settle at
    // the requested peak level.
    const float drive = static_cast<float>(DbToGain(r.masterGain)) / peak;
    const float level = static_cast<float>(DbToGain(r.peak));
    Limit(out, drive, level, fs, r.release, r.loop != LoopMode::None);
  }
  if (r.loop == LoopMode::None && r.fade > 0.0f) {
    const size_t f = std::min(n, static_cast<size_t>(r.fade * fs));
    for (size_t k = 0; k < f; ++k) out[n - 1 - k] *= static_cast<float>(k) / f;
  }
  return clip;
}

}  // namespace

std::optional<PcmClip> SynthesizeRecipe(const nlohmann::json& recipe,
                                        std::string_view fileForErrors, std::string& error) {
  Parser parser(fileForErrors);
  Recipe r;
  if (!parser.ReadRecipe(recipe, r)) {
    error = parser.Error();
    return std::nullopt;
  }
  error.clear();
  return Render(r);
}

std::optional<PcmClip> SynthesizeRecipeFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the file";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  json recipe;
  try {
    recipe = json::parse(text.str());
  } catch (const json::exception& e) {
    error = path + ": invalid JSON: " + e.what();
    return std::nullopt;
  }
  return SynthesizeRecipe(recipe, path, error);
}

std::vector<std::string> FindRecipeFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string RecipeName(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

}  // namespace fl
