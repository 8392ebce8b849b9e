/*
 * Turns a size and offset in the object's own units into four body-space corners, or an empty
 * shape when the box is too thin to use.
 */
#include "platform/physics/BoxCollider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/documents/Describe.h"

namespace fl {

FL_COMPONENT_TYPE(BoxCollider2D) {
  type.Field("isTrigger", &BoxCollider2D::isTrigger)
      .Field("offset", &BoxCollider2D::offset)
      .Field("size", &BoxCollider2D::size);
}

Vec2 BoxCollider2D::EffectiveSize() const {
  // Only a size of zero on both axes falls back; {50, 0} is kept and then gives no outline.
  return size == Vec2{} ? GetTransform().size : size;
}

ColliderShape BoxCollider2D::BodyShape(const Affine& s) const {
  const Vec2 extent = EffectiveSize();
  if (!(extent.x > 0.0f && extent.y > 0.0f)) return {};
  // The narrower height of the (possibly sheared) box decides whether it is still one.
  const Vec2 e1 = s.ApplyVector({extent.x, 0.0f});
  const Vec2 e2 = s.ApplyVector({0.0f, extent.y});
  // Area over the longer edge is the narrower height: edges of 100 and 20 at right angles give
  // 2000 / 100 = 20.
  const float area = std::fabs(e1.x * e2.y - e1.y * e2.x);
  const float longest = std::max(e1.Magnitude(), e2.Magnitude());
  if (!std::isfinite(area) || !(longest > 0.0f) || !(area / longest > kMinExtent)) return {};

  const Vec2 c = RectCentre() + offset;
  const Vec2 h = extent * 0.5f;
  ColliderShape out;
  out.kind = ColliderShape::Kind::Box;
  out.points[0] = s.ApplyVector(c + Vec2{-h.x, -h.y});
  out.points[1] = s.ApplyVector(c + Vec2{h.x, -h.y});
  out.points[2] = s.ApplyVector(c + Vec2{h.x, h.y});
  out.points[3] = s.ApplyVector(c + Vec2{-h.x, h.y});
  return out;
}

}  // namespace fl
