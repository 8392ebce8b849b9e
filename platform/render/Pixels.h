#pragma once
// A picture in memory: 8-bit red, green, blue and alpha per pixel, rows from the top, no
// padding. Texture sources rasterise into it; the device backend turns it into textures and
// PNG files, and reads what it drew back into it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fl {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4

  Pixels() = default;
  // Transparent black.
  Pixels(int w, int h)
      : width(w), height(h), rgba(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0) * 4, 0) {}

  // No picture: what a source gives when it cannot make one.
  bool Empty() const { return width <= 0 || height <= 0; }
  uint8_t* Row(int y) { return rgba.data() + static_cast<size_t>(y) * width * 4; }
  const uint8_t* Row(int y) const { return rgba.data() + static_cast<size_t>(y) * width * 4; }
  // Transparent black outside the picture.
  Rgba At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const uint8_t* p = Row(y) + static_cast<size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  void Set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = Row(y) + static_cast<size_t>(x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }
  // The part from (x, y), w x h; outside the picture it is transparent.
  Pixels Crop(int x, int y, int w, int h) const {
    Pixels out(w, h);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) out.Set(i, j, At(x + i, y + j));
    return out;
  }
};

}  // namespace fl
