#pragma once
// Turns SVG text into pixels. The device backend supplies it as a service of every engine;
// sprites rasterise through it at the size the screen needs.

#include <string>
#include <string_view>

#include "platform/render/Pixels.h"

namespace fl {

class SvgRasterizer {
 public:
  virtual ~SvgRasterizer() = default;
  // Exactly width x height pixels of the picture `svg` describes, or an empty picture with
  // the reason in `error`.
  virtual Pixels Rasterize(std::string_view svg, int width, int height,
                           std::string& error) const = 0;
  // Whether Rasterize may be called from several threads at once.
  virtual bool ThreadSafe() const { return false; }
};

}  // namespace fl
