#pragma once
// The game loop without a window: a fixed frame time, no audio device, and pointer input
// from a script, so a test or `fuselight --headless` plays real turns frame by frame and
// gets the same result every time.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Engine.h"

namespace fl {

// A pointer event posted before the given frame; positions are canvas (world) units.
struct ScriptedPointer {
  int64_t frame = 1;  // the first frame is 1
  PointerAction action = PointerAction::Down;
  Vec2 world{};
  int pointerId = 0;
};

class HeadlessDriver {
 public:
  HeadlessDriver(Engine& engine, float frameSeconds);

  void SetScript(std::vector<ScriptedPointer> script);
  // Called before every frame with the number of the frame about to run; it may post input.
  void SetBeforeFrame(std::function<void(Engine&, int64_t frame)> hook);

  // Runs up to `frames` frames; stops early when the game asks to quit or `stop` answers
  // true after a frame. Returns the number of frames run.
  int64_t Run(int64_t frames, const std::function<bool()>& stop = {});

 private:
  Engine& engine_;
  float frameSeconds_;
  std::vector<ScriptedPointer> script_;
  size_t next_ = 0;
  std::function<void(Engine&, int64_t)> beforeFrame_;
};

}  // namespace fl
