#include "platform/physics/Collider2D.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics2D.h"

namespace fl {

BodyFrame BodyFrame::Of(const Affine& w) {
  BodyFrame f;
  f.position = w.Translation();
  const float n = std::sqrt(w.a * w.a + w.c * w.c);
  if (!(n > 0.0f)) {
    // The x axis collapsed: no rotation to take out; the outline is degenerate anyway.
    f.shape = {w.a, w.b, w.c, w.d, 0.0f, 0.0f};
    return f;
  }
  f.angle = std::atan2(w.c, w.a);
  // Rotation(-angle) times the linear part: upper triangular, scale and shear only.
  f.shape = {n, (w.a * w.b + w.c * w.d) / n, 0.0f, (w.a * w.d - w.b * w.c) / n, 0.0f, 0.0f};
  return f;
}

Collider2D::~Collider2D() {
  // Normally gone at OnDisable; this covers a component freed without one.
  if (physics_) physics_->Detach(*this);
}

void Collider2D::OnEnable() {
  if (Physics2D* p = GetEngine().GetSystem<Physics2D>()) p->Attach(*this);
}

void Collider2D::OnDisable() {
  if (physics_) physics_->Detach(*this);
}

Vec2 Collider2D::RectCentre() const {
  const Transform& t = GetTransform();
  return (t.RectMin() + t.RectMax()) * 0.5f;
}

ColliderShape Collider2D::CurrentShape(BodyFrame* frame) const {
  BodyFrame f = BodyFrame::Of(GetTransform().WorldMatrix());
  if (frame) *frame = f;
  return BodyShape(f.shape);
}

bool Collider2D::ContainsWorldPoint(float x, float y) const {
  BodyFrame f;
  ColliderShape s = CurrentShape(&f);
  return Physics2D::ShapeContains(s, f, {x, y});
}

}  // namespace fl
