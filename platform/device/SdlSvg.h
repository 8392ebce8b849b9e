#pragma once
// The device backend's vector rasteriser: SDL_image's SVG loader.

#include "platform/render/SvgRasterizer.h"

namespace fl {

class SdlSvg final : public SvgRasterizer {
 public:
  Pixels Rasterize(std::string_view svg, int width, int height, std::string& error) const override;
  // Each call parses and rasterises on its own; SDL keeps its error text per thread.
  bool ThreadSafe() const override { return true; }
};

}  // namespace fl
