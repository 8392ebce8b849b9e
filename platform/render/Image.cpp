/*
 * Draws a sprite or flat colour on the object's rectangle, whole or partly filled. Draw settles
 * the tint and rectangle first, then picks the cheapest shape: nothing, one quad for a full image
 * or straight cut, or a triangle fan for a radial sweep. Each partial shape cuts position and uv
 * by the same fraction, which keeps the picture from being squeezed.
 */
#include "platform/render/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/documents/Describe.h"
#include "platform/render/DrawList.h"

namespace fl {

FL_COMPONENT_TYPE(Image) {
  type.Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("imageType", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillClockwise", &Image::fillClockwise)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("additive", &Image::additive)
      .Field("fillAmount",
             [](Image& image, const nlohmann::json& v, FieldContext& ctx) {
               // Goes through the setter so that a document value is clamped like one set from
               // code.
               float amount = image.FillAmount();
               FieldCodec<float>::Read(v, amount, ctx);
               image.SetFillAmount(amount);
             })
      .Op("SetNativeSize", &Image::SetNativeSize);
}

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Where a ray from the centre of the square [-1, 1]^2 leaves it.
Vec2 SquareEdge(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  // Dividing by the larger part pushes the point out to the edge: 45 degrees becomes the corner
  // (1, 1). Sine and cosine are never both zero, so neither is the divisor.
  float m = std::max(std::fabs(c), std::fabs(s));
  return {c / m, s / m};
}

// Angles grow counter-clockwise from the right with y up, so Bottom is minus a quarter turn.
float OriginAngle(FillOrigin origin) {
  switch (origin) {
    case FillOrigin::Right:
      return 0.0f;
    case FillOrigin::Top:
      return 0.5f * kPi;
    case FillOrigin::Left:
      return kPi;
    case FillOrigin::Bottom:
      break;
  }
  return -0.5f * kPi;
}

}  // namespace

void Image::SetFillAmount(float amount) {
  // NaN is caught separately because every comparison with it is false, which a clamp cannot be
  // relied on to handle.
  fillAmount_ = std::isnan(amount) ? 0.0f : Clamp01(amount);
}

void Image::SetNativeSize() {
  if (sprite) GetTransform().size = sprite.NativeSize();
}

void Image::Draw(DrawList& list) {
  const Color tint = DrawnColor();  // a button's pressed or disabled look over the colour
  // Written as a negation so that a NaN alpha is skipped too.
  if (!(tint.a > 0.0f)) return;
  const Transform& t = GetTransform();
  Vec2 lo = t.RectMin(), hi = t.RectMax();
  if (preserveAspect && sprite) {
    Vec2 native = sprite.NativeSize();
    Vec2 size = hi - lo;
    if (native.x > 0 && native.y > 0 && size.x != 0 && size.y != 0) {
      // The tighter side decides: a 200x100 sprite in a 100x100 rectangle gets scale 0.5 and is
      // shown at 100x50.
      float scale = std::min(std::fabs(size.x) / native.x, std::fabs(size.y) / native.y);
      // Keeps the sign of each side, so a rectangle with negative size stays mirrored.
      Vec2 fitted{std::copysign(native.x * scale, size.x), std::copysign(native.y * scale, size.y)};
      Vec2 centre = (lo + hi) * 0.5f;
      lo = centre - fitted * 0.5f;
      hi = centre + fitted * 0.5f;
    }
  }
  Affine world = t.WorldMatrix();
  const BlendMode blend = additive ? BlendMode::Additive : BlendMode::Alpha;
  std::shared_ptr<const TextureSource> texture = sprite.Texture();
  // A Simple image ignores the stored fill amount.
  float amount = type == ImageType::Filled ? fillAmount_ : 1.0f;
  if (amount <= 0.0f) return;
  if (amount >= 1.0f) {
    list.AddQuad(texture, world, lo, hi, tint, blend);
    return;
  }
  Vec2 size = hi - lo;
  switch (fillMethod) {
    case FillMethod::Horizontal:
      // With amount 0.25 from the right, the quad covers the last quarter of the width and uv 0.75
      // to 1.
      if (fillOrigin == FillOrigin::Right)
        list.AddQuad(texture, world, {hi.x - size.x * amount, lo.y}, hi, tint, blend,
                     {1.0f - amount, 0.0f}, {1.0f, 1.0f});
      else
        list.AddQuad(texture, world, lo, {lo.x + size.x * amount, hi.y}, tint, blend,
                     {0.0f, 0.0f}, {amount, 1.0f});
      return;
    case FillMethod::Vertical:
      // uv y runs down the picture: its bottom part is uv 1 - amount .. 1.
      if (fillOrigin == FillOrigin::Top)
        list.AddQuad(texture, world, {lo.x, hi.y - size.y * amount}, hi, tint, blend,
                     {0.0f, 0.0f}, {1.0f, amount});
      else
        list.AddQuad(texture, world, lo, {hi.x, lo.y + size.y * amount}, tint, blend,
                     {0.0f, 1.0f - amount}, {1.0f, 1.0f});
      return;
    case FillMethod::Radial360:
      break;
  }

  // Radial: a fan from the centre over the part of the rectangle the sweep has passed,
  // worked out on the unit square so that a quarter fill is a quarter of any rectangle.
  float start = OriginAngle(fillOrigin);
  // Clockwise means decreasing angles here.
  float direction = fillClockwise ? -1.0f : 1.0f;
  float sweep = amount * 2.0f * kPi;
  // Room for the start point, up to four corners and the end point.
  Vec2 outline[6];
  size_t n = 0;
  outline[n++] = SquareEdge(start);
  float corners[4];
  size_t cornerCount = 0;
  for (int k = 0; k < 4; ++k) {
    float corner = 0.25f * kPi + 0.5f * kPi * static_cast<float>(k);
    // How far the sweep travels before it meets this corner, brought into 0 to one turn. Clockwise
    // from Bottom, the bottom-left corner is at 45 degrees and the top-right at 225.
    float d = std::fmod(direction * (corner - start), 2.0f * kPi);
    if (d < 0.0f) d += 2.0f * kPi;
    // Only corners strictly inside the sweep are needed, as the start and end points are added
    // separately. A quarter fill from Bottom keeps one corner.
    if (!(d > 0.0f && d < sweep)) continue;
    // In sweep order (at most four, so a plain insertion).
    size_t at = cornerCount++;
    while (at > 0 && corners[at - 1] > d) {
      corners[at] = corners[at - 1];
      --at;
    }
    corners[at] = d;
  }
  for (size_t k = 0; k < cornerCount; ++k)
    outline[n++] = SquareEdge(start + direction * corners[k]);
  outline[n++] = SquareEdge(start + direction * sweep);

  // The centre plus at most six outline points.
  Vertex vertices[7];
  auto place = [&](Vec2 unit) {
    Vec2 f{(unit.x + 1.0f) * 0.5f, (unit.y + 1.0f) * 0.5f};
    Vec2 local{lo.x + size.x * f.x, lo.y + size.y * f.y};
    // The unit point becomes a fraction of the rectangle, which serves as uv once y is flipped.
    return Vertex{world.Apply(local), tint, {f.x, 1.0f - f.y}};
  };
  vertices[0] = place({0.0f, 0.0f});
  for (size_t k = 0; k < n; ++k) vertices[k + 1] = place(outline[k]);
  // Six outline points make at most five triangles of three indices.
  uint32_t indices[15];
  size_t indexCount = 0;
  // Each triangle joins the centre to two neighbouring outline points; a quarter fill from Bottom
  // has three points and so two triangles.
  for (uint32_t k = 1; k + 1 <= n; ++k) {
    indices[indexCount++] = 0;
    indices[indexCount++] = k;
    indices[indexCount++] = k + 1;
  }
  Vec2 scale = world.ScaleXY();
  // The full rectangle's size, since the uvs refer to the whole picture however little of it is
  // shown.
  Vec2 shown{std::fabs(size.x) * scale.x, std::fabs(size.y) * scale.y};
  list.AddTriangles(texture, shown, blend, vertices, n + 1, indices, indexCount);
}

}  // namespace fl
