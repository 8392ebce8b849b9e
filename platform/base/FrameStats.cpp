/*
 * Keeps one timing record per frame and computes statistics on demand, so adding a frame is a
 * plain append while a query walks the whole list. Of converts the stored seconds to milliseconds
 * for PercentilesOf, which sorts its own copy and leaves the frame order alone. The load peaks are
 * running maxima, not tied to a frame.
 */
#include "platform/base/FrameStats.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

namespace fl {

Percentiles PercentilesOf(std::vector<double> samples) {
  Percentiles p;
  if (samples.empty()) return p;
  std::sort(samples.begin(), samples.end());
  auto rank = [&](double percent) {
    auto n = static_cast<double>(samples.size());
    // Ranks count from 1: with 10 samples, p95 is ceil(9.5) = 10, the largest, and p50 is the 5th.
    // The clamp keeps the index inside the vector.
    auto i = static_cast<size_t>(std::ceil(percent / 100.0 * n));
    return samples[std::clamp<size_t>(i, 1, samples.size()) - 1];
  };
  p.p50 = rank(50);
  p.p95 = rank(95);
  p.p99 = rank(99);
  p.max = samples.back();
  return p;
}

void FrameStats::AddFrame(int64_t frame, double update, double draw, double present) {
  frames_.push_back({frame, update, draw, present});
}

void FrameStats::NoteLoad(int liveParticles, int drawCalls) {
  peakParticles_ = std::max(peakParticles_, liveParticles);
  peakDrawCalls_ = std::max(peakDrawCalls_, drawCalls);
}

Percentiles FrameStats::Of(Phase phase) const {
  std::vector<double> ms;
  ms.reserve(frames_.size());
  for (const Sample& s : frames_) {
    double seconds = phase == Phase::Update    ? s.update
                     : phase == Phase::Draw    ? s.draw
                     : phase == Phase::Present ? s.present
                                               : s.update + s.draw + s.present;
    ms.push_back(seconds * 1000.0);
  }
  return PercentilesOf(std::move(ms));
}

int64_t FrameStats::SlowestFrame() const {
  auto total = [](const Sample& s) { return s.update + s.draw + s.present; };
  // On a tie max_element returns the first, so the earliest of equally slow frames is reported.
  auto it = std::max_element(frames_.begin(), frames_.end(),
                             [&](const Sample& a, const Sample& b) { return total(a) < total(b); });
  return it == frames_.end() ? -1 : it->frame;
}

size_t PeakResidentBytes() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<size_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

}  // namespace fl
