#pragma once
// A pointer (mouse or one finger) as components see it.

#include "platform/base/Math.h"

namespace fl {

class Object;

enum class PointerAction { Down, Move, Up };

struct PointerEvent {
  int pointerId = 0;
  Vec2 position{};            // screen pixels, y down
  Vec2 delta{};               // screen pixels moved since the previous event of this pointer
  Vec2 pressPosition{};       // where it went down
  Object* pressed = nullptr;  // the object that took the press
  bool dragging = false;
};

}  // namespace fl
