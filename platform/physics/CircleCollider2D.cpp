/*
 * Gives a circle in body space from a radius and offset in the object's own units, or an empty
 * shape when it is too small.
 */
#include "platform/physics/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/documents/Describe.h"

namespace fl {

FL_COMPONENT_TYPE(CircleCollider2D) {
  type.Field("isTrigger", &CircleCollider2D::isTrigger)
      .Field("offset", &CircleCollider2D::offset)
      .Field("radius", &CircleCollider2D::radius);
}

float CircleCollider2D::EffectiveRadius() const {
  if (radius != 0.0f) return radius;
  const Vec2 size = GetTransform().size;
  return 0.5f * std::min(size.x, size.y);
}

ColliderShape CircleCollider2D::BodyShape(const Affine& s) const {
  // Lengths of the two transformed unit axes: scales 2 and 3 turn radius 10 into 30.
  const float scale = std::max(std::hypot(s.a, s.c), std::hypot(s.b, s.d));
  const float r = EffectiveRadius() * scale;
  // The diameter is what counts: r must exceed 0.25, and a negative one gives no outline.
  if (!std::isfinite(r) || !(2.0f * r > kMinExtent)) return {};
  ColliderShape out;
  out.kind = ColliderShape::Kind::Circle;
  out.center = s.ApplyVector(RectCentre() + offset);
  out.radius = r;
  return out;
}

}  // namespace fl
