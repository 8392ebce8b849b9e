/*
 * Collects a frame's geometry in three arrays: vertices, indices into them, and commands that each
 * cover one contiguous run of indices. Both add methods follow the same order: note the current
 * vertex count, push vertices, push indices shifted by that count, then call Append, which widens
 * the last command or starts another. Only the last command is ever widened, so drawing order is
 * kept.
 */
#include "platform/render/DrawList.h"

namespace fl {

void DrawList::Clear() {
  // All three go together, since indices refer to vertices and commands to indices. Dropping the
  // commands also releases their shared hold on the textures.
  vertices_.clear();
  indices_.clear();
  commands_.clear();
}

// Consecutive draws of the same texture, size and blend share one command, so the
// renderer can hand them over in one call.
void DrawList::Append(const std::shared_ptr<const TextureSource>& texture, Vec2 rasterSize,
                      BlendMode blend, uint32_t indexCount) {
  if (!commands_.empty()) {
    DrawCommand& last = commands_.back();
    // Two null textures count as the same, so flat-colour draws can merge; separate source objects
    // match through their keys.
    bool sameTexture = last.texture == texture ||
                       (last.texture && texture && last.texture->Key() == texture->Key());
    if (sameTexture && last.blend == blend && last.rasterSize == rasterSize) {
      last.indexCount += indexCount;
      return;
    }
  }
  // The caller has already pushed its indices, so the run starts that many before the end: with 18
  // indices stored and 6 just added, it starts at 12.
  commands_.push_back({texture, rasterSize, blend,
                       static_cast<uint32_t>(indices_.size()) - indexCount, indexCount});
}

void DrawList::AddQuad(const std::shared_ptr<const TextureSource>& texture, const Affine& world,
                       Vec2 rectMin, Vec2 rectMax, Color color, BlendMode blend, Vec2 uvMin,
                       Vec2 uvMax) {
  auto base = static_cast<uint32_t>(vertices_.size());
  // Corners bottom-left, bottom-right, top-right, top-left; uv y is flipped because
  // pictures are stored top row first while canvas y points up.
  vertices_.push_back({world.Apply({rectMin.x, rectMin.y}), color, {uvMin.x, uvMax.y}});
  vertices_.push_back({world.Apply({rectMax.x, rectMin.y}), color, {uvMax.x, uvMax.y}});
  vertices_.push_back({world.Apply({rectMax.x, rectMax.y}), color, {uvMax.x, uvMin.y}});
  vertices_.push_back({world.Apply({rectMin.x, rectMax.y}), color, {uvMin.x, uvMin.y}});
  // Two triangles sharing the diagonal from corner 0 to corner 2.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
  Vec2 scale = world.ScaleXY();
  // The size the whole texture would have at this scale, not just the part shown: 50 units showing
  // uv 0 to 0.5 give 100. A zero uv span divides by 1 instead.
  Vec2 shown{(rectMax.x - rectMin.x) * scale.x / (uvMax.x - uvMin.x == 0 ? 1 : uvMax.x - uvMin.x),
             (rectMax.y - rectMin.y) * scale.y / (uvMax.y - uvMin.y == 0 ? 1 : uvMax.y - uvMin.y)};
  Append(texture, shown, blend, 6);
}

void DrawList::AddTriangles(const std::shared_ptr<const TextureSource>& texture, Vec2 rasterSize,
                            BlendMode blend, const Vertex* vertices, size_t vertexCount,
                            const uint32_t* indices, size_t indexCount) {
  auto base = static_cast<uint32_t>(vertices_.size());
  // `vertices` must not point into this list's own array, which may be reallocated here.
  vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
  // The caller numbers its vertices from 0; the shift makes the indices refer to the shared array.
  for (size_t i = 0; i < indexCount; ++i) indices_.push_back(base + indices[i]);
  Append(texture, rasterSize, blend, static_cast<uint32_t>(indexCount));
}

}  // namespace fl
