#pragma once
// Placement of an object inside its parent's rectangle. Every object has one; the whole
// game lives on one portrait canvas of 1080x1920 units with the origin at its centre and
// y pointing up, so "world" and "canvas" units are the same.

#include "platform/base/Math.h"

namespace fl {

class Object;

// The canvas that root objects are laid out in.
constexpr Vec2 kCanvasSize{1080.0f, 1920.0f};

class Transform {
 public:
  explicit Transform(Object& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Vec2 anchoredPosition{};    // pivot's offset from the anchor point in the parent
  Vec2 size{100.0f, 100.0f};  // the object's rectangle, in its own (unscaled) units
  Vec2 anchor{0.5f, 0.5f};    // point of the parent rectangle it hangs from, 0..1
  Vec2 pivot{0.5f, 0.5f};     // point of its own rectangle that sits on the anchor, 0..1
  Vec3 localScale{1.0f, 1.0f, 1.0f};
  float rotation = 0.0f;  // degrees about z, counter-clockwise

  // Where the pivot sits in the parent's space.
  Vec2 LocalPosition() const;
  void SetLocalPosition(Vec2 p);
  Affine LocalMatrix() const;
  Affine WorldMatrix() const;
  Vec2 WorldPosition() const { return WorldMatrix().Translation(); }
  void SetWorldPosition(Vec2 world);
  float WorldRotation() const;
  Vec2 WorldToLocal(Vec2 world) const { return WorldMatrix().Inverse().Apply(world); }
  Vec2 LocalToWorld(Vec2 local) const { return WorldMatrix().Apply(local); }
  // The rectangle in the object's own space: from -pivot*size to (1-pivot)*size.
  Vec2 RectMin() const { return {-pivot.x * size.x, -pivot.y * size.y}; }
  Vec2 RectMax() const { return {(1 - pivot.x) * size.x, (1 - pivot.y) * size.y}; }
  bool ContainsWorldPoint(Vec2 world) const;

  Object& Owner() const { return owner_; }

 private:
  Vec2 AnchorOffset() const;
  Object& owner_;
};

}  // namespace fl
