#pragma once
// Where a run's frames went: each frame's time split into update (the engine's frame),
// draw (filling and rasterising the picture) and present (handing it to the screen), with
// the busiest moments beside them (live particles, draw calls) and the process's peak
// resident memory. `fuselight --stats` prints it at exit; the frame benchmark prints it
// per cracker.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fl {

// Milliseconds; nearest-rank percentiles (p99 of 100 frames is the slowest but one).
struct Percentiles {
  double p50 = 0, p95 = 0, p99 = 0, max = 0;
};

// Of samples in any order; all zero for none.
Percentiles PercentilesOf(std::vector<double> samples);

class FrameStats {
 public:
  enum class Phase { Update, Draw, Present, Total };

  // One frame's phases, in seconds; `frame` is the engine's frame number.
  void AddFrame(int64_t frame, double update, double draw, double present);
  // What the frame just added had to show.
  void NoteLoad(int liveParticles, int drawCalls);

  size_t Frames() const { return frames_.size(); }
  Percentiles Of(Phase phase) const;
  // The frame with the longest total, -1 when there is none.
  int64_t SlowestFrame() const;
  int PeakParticles() const { return peakParticles_; }
  int PeakDrawCalls() const { return peakDrawCalls_; }

 private:
  struct Sample {
    int64_t frame;
    double update, draw, present;
  };
  std::vector<Sample> frames_;
  int peakParticles_ = 0;
  int peakDrawCalls_ = 0;
};

// The most memory the process has held resident so far, in bytes (0 where unknown).
size_t PeakResidentBytes();

}  // namespace fl
