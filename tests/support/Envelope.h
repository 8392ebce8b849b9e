#pragma once
// How alike two sounds are in their course: the correlation of their loudness over time, in
// short windows. Two renderings of one sound with new noise measure close to 1; sounds whose
// moments, decays and parts differ measure well below it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/audio/Wav.h"

namespace fltest {

// The loudness of `clip` in dB in windows of `seconds` (channels summed), no lower than 60 dB
// under its loudest window, so that silence and a faint tail weigh as one.
inline std::vector<double> EnvelopeDb(const fl::PcmClip& clip, double seconds = 0.003) {
  const int channels = std::max(1, clip.channels);
  const auto window = static_cast<size_t>(std::max(1.0, seconds * clip.sampleRate));
  const size_t frames = clip.samples.size() / static_cast<size_t>(channels);
  std::vector<double> out;
  for (size_t start = 0; start + window <= frames; start += window) {
    double energy = 0.0;
    for (size_t f = start; f < start + window; ++f) {
      double sum = 0.0;
      for (int c = 0; c < channels; ++c) sum += clip.samples[f * channels + c];
      energy += sum * sum;
    }
    out.push_back(10.0 * std::log10(energy / static_cast<double>(window) + 1e-20));
  }
  if (out.empty()) return out;
  const double floor = *std::max_element(out.begin(), out.end()) - 60.0;
  for (double& v : out) v = std::max(v, floor);
  return out;
}

// Pearson's correlation of the two envelopes over the shorter one; 1 when either is flat.
inline double EnvelopeCorrelation(const fl::PcmClip& a, const fl::PcmClip& b,
                                  double seconds = 0.003) {
  const std::vector<double> x = EnvelopeDb(a, seconds), y = EnvelopeDb(b, seconds);
  const size_t n = std::min(x.size(), y.size());
  if (n < 2) return 1.0;
  double mx = 0.0, my = 0.0;
  for (size_t i = 0; i < n; ++i) mx += x[i], my += y[i];
  mx /= static_cast<double>(n);
  my /= static_cast<double>(n);
  double sxy = 0.0, sx = 0.0, sy = 0.0;
  for (size_t i = 0; i < n; ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sx += (x[i] - mx) * (x[i] - mx);
    sy += (y[i] - my) * (y[i] - my);
  }
  return sx > 0.0 && sy > 0.0 ? sxy / std::sqrt(sx * sy) : 1.0;
}

}  // namespace fltest
