#pragma once
// What tells two crackers apart to a player, measured: how much of their pictures at the
// height of their shows differs, and how much their turns' sounds differ over time. Used
// by the catalogue_check tool; the thresholds are explained in the README (Content tools).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/Wav.h"
#include "platform/render/Pixels.h"

namespace catalogue_check {

// A picture seen from arm's length: 54x96 cells, each the mean colour of its block.
struct Thumb {
  int width = 54, height = 96;
  std::vector<float> rgb;  // width * height * 3, 0..255
};

inline Thumb MakeThumb(const fl::Pixels& picture) {
  Thumb t;
  t.rgb.assign(static_cast<size_t>(t.width * t.height * 3), 0.0f);
  if (picture.Empty()) return t;
  std::vector<int> counts(static_cast<size_t>(t.width * t.height), 0);
  for (int y = 0; y < picture.height; ++y) {
    int ty = y * t.height / picture.height;
    for (int x = 0; x < picture.width; ++x) {
      int tx = x * t.width / picture.width;
      size_t cell = static_cast<size_t>(ty * t.width + tx);
      fl::Rgba c = picture.At(x, y);
      t.rgb[cell * 3] += c.r;
      t.rgb[cell * 3 + 1] += c.g;
      t.rgb[cell * 3 + 2] += c.b;
      ++counts[cell];
    }
  }
  for (size_t cell = 0; cell < counts.size(); ++cell)
    for (int k = 0; k < 3; ++k) t.rgb[cell * 3 + k] /= std::max(counts[cell], 1);
  return t;
}

// A cell differs when one of its colours is this far apart (of 255): a different glow, a
// different body, a burst where the other has sky; not a flicker of a star.
inline constexpr float kCellTolerance = 40.0f;

inline bool CellsDiffer(const Thumb& a, const Thumb& b, size_t i) {
  float d = 0;
  for (int k = 0; k < 3; ++k) d = std::max(d, std::fabs(a.rgb[i * 3 + k] - b.rgb[i * 3 + k]));
  return d > kCellTolerance;
}

// The backdrop every picture shares: each cell's median over `thumbs` (three or more make
// a burst in one picture no part of it).
inline Thumb Backdrop(const std::vector<Thumb>& thumbs) {
  Thumb out;
  out.rgb.assign(static_cast<size_t>(out.width * out.height * 3), 0.0f);
  std::vector<float> values;
  for (size_t i = 0; i < out.rgb.size(); ++i) {
    values.clear();
    for (const Thumb& t : thumbs)
      if (t.rgb.size() == out.rgb.size()) values.push_back(t.rgb[i]);
    if (values.empty()) continue;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    out.rgb[i] = values[values.size() / 2];
  }
  return out;
}

// Of the cells where either picture shows something over `backdrop` (its cracker, its
// show), the share (0..1) where the two differ: a sparkler's small flame counts as much
// as a battery's whole sky, and the shared backdrop does not count at all.
inline double PictureDifference(const Thumb& a, const Thumb& b, const Thumb& backdrop) {
  const size_t cells = a.rgb.size() / 3;
  if (cells == 0 || b.rgb.size() != a.rgb.size() || backdrop.rgb.size() != a.rgb.size()) return 1.0;
  size_t shown = 0, differ = 0;
  for (size_t i = 0; i < cells; ++i) {
    if (!CellsDiffer(a, backdrop, i) && !CellsDiffer(b, backdrop, i)) continue;
    ++shown;
    differ += CellsDiffer(a, b, i);
  }
  return shown ? static_cast<double>(differ) / static_cast<double>(shown) : 0.0;
}

// Two pictures are near-copies when less than this share of what they show differs: the
// same shell in two sky shots differs in 4%, two batteries whose height is one white flash
// over the whole sky in 13%, while batteries of other boxes and shells differ in 21% or
// more, three sparklers on one stick with sparks of other colours in 25-30%, and nearly
// every pair in over 30%. A pair near the line is a prompt to look at both pictures.
inline constexpr double kNearCopyPictures = 0.2;

// A turn's sound over time: its loudness (dB) and brightness (zero crossings a sample) in
// windows of 50 ms, and a hash of every sample.
struct SoundPrint {
  uint64_t hash = 0;
  std::vector<float> loudness;
  std::vector<float> brightness;
};

inline constexpr float kQuiet = -60.0f;  // dB; anything below is silence

inline SoundPrint MakeSoundPrint(const fl::PcmClip& clip) {
  SoundPrint p;
  uint64_t h = 0xcbf29ce484222325ull;
  for (float s : clip.samples) {
    int32_t q = static_cast<int32_t>(std::lround(s * 32767.0f));
    for (int k = 0; k < 4; ++k) h = (h ^ ((q >> (8 * k)) & 0xff)) * 0x100000001b3ull;
  }
  p.hash = h;
  const int channels = std::max(clip.channels, 1);
  const size_t window = static_cast<size_t>(clip.sampleRate / 20);
  const size_t frames = clip.samples.size() / static_cast<size_t>(channels);
  for (size_t start = 0; start + window <= frames; start += window) {
    double energy = 0;
    size_t crossings = 0;
    float last = 0;
    for (size_t f = start; f < start + window; ++f) {
      float mono = 0;
      for (int c = 0; c < channels; ++c) mono += clip.samples[f * channels + c];
      mono /= static_cast<float>(channels);
      energy += static_cast<double>(mono) * mono;
      crossings += (mono > 0) != (last > 0);
      last = mono;
    }
    double rms = std::sqrt(energy / static_cast<double>(window));
    float db = rms > 0 ? static_cast<float>(20.0 * std::log10(rms)) : kQuiet;
    p.loudness.push_back(std::max(db, kQuiet));
    p.brightness.push_back(static_cast<float>(crossings) / static_cast<float>(window));
  }
  return p;
}

// How far apart two turns sound, window by window over the longer one (the shorter is
// silent past its end): the mean of the loudness difference in dB, plus the brightness
// difference where either is heard, weighed so that a step from a bang to a hiss (about
// 0.1 crossings a sample) counts like 10 dB.
inline double SoundDifference(const SoundPrint& a, const SoundPrint& b) {
  if (a.hash == b.hash) return 0;
  const size_t n = std::max(a.loudness.size(), b.loudness.size());
  if (n == 0) return 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    float la = i < a.loudness.size() ? a.loudness[i] : kQuiet;
    float lb = i < b.loudness.size() ? b.loudness[i] : kQuiet;
    float ba = i < a.brightness.size() ? a.brightness[i] : 0;
    float bb = i < b.brightness.size() ? b.brightness[i] : 0;
    sum += std::fabs(la - lb);
    if (la > kQuiet + 20 || lb > kQuiet + 20) sum += 100.0 * std::fabs(ba - bb);
  }
  return sum / static_cast<double>(n);
}

// Two turns sound alike when they are less than this far apart: turns of other recipes
// are 1.7 apart or more, ground crackers on other takes and pitches of the bang recipes
// 0.23 to 0.49: close enough to be worth listening to both.
inline constexpr double kAlikeSounds = 0.5;

struct Pair {
  int32_t a = 0, b = 0;
  double measure = 0;
};

// The pairs of `numbers` whose `distance` is below `threshold`, closest first.
inline std::vector<Pair> Closer(const std::vector<int32_t>& numbers,
                                const std::function<double(size_t, size_t)>& distance,
                                double threshold) {
  std::vector<Pair> pairs;
  for (size_t i = 0; i < numbers.size(); ++i)
    for (size_t j = i + 1; j < numbers.size(); ++j) {
      double d = distance(i, j);
      if (d < threshold) pairs.push_back({numbers[i], numbers[j], d});
    }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& x, const Pair& y) { return x.measure < y.measure; });
  return pairs;
}

}  // namespace catalogue_check
