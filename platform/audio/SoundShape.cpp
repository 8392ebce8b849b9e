/*
 * Every function here that takes a clip folds it to mono doubles, then works either in time, on
 * sums of squares over short windows, or in frequency, on a zero-padded FFT summed into
 * third-octave bands. MeasureShape finds the onset once and places the crack, the later windows
 * and the tail relative to it; its loudness figures come from libebur128 over the whole clip. The
 * two comparisons reuse the same helpers, one on 10 ms envelopes and one on normalised band
 * levels. No state is kept between calls.
 */
#include "platform/audio/SoundShape.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <numeric>
#include <tuple>

#include "platform/audio/Loudness.h"

namespace fl {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTiny = 1e-30;  // keeps the logarithm of silence finite
constexpr int kFirstBand = 14;   // 10^(14/10) = 25 Hz
constexpr int kLastBand = 42;    // 10^(42/10) = 15.8 kHz
constexpr double kWindowSeconds = 0.010;
constexpr double kTailSeconds = 0.150;

// Expects an energy, not an amplitude, hence the factor 10. Zero energy comes out as -300 dB.
double Db(double energy) {
  return 10.0 * std::log10(energy + kTiny);
}

// Averages the channels of each frame. The integer division drops an incomplete last frame: 7
// stereo samples give 3 frames.
std::vector<double> Mono(const PcmClip& clip) {
  const size_t channels = static_cast<size_t>(std::max(1, clip.channels));
  std::vector<double> out(clip.samples.size() / channels, 0.0);
  for (size_t f = 0; f < out.size(); ++f) {
    double s = 0.0;
    for (size_t c = 0; c < channels; ++c) s += clip.samples[f * channels + c];
    out[f] = s / static_cast<double>(channels);
  }
  return out;
}

// The threshold is 1% of the peak, which is -40 dB. In a silent clip the threshold is 0, so the
// first sample passes; the last return serves an empty vector.
size_t Onset(const std::vector<double>& x) {
  double peak = 0.0;
  for (double s : x) peak = std::max(peak, std::fabs(s));
  for (size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) >= peak * 0.01) return i;
  return 0;
}

// In-place radix-2 transform; the length is a power of two.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Reorders into bit-reversed positions: j counts with its carry running from the top bit down,
  // so for n = 8 it goes 4, 2, 6, 1 as i goes 1, 2, 3, 4. The i < j test swaps each pair once;
  // without it the second visit would undo the first.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Joins neighbouring half-length transforms until one spans the array. Nothing is scaled, so
  // energies grow with n.
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2.0 * kPi / static_cast<double>(len);
    const std::complex<double> step(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// Energy per bin (bin k at k * fs / size) of x[from..]; at least 1 Hz resolution is kept
// for the lowest third-octaves.
struct Spectrum {
  std::vector<double> power;
  double binHz = 1.0;
  // The range is half-open: a bin exactly at hi is left out, so ranges that share an edge count no
  // bin twice. With bins of 0.732 Hz an edge at 150 Hz puts bin 204 below and bin 205 above.
  double Between(double lo, double hi) const {
    double e = 0.0;
    const size_t a = static_cast<size_t>(std::max(0.0, std::ceil(lo / binHz)));
    const size_t b = std::min(power.size(), static_cast<size_t>(std::ceil(hi / binHz)));
    for (size_t k = a; k < b; ++k) e += power[k];
    return e;
  }
};

// At 48 kHz a clip of up to a second is padded to 65536 points, 0.732 Hz per bin. A start past the
// end gives a spectrum of zeros.
Spectrum PowerSpectrum(const std::vector<double>& x, size_t from, int sampleRate) {
  size_t n = 1;
  const size_t len = from < x.size() ? x.size() - from : 0;
  while (n < std::max<size_t>(len, static_cast<size_t>(sampleRate))) n <<= 1;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < len; ++i) a[i] = x[from + i];
  Fft(a);
  Spectrum s;
  s.binHz = static_cast<double>(sampleRate) / static_cast<double>(n);
  s.power.resize(n / 2 + 1);
  // Inner bins are doubled to include their negative-frequency mirror; bin 0 and bin n / 2 have
  // none. The power still carries the factor n, so compare levels from transforms of different
  // lengths only after normalising them.
  for (size_t k = 0; k <= n / 2; ++k) s.power[k] = std::norm(a[k]) * (k == 0 || k == n / 2 ? 1 : 2);
  return s;
}

