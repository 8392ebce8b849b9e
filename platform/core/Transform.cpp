/*
 * Computes where an object sits by chaining local matrices up through its parents, with the canvas
 * standing in as the parent rectangle of a root. Nothing is cached, so each query walks the
 * ancestors again and sees their current values.
 */
#include "platform/core/Transform.h"

#include "platform/core/Object.h"

namespace fl {

// Measured from the parent's pivot, the origin of its space. A root with anchor (0.5, 1) gets (0,
// (1 - 0.5) * 1920) = (0, 960), the middle of the top edge.
Vec2 Transform::AnchorOffset() const {
  Object* parent = owner_.Parent();
  Vec2 parentSize = parent ? parent->transform.size : kCanvasSize;
  Vec2 parentPivot = parent ? parent->transform.pivot : Vec2{0.5f, 0.5f};
  return {(anchor.x - parentPivot.x) * parentSize.x, (anchor.y - parentPivot.y) * parentSize.y};
}

Vec2 Transform::LocalPosition() const {
  return AnchorOffset() + anchoredPosition;
}

void Transform::SetLocalPosition(Vec2 p) {
  anchoredPosition = p - AnchorOffset();
}

Affine Transform::LocalMatrix() const {
  return Affine::Trs(LocalPosition(), rotation, {localScale.x, localScale.y});
}

Affine Transform::WorldMatrix() const {
  Affine m = LocalMatrix();
  for (Object* p = owner_.Parent(); p; p = p->Parent()) m = p->transform.LocalMatrix() * m;
  return m;
}

void Transform::SetWorldPosition(Vec2 world) {
  Object* parent = owner_.Parent();
  Vec2 local = parent ? parent->transform.WorldMatrix().Inverse().Apply(world) : world;
  SetLocalPosition(local);
}

float Transform::WorldRotation() const {
  float r = rotation;
  for (Object* p = owner_.Parent(); p; p = p->Parent()) r += p->transform.rotation;
  return r;
}

// Tested in the object's own space, so rotation and scale are accounted for; the edges count as
// inside.
bool Transform::ContainsWorldPoint(Vec2 world) const {
  Vec2 p = WorldToLocal(world);
  Vec2 lo = RectMin(), hi = RectMax();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

}  // namespace fl
