#include "platform/audio/SynthEffects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/audio/SynthMath.h"

namespace fl::synth {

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
  // Lows recirculate longest in damped combs, so a bang's thump would hang in the tail as a
  // hum at its own pitch; a yard sends little of it back anyway.
  const float lowCut = r.lowCut > 0.0f ? OnePoleCoef(r.lowCut, rate) : 0.0f;
  float low1 = 0.0f, low2 = 0.0f;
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
    float in = pre[prePos];
    low1 += (in - low1) * lowCut;
    in -= low1;
    low2 += (in - low2) * lowCut;
    in = in - low2 + 1e-20f;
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

}  // namespace fl::synth