// Each band reaches half a step to either side of its centre, so neighbours meet: band 30 covers
// about 891 to 1122 Hz. The result has 29 entries whatever the input, which lets callers take its
// maximum unchecked.
std::vector<double> BandLevels(const Spectrum& s) {
  std::vector<double> levels;
  for (int b = kFirstBand; b <= kLastBand; ++b) {
    const double centre = std::pow(10.0, b / 10.0);
    levels.push_back(Db(s.Between(centre * std::pow(10.0, -0.05), centre * std::pow(10.0, 0.05))));
  }
  return levels;
}

// Only whole windows count; leftover samples at the end are dropped. The values are sums, not
// means, so compare only windows of equal width.
std::vector<double> WindowEnergies(const std::vector<double>& x, size_t width, size_t hop,
                                   size_t from = 0) {
  std::vector<double> out;
  for (size_t s = from; s + width <= x.size(); s += hop) {
    double e = 0.0;
    for (size_t i = s; i < s + width; ++i) e += x[i] * x[i];
    out.push_back(e);
  }
  return out;
}

std::pair<double, double> MomentaryMax(const PcmClip& clip) {
  auto measure = [](const std::vector<double>& x, int rate) {
    ebur128_state* st = ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_M);
    // Stays the result when no state can be created or no reading succeeds.
    double best = -std::numeric_limits<double>::infinity();
    if (!st) return best;
    const size_t hop = static_cast<size_t>(rate / 100);
    // The clip, then 400 ms of silence so a short one is judged over a whole window too.
    std::vector<double> padded = x;
    padded.resize(x.size() + static_cast<size_t>(rate * 0.4), 0.0);
    // Reads the meter after every 10 ms of input, so the maximum is caught wherever the loudest
    // 400 ms falls, to within one hop.
    for (size_t s = 0; s < padded.size(); s += hop) {
      const size_t frames = std::min(hop, padded.size() - s);
      ebur128_add_frames_double(st, padded.data() + s, frames);
      double m = 0.0;
      if (ebur128_loudness_momentary(st, &m) == EBUR128_SUCCESS) best = std::max(best, m);
    }
    ebur128_destroy(&st);
    return best;
  };
  PcmClip mono;
  mono.sampleRate = clip.sampleRate;
  mono.channels = 1;
  const std::vector<double> x = Mono(clip);
  mono.samples.assign(x.begin(), x.end());
  const PcmClip phone = PhoneBand(mono);
  const std::vector<double> p(phone.samples.begin(), phone.samples.end());
  return {measure(x, clip.sampleRate), measure(p, clip.sampleRate)};
}

std::vector<double> EnvelopeDb(const std::vector<double>& x, int rate) {
  const size_t w = static_cast<size_t>(rate * kWindowSeconds);
  std::vector<double> env = WindowEnergies(x, w, w);
  double top = kTiny;
  for (double e : env) top = std::max(top, e);
  // Without the floor, silent windows near -300 dB would outweigh the differences between audible
  // ones in the correlation.
  for (double& e : env) e = std::max(Db(e), Db(top) - 50.0);
  return env;
}

}  // namespace

// Index 0 is 25 Hz and index 16 is 1 kHz. The index is not checked against the number of bands.
double ThirdOctaveCentre(size_t index) {
  return std::pow(10.0, (kFirstBand + static_cast<double>(index)) / 10.0);
}

std::vector<double> ThirdOctaveLevels(const PcmClip& clip, double fromSeconds) {
  const std::vector<double> x = Mono(clip);
  return BandLevels(PowerSpectrum(
      x, static_cast<size_t>(std::max(0.0, fromSeconds) * clip.sampleRate), clip.sampleRate));
}

