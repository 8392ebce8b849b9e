#pragma once
// What one frame shows, as textured triangles in canvas (world) units, in drawing order.
// Components add to it from Draw() while the renderer walks the tree; the renderer turns
// it into pixels (batched by texture and blend mode) and the headless driver can skip it.
//
// Textures are described, not owned: a TextureSource says how to make the pixels at a
// given size, so vector art and text are rasterised at the size the window needs and
// cached by the renderer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/Pixels.h"

namespace fl {

enum class BlendMode { Alpha, Additive };

class TextureSource {
 public:
  virtual ~TextureSource() = default;
  // Identifies the pixels; two sources with the same key are the same picture.
  virtual const std::string& Key() const = 0;
  // Size in canvas units at which it was authored (SVG view box, text extent).
  virtual Vec2 NativeSize() const = 0;
  // Exactly w x h pixels, or an empty picture if it cannot be made (the renderer then shows
  // a placeholder). Called rarely: results are cached per size.
  virtual Pixels Rasterize(int width, int height) const = 0;
  // Whether a bigger raster than the on-screen size is useless (true for bitmaps).
  virtual bool FixedResolution() const { return false; }
  // Whether it must keep its full resolution on a device of lower quality (text, which
  // turns unreadable long before a picture looks soft).
  virtual bool KeepsResolution() const { return false; }
  // Whether it has no sharp detail at all (a puff of smoke, a glow): a CPU may gather many
  // of them at a lower resolution and lay the sum over the picture, smoothly enlarged.
  virtual bool Soft() const { return false; }
  // Whether Rasterize may run on another thread than the main one, at the same time as
  // anything else (it reads only what the source holds, or services that allow it).
  virtual bool RasterizesAnywhere() const { return false; }
  // Nonzero: the pictures of one lineage replace one another (a label's words as they
  // change): one not made yet may be shown as the newest made of its lineage for the frame
  // or two it takes to make it, so that a count running up changes no frame's time.
  virtual uint64_t Lineage() const { return 0; }
};

struct Vertex {
  Vec2 position;  // canvas units
  Color color;
  Vec2 uv;  // 0..1 across the texture
};

struct DrawCommand {
  std::shared_ptr<const TextureSource> texture;  // null: flat colour
  Vec2 rasterSize{};  // canvas units the texture is shown at (the renderer scales to pixels)
  BlendMode blend = BlendMode::Alpha;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

class DrawList {
 public:
  // A textured rectangle: local corners rectMin..rectMax under `world`, texture region
  // uvMin..uvMax (uv y runs down the picture, as in the source image).
  void AddQuad(const std::shared_ptr<const TextureSource>& texture, const Affine& world,
               Vec2 rectMin, Vec2 rectMax, Color color, BlendMode blend = BlendMode::Alpha,
               Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1});
  // Free-form triangles (radial fills, particle batches); positions already in canvas units.
  void AddTriangles(const std::shared_ptr<const TextureSource>& texture, Vec2 rasterSize,
                    BlendMode blend, const Vertex* vertices, size_t vertexCount,
                    const uint32_t* indices, size_t indexCount);

  const std::vector<Vertex>& Vertices() const { return vertices_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  const std::vector<DrawCommand>& Commands() const { return commands_; }
  void Clear();

 private:
  void Append(const std::shared_ptr<const TextureSource>& texture, Vec2 rasterSize, BlendMode blend,
              uint32_t indexCount);
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<DrawCommand> commands_;
};

}  // namespace fl
