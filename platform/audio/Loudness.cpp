/*
 * Measures clips with libebur128 and filters them to a frequency band. Both the loudness and the
 * peak functions feed the whole clip through Measure and then query the state it returns, which
 * must have been created with the matching mode. The phone-band figure filters a copy first and
 * measures that, so the caller's clip is never changed.
 */
#include "platform/audio/Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace fl {
namespace {

constexpr double kMinimumSeconds = 0.4;  // one R 128 gating block

struct StateDeleter {
  // ebur128_destroy takes the address of the pointer and nulls it; here that is the by-value
  // parameter.
  void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};
using State = std::unique_ptr<ebur128_state, StateDeleter>;

State Measure(const PcmClip& clip, int mode) {
  // Callers turn the null state into minus infinity.
  if (clip.samples.empty() || clip.channels < 1 || clip.sampleRate < 1) return nullptr;
  State st(ebur128_init(static_cast<unsigned>(clip.channels),
                        static_cast<unsigned long>(clip.sampleRate), mode));
  if (!st) return nullptr;
  const size_t frames = clip.samples.size() / static_cast<size_t>(clip.channels);
  ebur128_add_frames_float(st.get(), clip.samples.data(), frames);
  // Without a full block the integrated loudness would have nothing to average. At 48000 Hz the
  // minimum is 19200 frames, so a 4800-frame clip gets 14400 silent ones.
  const size_t minimum = static_cast<size_t>(std::ceil(kMinimumSeconds * clip.sampleRate));
  if (frames < minimum) {
    const std::vector<float> silence((minimum - frames) * static_cast<size_t>(clip.channels), 0.0f);
    ebur128_add_frames_float(st.get(), silence.data(), minimum - frames);
  }
  return st;
}

// One second-order section of a Butterworth filter, direct form II transposed, in double.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0.0, z2 = 0.0;
  double Run(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// Bilinear-transform coefficients for a cutoff fc below fs / 2, all divided by a0 so that Run
// needs no division. The gain at fc equals q.
Biquad Section(double fc, double q, double fs, bool highpass) {
  const double w = 2.0 * 3.14159265358979323846 * fc / fs;
  const double alpha = std::sin(w) / (2.0 * q);
  const double c = std::cos(w);
  const double a0 = 1.0 + alpha;
  Biquad b{};
  if (highpass) {
    b.b0 = (1.0 + c) / 2.0 / a0;
    b.b1 = -(1.0 + c) / a0;
  } else {
    b.b0 = (1.0 - c) / 2.0 / a0;
    b.b1 = (1.0 - c) / a0;
  }
  b.b2 = b.b0;
  b.a1 = -2.0 * c / a0;
  b.a2 = (1.0 - alpha) / a0;
  return b;
}

}  // namespace

double IntegratedLoudness(const PcmClip& clip) {
  const State st = Measure(clip, EBUR128_MODE_I);
  double lufs = -std::numeric_limits<double>::infinity();
  if (st) ebur128_loudness_global(st.get(), &lufs);
  return lufs;
}

PcmClip Band(const PcmClip& clip, double lowHz, double highHz) {
  PcmClip out = clip;
  const double fs = clip.sampleRate;
  // Fourth order on each side: two sections with the Butterworth Qs.
  constexpr double kQ[2] = {0.54119610014619698, 1.3065629648763766};
  // At least 1, since this is also the step of the sample loop, which would not advance with 0.
  const int channels = std::max(1, clip.channels);
  for (int ch = 0; ch < channels; ++ch) {
    // Built anew for each channel, so that one channel's filter memory does not run into the next.
    // The two Qs multiply to 0.707, which puts each cutoff at -3 dB.
    std::vector<Biquad> chain;
    if (lowHz > 0.0)
      for (double q : kQ) chain.push_back(Section(lowHz, q, fs, true));
    // At a 16000 Hz sample rate, a highHz of 8000 is not below half the rate, so the phone band is
    // then only a high-pass.
    if (highHz < fs * 0.5)
      for (double q : kQ) chain.push_back(Section(highHz, q, fs, false));
    for (size_t i = static_cast<size_t>(ch); i < out.samples.size();
         i += static_cast<size_t>(channels)) {
      double v = out.samples[i];
      for (Biquad& b : chain) v = b.Run(v);
      out.samples[i] = static_cast<float>(v);
    }
  }
  return out;
}

PcmClip PhoneBand(const PcmClip& clip) {
  return Band(clip, kPhoneBandLowHz, kPhoneBandHighHz);
}

double PhoneBandLoudness(const PcmClip& clip) {
  return IntegratedLoudness(PhoneBand(clip));
}

double TruePeakDb(const PcmClip& clip) {
  const State st = Measure(clip, EBUR128_MODE_TRUE_PEAK);
  if (!st) return -std::numeric_limits<double>::infinity();
  double peak = 0.0;
  for (int ch = 0; ch < clip.channels; ++ch) {
    double p = 0.0;
    if (ebur128_true_peak(st.get(), static_cast<unsigned>(ch), &p) == EBUR128_SUCCESS)
      peak = std::max(peak, p);
  }
  // The loudest channel counts: peaks of 0.25 and 0.5 give about -6 dB.
  return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

}  // namespace fl
