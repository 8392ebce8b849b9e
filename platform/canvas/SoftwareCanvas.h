#pragma once
// A frame's textured triangles drawn into 32-bit pixels on the CPU: how the device renderer
// draws on a machine without a GPU and for offscreen pictures.
//
// What it draws, and how:
//   - two triangles that make a parallelogram in one colour (every sprite, glyph run and
//     particle) are filled as one shape, turned or not, the texture sampled bilinearly
//     through the affine map their corners give; nothing is copied or rotated first;
//   - any other triangle is filled with its corners' colours and texture coordinates
//     interpolated (radial fills);
//   - a pixel belongs to a shape when its centre does; edges follow the top-left rule, so
//     shapes that share an edge cover each pixel once.
// Alpha blending is "over" with the texture's alpha premultiplied; additive blending adds
// the light and saturates. Large soft light (an upright round white picture shown at least
// kLightSize pixels across, additive: the glow a bang or a wheel throws around) is gathered
// at a quarter of the resolution in 16 bits per channel and added to the picture, smoothly
// enlarged, before the next alpha-blended draw: light adds up in any order, so only what
// covers it must wait for it, and a screenful of overlapping glows costs a sixteenth. A batch of
// soft white pictures blended "over" (smoke) is likewise composed at half the resolution, in
// order, into a layer of its own, which is then laid over the picture in one pass: "over" is
// associative, so deep piles of puffs cost a quarter, and only their detail finer than two
// pixels (which they do not have) is lost. A picture that is the same at every angle (a
// glow) is drawn upright however it is turned, and the busiest blends (a soft white picture
// over the sky, a flat light over the whole scene) go four pixels at a time. The target
// stays opaque. Every shape is clipped to the clip rectangle row by row, so a shape far larger than
// the target costs no more than the pixels it covers there, and nothing is allocated while drawing.
// A canvas may be given a band of the target's rows: it draws only there, and gathers light and
// smoke only into the layer rows its own rows are blended from, so that canvases on several
// threads, one band each and every shape given to all, draw the picture one canvas draws, to the
// bit; a shape wholly beyond a band's reach costs that band a comparison.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/Pixels.h"

namespace fl {

// A picture ready for the canvas: premultiplied 0xAARRGGBB texels, row by row.
struct CanvasTexture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> texels;
  // White pictures whose shape is all in the alpha (particles, glows) keep only that: a
  // quarter of the memory to read, and a cheaper blend.
  std::vector<uint8_t> alpha;
  bool white = false;
  // Nothing outside the ellipse inscribed in the picture (a dot, a glow): rows of an
  // upright quad are cut to the ellipse before any texel is read.
  bool round = false;
  // A white square picture whose alpha is the same at every angle around its centre (a
  // glow): turned, it looks as it does upright, and is drawn upright (far cheaper).
  bool radial = false;
  bool opaque = false;  // every texel fully covers what is under it
  // No sharp detail (smoke): a batch of them, alpha-blended, is gathered at half the
  // resolution and laid over the picture at once (see SoftwareCanvas).
  bool soft = false;
  bool nearest = false;  // sampled without filtering (crisp checks of the placeholder)
  // Tells this picture from every other made in the process, even one made where it was
  // after it is gone (what a frame drew is compared with what the next one draws).
  uint64_t serial = 0;

  // From straight (not premultiplied) RGBA bytes; null for an empty picture.
  static std::shared_ptr<CanvasTexture> FromPixels(const Pixels& pixels);
  size_t Bytes() const { return texels.size() * sizeof(uint32_t); }
};

// A corner in target pixels; colour in bytes, straight alpha.
struct CanvasVertex {
  float x, y;
  float u, v;  // 0..1 across the texture, v down
  uint8_t r, g, b, a;
};

struct CanvasRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x0 <= x < x1, y0 <= y < y1

  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  // Grows to cover `r` as well; an empty rectangle becomes `r`.
  void Cover(const CanvasRect& r) {
    if (r.Empty()) return;
    if (Empty()) {
      *this = r;
      return;
    }
    x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
  }
};

// Whether triangles `t[0..6)` share an edge and together make a parallelogram in one colour
// whose texture coordinates follow one affine map; if so, its corner `origin` and the two
// next to it.
bool FindParallelogram(const CanvasVertex* v, const uint32_t* t, uint32_t& origin, uint32_t& side1,
                       uint32_t& side2);

// One shape of a batch as the canvas draws it: a parallelogram (its corner `origin` and the
// two next to it, as FindParallelogram gives them) or a triangle (its corners), and the
// rows it spans.
struct CanvasShape {
  uint32_t corner[3] = {0, 0, 0};
  bool parallelogram = false;
  float top = 0, bottom = 0;
  float left = 0, right = 0;
};

// The shapes triangles `indices[0..count)` make, in the order they are drawn, appended:
// found once when a frame is drawn as bands, drawn by every band.
void FindShapes(const CanvasVertex* vertices, const uint32_t* indices, size_t count,
                std::vector<CanvasShape>& shapes);

