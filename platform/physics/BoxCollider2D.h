#pragma once
// A rectangular collider. Document type "BoxCollider2D", fields "isTrigger", "offset",
// "size" (and the generic "enabled").

#include "platform/core/ComponentType.h"
#include "platform/physics/Collider2D.h"

namespace fl {

class BoxCollider2D : public Collider2D {
  FL_COMPONENT(BoxCollider2D)
 public:
  Vec2 size{};  // in the object's own units; zero: the object's rectangle, followed as it changes

  // `size`, or the object's rectangle size when `size` is zero.
  Vec2 EffectiveSize() const;
  ColliderShape BodyShape(const Affine& shape) const override;
};

}  // namespace fl
