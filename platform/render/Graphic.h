#pragma once
// Base of everything that shows a picture or text on an object: a tint colour with alpha
// (animations and fades change it) and whether it catches the pointer.

#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace fl {

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // takes pointer presses on its rectangle
  // A second tint a Button lays over `color` for its pressed and disabled looks. Game code
  // reads and writes `color` (a dimmed button is recognised by its alpha) and never sees
  // this one; drawing uses both (DrawnColor).
  Color stateTint = Color::White();

  // What drawing uses: `color` under the state tint, faded with any FadeGroup above.
  Color DrawnColor() const;

  bool IsPointerTarget() const override { return raycastTarget; }
};

}  // namespace fl
