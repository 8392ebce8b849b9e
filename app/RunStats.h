#pragma once
// What `fuselight --stats` prints at exit: one JSON line with the frame times of the run
// (update, draw, present: p50, p95, p99 and max in milliseconds), the slowest frame's
// number, the most particles alive and draw calls in one frame, and the peak resident
// memory of the process.
//
//   {"frames":600,"update":{"p50":0.1,...},"draw":{...},"present":{...},"total":{...},
//    "slowestFrame":371,"peakParticles":9303,"peakDrawCalls":70,"peakResidentMB":61.2,
//    "firstFrameMs":64.2,"fps":59.8,"qualityChanges":[{"frame":212,"to":"Medium"}]}
//
// firstFrameMs: from the program's start (once the system has loaded it) to its first frame
// presented in a window; null headless. fl_startup_bench times the same moment from exec.
// fps: frames shown a second of real time, from the first frame to the last. qualityChanges:
// every step the automatic drawing quality took, at which frame and to which level.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/FrameStats.h"

namespace fl {
class Engine;
}

class RunStats {
 public:
  explicit RunStats(fl::Engine& engine) : engine_(engine) {}

  // A frame the run has shown (times in seconds; a headless frame draws and presents
  // nothing).
  void AddFrame(int64_t frame, double update, double draw, double present, int drawCalls);
  // For a loop that only says that a frame has run: its update time is what passed since
  // the last call (or since this object was made).
  void FrameRan(int64_t frame);
  // A frame has been presented in the window.
  void Presented();
  // The automatic drawing quality stepped to `level` ("Medium") at `frame`.
  void QualityChanged(int64_t frame, const std::string& level);

  std::string JsonLine() const;

 private:
  fl::Engine& engine_;
  fl::FrameStats stats_;
  double last_ = -1;
  double firstPresented_ = -1;                   // seconds after the program's start
  double firstFrameAt_ = -1, lastFrameAt_ = -1;  // steady seconds
  std::vector<std::pair<int64_t, std::string>> qualityChanges_;
};

// Seconds on a steady clock.
double SteadySeconds();
