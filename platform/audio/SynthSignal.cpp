/*
 * Derives state-variable filter coefficients and runs chains of filters over a sample buffer in
 * place. MakeFilterStates must be given the same filter list as RunFilters, which pairs filters
 * and states by index. RunFilters evaluates the sweeps once per call, so coefficients hold still
 * within a block while the stage states carry over to the next.
 */
#include "platform/audio/SynthSignal.h"

#include <algorithm>
#include <cmath>

namespace fl::synth {

SvfCoef MakeSvf(double cutoff, double q, double fs) {
  // Keeps fc / fs at or below 0.45, short of the tangent's pole at 0.5: with fs = 44100 the
  // ceiling is 19845.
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
  // Subtracting s takes 1 off the diagonal only: g = k = 1 makes a1, a2 and a3 all 1/3, so a11 =
  // -1/3 and a22 = 1/3.
  c.a11 = static_cast<float>(2.0 * a1 - 1.0);
  c.a12 = static_cast<float>(-2.0 * a2);
  c.b1 = static_cast<float>(2.0 * a2);
  c.a21 = static_cast<float>(2.0 * a2);
  c.a22 = static_cast<float>(1.0 - 2.0 * a3);
  c.b2 = static_cast<float>(2.0 * a3);
  c.k = static_cast<float>(k);
  return c;
}

std::vector<FilterState> MakeFilterStates(const std::vector<FilterSpec>& filters) {
  std::vector<FilterState> states;
  for (const FilterSpec& f : filters) {
    FilterState s;
    // A stage is second order, so order 4 takes two. RunFilters reads stages[0] of a non-formant
    // filter, so its order must be at least 2.
    s.stages.resize(f.type == FilterType::Formant ? f.formants.size() : f.order / 2);
    states.push_back(std::move(s));
  }
  return states;
}

void RunFilters(const std::vector<FilterSpec>& filters, std::vector<FilterState>& states, float* x,
                int m, float t, float span, uint64_t seed, float fs) {
  for (size_t fi = 0; fi < filters.size(); ++fi) {
    const FilterSpec& f = filters[fi];
    FilterState& st = states[fi];
    if (f.type != FilterType::Formant) {
      float cutoff = f.cutoff.At(t, span);
      // The LFO moves the cutoff in octaves: a product of 1 doubles it, -1 halves it. Mixing in fi
      // gives each filter of the chain a different seed.
      if (f.lfo.Active()) cutoff *= Exp2(f.lfo.depth * f.lfo.At(t, seed ^ (0xF17 + fi)));
      const SvfCoef c = st.stages[0].Coef(cutoff, f.q, fs);
      // The stages share stage 0's coefficients and run in series, each filtering what the one
      // before left in x.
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
      // Band output peaks at q, so multiplying by k = 1/q makes the gain the level at the centre,
      // whatever the q.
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
        // Only the formants' sum reaches x, with no dry signal; an empty formant list therefore
        // silences the block.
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

}  // namespace fl::synth
