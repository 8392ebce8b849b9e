#pragma once
// What reached the world in one frame from outside it: the frame time the device measured
// and the input delivered. Together with the seed, that is all a scene needs to play again
// the same way, which is how a turn is replayed.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/PointerEvent.h"

namespace fl {

struct PointerInput {
  PointerAction action = PointerAction::Down;
  Vec2 world{};  // canvas units, so that another window size plays it at the same place
  int pointerId = 0;
  // Frames between the picture that was on screen when it happened and the frame it was
  // delivered in (1: the last frame shown); a press acts only on what had come into view.
  int64_t age = 1;
};

struct FrameInput {
  int64_t frame = 0;          // the frame it was delivered in
  float unscaledSeconds = 0;  // the frame time the device measured
  bool backKey = false;       // the back key was released
  std::vector<PointerInput> pointers;
};

// Decides, at the start of each frame, how long the frame runs given what the device
// measured; nothing holds the world still for that frame (slow motion shows one step for
// several of the device's frames).
using FramePacer = std::function<std::optional<float>(float measuredSeconds)>;

}  // namespace fl
