#pragma once
// Base of everything that shows a picture or text on an object: a tint colour with alpha
// (animations and fades change it) and whether it catches the pointer.

#include "platform/Component.h"
#include "platform/Math.h"

namespace fl {

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // takes pointer presses on its rectangle

  bool IsPointerTarget() const override { return raycastTarget; }
};

}  // namespace fl