SoundShape MeasureShape(const PcmClip& clip) {
  SoundShape shape;
  const std::vector<double> x = Mono(clip);
  // Returns the defaults, so an empty clip reports 0 for its loudness, not -inf.
  if (x.empty() || clip.sampleRate < 1) return shape;
  const int rate = clip.sampleRate;
  const size_t onset = Onset(x);
  const size_t w = static_cast<size_t>(rate * kWindowSeconds);

  const std::vector<double> crack = WindowEnergies(x, w, w, onset);
  // Starts one window after the onset so that no later window overlaps the crack.
  const std::vector<double> later =
      WindowEnergies(x, w, static_cast<size_t>(rate / 1000), onset + w);
  const double loudestLater = later.empty() ? 0.0 : *std::max_element(later.begin(), later.end());
  shape.crackOverBodyDb = crack.empty() || loudestLater <= 0.0
                              ? std::numeric_limits<double>::infinity()
                              : Db(crack.front()) - Db(loudestLater);

  const Spectrum whole = PowerSpectrum(x, 0, rate);
  // Between leaves out its upper edge, so the last one lies a bin beyond half the sample rate to
  // keep that final bin in the top share.
  const double edges[5] = {0.0, kShapeBandEdgesHz[0], kShapeBandEdgesHz[1], kShapeBandEdgesHz[2],
                           rate * 0.5 + whole.binHz};
  double total = 0.0;
  for (int b = 0; b < 4; ++b) total += shape.bandShare[b] = whole.Between(edges[b], edges[b + 1]);
  for (double& share : shape.bandShare) share = total > 0.0 ? share / total : 0.0;

  // When the clip ends before this point all bands read -300 dB, so the excess is 0 and ringHz is
  // the centre of band 1, 31.6 Hz.
  const std::vector<double> tail =
      BandLevels(PowerSpectrum(x, onset + static_cast<size_t>(rate * kTailSeconds), rate));
  const double top = *std::max_element(tail.begin(), tail.end());
  shape.ringDb = -std::numeric_limits<double>::infinity();
  // The end bands lack a neighbour and are not candidates. For levels -20, -8 and -24 the middle
  // band's excess is -8 + 22 = 14 dB; on a tie the lower band stays.
  for (size_t b = 1; b + 1 < tail.size(); ++b) {
    if (tail[b] < top - 50.0) continue;
    const double excess = tail[b] - 0.5 * (tail[b - 1] + tail[b + 1]);
    if (excess > shape.ringDb) shape.ringDb = excess, shape.ringHz = ThirdOctaveCentre(b);
  }

  std::tie(shape.momentaryMax, shape.phoneMomentaryMax) = MomentaryMax(clip);
  return shape;
}

// Pairs windows by index from the start of each clip without aligning onsets, so a delayed take
// scores lower. A constant level difference has no effect, since the means are subtracted.
double EnvelopeCorrelation(const PcmClip& a, const PcmClip& b) {
  const std::vector<double> ea = EnvelopeDb(Mono(a), a.sampleRate);
  const std::vector<double> eb = EnvelopeDb(Mono(b), b.sampleRate);
  // Up to where either still sounds: two silences agree, and would say nothing of the sounds.
  size_t n = std::min(ea.size(), eb.size());
  const double floorA = ea.empty() ? 0.0 : *std::min_element(ea.begin(), ea.end());
  const double floorB = eb.empty() ? 0.0 : *std::min_element(eb.begin(), eb.end());
  while (n > 0 && ea[n - 1] <= floorA && eb[n - 1] <= floorB) --n;
  if (n < 2) return 1.0;
  const double ma = std::accumulate(ea.begin(), ea.begin() + ptrdiff_t(n), 0.0) / double(n);
  const double mb = std::accumulate(eb.begin(), eb.begin() + ptrdiff_t(n), 0.0) / double(n);
  double sab = 0.0, saa = 0.0, sbb = 0.0;
  for (size_t i = 0; i < n; ++i) {
    sab += (ea[i] - ma) * (eb[i] - mb);
    saa += (ea[i] - ma) * (ea[i] - ma);
    sbb += (eb[i] - mb) * (eb[i] - mb);
  }
  // A flat envelope has no variance to divide by and counts as agreement.
  return saa > 0.0 && sbb > 0.0 ? sab / std::sqrt(saa * sbb) : 1.0;
}

double SpectralDistanceDb(const PcmClip& a, const PcmClip& b) {
  auto normalised = [](const PcmClip& c) {
    std::vector<double> l = ThirdOctaveLevels(c);
    double total = 0.0;
    for (double v : l) total += std::pow(10.0, v / 10.0);
    // Subtracting the total removes both overall loudness and transform length: two equal bands
    // holding all the energy each come out near -3 dB.
    for (double& v : l) v -= Db(total);
    return l;
  };
  const std::vector<double> la = normalised(a), lb = normalised(b);
  const double top =
      std::max(*std::max_element(la.begin(), la.end()), *std::max_element(lb.begin(), lb.end()));
  double sum = 0.0;
  int bands = 0;
  for (size_t i = 0; i < la.size(); ++i) {
    if (std::max(la[i], lb[i]) < top - 40.0) continue;
    // Raising the quieter side to the cutoff bounds each difference at 40 dB: with top at -5,
    // levels of -5 and -70 differ by 40, not 65.
    const double d = std::max(la[i], top - 40.0) - std::max(lb[i], top - 40.0);
    sum += d * d;
    ++bands;
  }
  return bands > 0 ? std::sqrt(sum / bands) : 0.0;
}

}  // namespace fl
