#pragma once
// The synthesizer's signal processing: the state-variable filter, band-limited oscillators
// and filter chains whose parameters move at the control rate. Internal to the synthesizer.

#include <cstdint>
#include <vector>

#include "platform/audio/SynthMath.h"
#include "platform/audio/SynthRecipe.h"

namespace fl::synth {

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

SvfCoef MakeSvf(double cutoff, double q, double fs);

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

std::vector<FilterState> MakeFilterStates(const std::vector<FilterSpec>& filters);

// Runs one control block through a filter chain; `t` is the time within the span that
// relative sweeps stretch over.
void RunFilters(const std::vector<FilterSpec>& filters, std::vector<FilterState>& states, float* x,
                int m, float t, float span, uint64_t seed, float fs);

}  // namespace fl::synth
