/*
 * Combines a graphic's colour, its state tint and the fade inherited from groups above it.
 */
#include "platform/render/Graphic.h"

#include "platform/core/Object.h"
#include "platform/render/FadeGroup.h"

namespace fl {

Color Graphic::DrawnColor() const {
  // Group fade affects alpha only: 0.8 under tint 0.5 and fade 0.5 gives 0.2.
  return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b,
          color.a * stateTint.a * FadeGroup::AlphaAbove(Owner())};
}

}  // namespace fl
