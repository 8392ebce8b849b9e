#pragma once
// A round collider. Document type "CircleCollider2D", fields "isTrigger", "offset",
// "radius" (and the generic "enabled").
//
// Box2D has no ellipses: under unequal scale the circle takes the larger of the two
// scales, so it covers the stretched outline rather than falling short of it.

#include "platform/core/ComponentType.h"
#include "platform/physics/Collider2D.h"

namespace fl {

class CircleCollider2D : public Collider2D {
  FL_COMPONENT(CircleCollider2D)
 public:
  float radius = 0.0f;  // in the object's own units; zero: half the rectangle's shorter side

  float EffectiveRadius() const;
  ColliderShape BodyShape(const Affine& shape) const override;
};

}  // namespace fl
