#pragma once
// The "Auto" drawing quality: the window reports every frame it shows, and the level steps
// down (high, medium, low; straight to low when most frames take half as long again as they
// may) when frames keep missing the display's pace, and back up a level after a long stretch
// with room to spare. It never changes twice within a few seconds.
//
// Bursts: the frames of a burst's first second are the dearest of a turn and pass; a bang that
// costs a few slow frames is no reason to draw less, so they are not counted, and a change
// waits for a burst's first second to pass (its sparks would thin out in mid-air). Where
// bursts come back to back (a battery's shells, one every fifth of a second) those frames are
// the show itself: then they are counted, and a change that has waited half a second is made.
//
// Only a window's frames move it: a headless run, timed by its fixed frame time, draws at
// high from first frame to last, so that it repeats exactly.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "state/DrawingQuality.h"

namespace fl {
class Engine;
}

struct QualitySteps {
  double holdSeconds = 3.0;            // at least this long between two changes
  double downWindowSeconds = 1;        // the frames a step down looks at
  double downMissShare = 0.2;          // steps down when this share of them missed the budget
  double farOver = 1.5;                // straight to low when most took this much of it or more
  double upAfterSeconds = 5.0;         // the frames a step up looks at, all at this level
  double upMargin = 0.5;               // steps up when 95% of them took at most this share of it
  double burstGuardSeconds = 1.0;      // a burst younger than this holds a change
  double backToBackSeconds = 2.0;      // frames of young bursts are counted when they were
  double backToBackShare = 2.0 / 3;    // this share of the frames this long
  double backToBackWaitSeconds = 0.5;  // and a change waits this long for a gap at most
};

// The stepping alone: frame times in, the level to draw at out.
class QualityGovernor {
 public:
  explicit QualityGovernor(QualitySteps steps = {}) : steps_(steps) {}

  // A frame shown at `now` (seconds, any steady clock) took `seconds` of a `budget`
  // (seconds a frame may take at the display's rate); `burstAge` is the seconds since the
  // last burst began (large when there was none). Returns the level to draw at from now.
  DrawingQuality::Level AddFrame(double now, double seconds, double budget, double burstAge);
  DrawingQuality::Level Current() const { return level_; }
  // Back to high, as a new choice of Auto starts.
  void Reset();

 private:
  struct Sample {
    double at, seconds;
    bool inBurst;  // in a burst's first second
  };
  void Change(DrawingQuality::Level to, double now);

  QualitySteps steps_;
  DrawingQuality::Level level_ = DrawingQuality::Level::High;
  std::deque<Sample> samples_;  // since the last change, the newest last
  double since_ = -1e300;       // when the level last changed
  double pending_ = -1;         // since when a step down waits for a burst; negative: none
};

// Feeds a window's frames to a governor while the stored level is Auto, and makes the engine
// draw at the level it gives; the play area's bursts (Session(engine).lastBurstAt) hold it.
// The desktop program keeps one per window.
class AutoQuality {
 public:
  struct Change {
    int64_t frame;
    DrawingQuality::Level to;
  };
  // A frame shown: `seconds` it took, `budget` the display's frame time.
  void FrameShown(fl::Engine& engine, double seconds, double budget);
  const std::vector<Change>& Changes() const { return changes_; }

 private:
  QualityGovernor governor_;
  bool following_ = false;
  std::vector<Change> changes_;
};