class SoftwareCanvas {
 public:
  // Draws into `pixels` (0xAARRGGBB or 0x00RRGGBB words; `pitch` in words per row), which
  // must outlive the drawing. The clip rectangle becomes the whole target. Only rows
  // [firstRow, endRow) are drawn, as if the rest were clipped away, with the same pixels
  // there as drawing the whole target: a frame shared among threads gives each one a canvas
  // with a band of rows.
  void Bind(uint32_t* pixels, int width, int height, int pitch, int firstRow = 0,
            int endRow = std::numeric_limits<int>::max());
  // The same for a rectangle of the target (what changed since the last frame): only its
  // pixels are drawn, and they come out as drawing the whole target makes them.
  void Bind(uint32_t* pixels, int width, int height, int pitch, CanvasRect region);
  void SetClip(CanvasRect clip);
  // Every pixel of the target in its rows (its region), clip or not.
  void Fill(uint32_t argb);

  // Triangles `indices[0..count)` over `vertices`; no texture: flat colours.
  void DrawTriangles(const CanvasTexture* texture, BlendMode blend, const CanvasVertex* vertices,
                     const uint32_t* indices, size_t count);
  // The same, as the shapes FindShapes found in them.
  void DrawShapes(const CanvasTexture* texture, BlendMode blend, const CanvasVertex* vertices,
                  const CanvasShape* shapes, size_t count);
  // Adds the gathered light to the picture; call once the last triangles are drawn.
  void Finish() { FlushLight(); }

  static constexpr int kLightSize = 128;     // pixels
  static constexpr int kSoftLightSize = 40;  // pixels, for a soft picture
  static constexpr int kLightScale = 4;      // target pixels per light pixel, each way
  static constexpr int kSoftScale = 2;       // target pixels per soft-layer pixel, each way
  static constexpr int kSoftSize = 16;       // pixels: smaller puffs are drawn as they are

 private:
  void DrawParallelogram(const CanvasTexture* texture, BlendMode blend, const CanvasVertex& origin,
                         const CanvasVertex& side1, const CanvasVertex& side2);
  // A radial picture turned on screen, drawn upright instead; false when it cannot be.
  bool DrawRadialUpright(const CanvasTexture& texture, BlendMode blend, const CanvasVertex& p,
                         const CanvasVertex& a, const CanvasVertex& b);
  void DrawTriangle(const CanvasTexture* texture, BlendMode blend, const CanvasVertex& a,
                    const CanvasVertex& b, const CanvasVertex& c);
  // An upright round white picture's light into the light layer.
  void GatherLight(const CanvasTexture& texture, const CanvasVertex& p, double x0, double y0,
                   double x1, double y1, double u0, double v0, double u1, double v1);
  void FlushLight();
  // A soft picture's parallelogram composed over the soft layer.
  void GatherSoft(const CanvasTexture& texture, const CanvasVertex& p, const CanvasVertex& a,
                  const CanvasVertex& b);
  void FlushSoft();

  void KeepLayerRows();
  uint16_t* LightRow(int ly) {
    return light_.data() + static_cast<size_t>(ly - lightRow0_) * lightWidth_ * 3;
  }
  float* SoftRow(int ly) {
    return soft_.data() + static_cast<size_t>(ly - softRow0_) * softWidth_ * 4;
  }

  uint32_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int pitch_ = 0;
  CanvasRect wholeClip_;                  // as set
  CanvasRect rows_;                       // the band (or region) drawn here
  CanvasRect clip_;                       // both: what is drawn here
  float reachTop_ = 0, reachBottom_ = 0;  // shapes wholly above or below are not seen here
  float reachLeft_ = 0, reachRight_ = 0;  // nor those wholly to either side
  std::vector<CanvasShape> shapes_;       // of the triangles being drawn
  // The light layer: red, green, blue per light pixel, 255 * 256 = full.
  int lightWidth_ = 0, lightHeight_ = 0;
  int lightRow0_ = 0, lightRow1_ = 0;  // the light rows kept: those the band's rows blend
  std::vector<uint16_t> light_;
  CanvasRect lightDirty_;               // in light pixels; empty when there is nothing to add
  std::vector<int> lightColumn_;        // per target column: the light pixel on its left
  std::vector<uint32_t> lightWeight_;   // and how far towards the next one, 0..256
  std::vector<uint16_t> lightWide_[2];  // two light rows enlarged across, while adding
  std::vector<uint8_t> lightBytes_;     // one target row's light
  // The soft layer: premultiplied red, green, blue, alpha per pixel, 0..1.
  int softWidth_ = 0, softHeight_ = 0;
  int softRow0_ = 0, softRow1_ = 0;  // the same for the soft layer
  std::vector<float> soft_;
  CanvasRect softDirty_;                // the rows touched, and the widest span among them
  std::vector<int> softFrom_, softTo_;  // per layer row: the columns touched, [from, to)
  std::vector<float> softRow_;
  std::vector<uint32_t> bandRow_;        // two texel rows blended down, for upright pictures
  std::vector<uint16_t> bandAlpha_;      // the same for a white picture's alpha
  static constexpr int kUprightRun = 8;  // pixels: shorter rows are not worth the band
  std::vector<int> softColumn_;          // per target column: the layer column on its left
  std::vector<float> softWeight_;        // and how far towards the next one, 0..1
};

}  // namespace fl
