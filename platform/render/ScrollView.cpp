#include "platform/render/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/PointerEvent.h"
#include "platform/documents/Describe.h"

namespace fl {

FL_COMPONENT_TYPE(ScrollView) {
  type.Field("content", &ScrollView::content)
      .Field("viewport", &ScrollView::viewport)
      .Field("horizontal", &ScrollView::horizontal)
      .Field("vertical", &ScrollView::vertical)
      .Field("movementType", &ScrollView::movementType)
      .Field("elasticity", &ScrollView::elasticity)
      .Field("inertia", &ScrollView::inertia)
      .Field("decelerationRate", &ScrollView::decelerationRate)
      .Op("StopMovement", &ScrollView::StopMovement);
}

namespace {

// Speeds below this (units per second) count as stopped, so a glide ends instead of
// creeping for ever.
constexpr float kRestSpeed = 1.0f;

float& Axis(Vec2& v, int a) {
  return a == 0 ? v.x : v.y;
}

// Past an end the content follows the finger less and less: `overshoot` units of finger
// travel move it this far, never more than one view size.
float RubberDelta(float overshoot, float viewSize) {
  if (viewSize <= 0.0f) return 0.0f;
  float k = 1.0f - 1.0f / (std::fabs(overshoot) * 0.55f / viewSize + 1.0f);
  return k * viewSize * (overshoot < 0.0f ? -1.0f : 1.0f);
}

// A critically damped spring toward `target` that takes about `smoothTime` seconds and
// never overshoots; `velocity` carries over between frames.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  if ((target - current > 0.0f) == (out > target)) {
    out = target;
    velocity = 0.0f;
  }
  return out;
}

}  // namespace

Object* ScrollView::View() const {
  if (Object* v = viewport.Get()) return v;
  return &Owner();
}

bool ScrollView::ContainsWorldPoint(float x, float y) const {
  return View()->transform.ContainsWorldPoint({x, y});
}

Vec2 ScrollView::PointerInContentParent(Vec2 screen) const {
  Vec2 world = GetEngine().MainCamera().ScreenToWorld(screen);
  Object* c = content.Get();
  Object* parent = c ? c->Parent() : nullptr;
  return parent ? parent->transform.WorldToLocal(world) : world;
}

void ScrollView::SetContentPosition(Vec2 p) {
  if (Object* c = content.Get()) c->transform.anchoredPosition = p;
}

Vec2 ScrollView::OffsetToBounds(Vec2 position) const {
  Object* c = content.Get();
  if (!c || movementType == MovementType::Unrestricted) return {};
  const Transform& ct = c->transform;
  const Transform& vt = View()->transform;
  Affine viewInverse = vt.WorldMatrix().Inverse();
  Affine contentToView = viewInverse * ct.WorldMatrix();
  Object* parent = c->Parent();
  Affine parentToView = viewInverse * (parent ? parent->transform.WorldMatrix() : Affine{});
  // The content as it would be at `position`: its present corners, moved by the change.
  Vec2 shift = parentToView.ApplyVector(position - ct.anchoredPosition);
  Vec2 lo = ct.RectMin(), hi = ct.RectMax();
  Vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
  Vec2 cmin{1e30f, 1e30f}, cmax{-1e30f, -1e30f};
  for (Vec2 k : corners) {
    Vec2 p = contentToView.Apply(k) + shift;
    cmin = {std::min(cmin.x, p.x), std::min(cmin.y, p.y)};
    cmax = {std::max(cmax.x, p.x), std::max(cmax.y, p.y)};
  }
  Vec2 vmin = vt.RectMin(), vmax = vt.RectMax();
  Vec2 offset{};
  const bool enabled[2] = {horizontal, vertical};
  for (int a = 0; a < 2; ++a) {
    if (!enabled[a]) continue;
    float& lo1 = Axis(cmin, a);
    float& hi1 = Axis(cmax, a);
    float viewSize = Axis(vmax, a) - Axis(vmin, a);
    // Content smaller than the view rests where its pivot says (left, centre, ...).
    float excess = viewSize - (hi1 - lo1);
    if (excess > 0.0f) {
      float pivot = a == 0 ? ct.pivot.x : ct.pivot.y;
      lo1 -= excess * pivot;
      hi1 += excess * (1.0f - pivot);
    }
    float toMin = Axis(vmin, a) - lo1;  // < 0: a gap at the low end
    float toMax = Axis(vmax, a) - hi1;  // > 0: a gap at the high end
    if (toMin < -0.001f)
      Axis(offset, a) = toMin;
    else if (toMax > 0.001f)
      Axis(offset, a) = toMax;
  }
  // Back into the content's parent space, where anchored positions live.
  Affine toParent = parentToView.Inverse();
  return toParent.ApplyVector(offset);
}

template <class Hook>
void ScrollView::PassOn(Hook hook, const PointerEvent& e, bool before) {
  // Components that take drags themselves already hear them from the engine. The others
  // hear them from here, those listed before the scroll view before it acts and those
  // after it after, as if the engine had called them in order.
  std::vector<Ref<Component>> others;
  bool beforeSelf = true;
  for (auto& c : Owner().Components()) {
    if (c.get() == this) {
      beforeSelf = false;
      continue;
    }
    if (beforeSelf == before && c->IsActiveAndEnabled() && !c->ReceivesDrag())
      others.emplace_back(c.get());
  }
  for (auto& r : others)
    if (Component* c = r.Get(); c && c->IsActiveAndEnabled()) (c->*hook)(e);
}

void ScrollView::OnBeginDrag(const PointerEvent& e) {
  PassOn(&Component::OnBeginDrag, e, /*before=*/true);
  if (!dragging_) {
    if (Object* c = content.Get()) {
      dragging_ = true;
      dragPointer_ = e.pointerId;
      // From where the finger went down: the content stays under it, threshold included.
      pointerStart_ = PointerInContentParent(e.pressPosition);
      contentStart_ = c->transform.anchoredPosition;
      previousPosition_ = contentStart_;
      velocity_ = {};
    }
  }
  PassOn(&Component::OnBeginDrag, e, /*before=*/false);
}

void ScrollView::OnDrag(const PointerEvent& e) {
  PassOn(&Component::OnDrag, e, /*before=*/true);
  Object* c = content.Get();
  if (dragging_ && c && e.dragging && e.pointerId == dragPointer_) {
    Vec2 now = c->transform.anchoredPosition;
    Vec2 p = contentStart_ + (PointerInContentParent(e.position) - pointerStart_);
    if (!horizontal) p.x = now.x;
    if (!vertical) p.y = now.y;
    Vec2 offset = OffsetToBounds(p);
    if (movementType == MovementType::Clamped) {
      p += offset;
    } else if (movementType == MovementType::Elastic) {
      Vec2 viewSize = View()->transform.size;
      for (int a = 0; a < 2; ++a)
        if (Axis(offset, a) != 0.0f)
          Axis(p, a) += Axis(offset, a) - RubberDelta(Axis(offset, a), Axis(viewSize, a));
    }
    SetContentPosition(p);
  }
  PassOn(&Component::OnDrag, e, /*before=*/false);
}

void ScrollView::OnEndDrag(const PointerEvent& e) {
  PassOn(&Component::OnEndDrag, e, /*before=*/true);
  if (dragging_ && e.pointerId == dragPointer_) dragging_ = false;
  PassOn(&Component::OnEndDrag, e, /*before=*/false);
}

void ScrollView::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

void ScrollView::Update() {
  Object* c = content.Get();
  if (!c) return;
  float dt = GetEngine().GetTime().unscaledDeltaTime;
  if (dt <= 0.0f) return;
  Vec2 p = c->transform.anchoredPosition;
  if (!dragging_) {
    Vec2 offset = OffsetToBounds(p);
    if (offset != Vec2{} || velocity_ != Vec2{}) {
      const bool enabled[2] = {horizontal, vertical};
      for (int a = 0; a < 2; ++a) {
        float& v = Axis(velocity_, a);
        if (!enabled[a]) {
          v = 0.0f;
        } else if (movementType == MovementType::Elastic && Axis(offset, a) != 0.0f) {
          Axis(p, a) = SmoothDamp(Axis(p, a), Axis(p, a) + Axis(offset, a), v, elasticity, dt);
          if (std::fabs(v) < kRestSpeed) v = 0.0f;
        } else if (inertia) {
          v *= std::pow(decelerationRate, dt);
          if (std::fabs(v) < kRestSpeed) v = 0.0f;
          Axis(p, a) += v * dt;
        } else {
          v = 0.0f;
        }
      }
      if (movementType == MovementType::Clamped) {
        Vec2 back = OffsetToBounds(p);
        // At an end the glide stops rather than pressing on against it.
        if (back.x != 0.0f) velocity_.x = 0.0f;
        if (back.y != 0.0f) velocity_.y = 0.0f;
        p += back;
      }
      SetContentPosition(p);
    }
  } else if (inertia) {
    // Smoothed over a few frames, so one uneven frame does not decide the fling.
    Vec2 measured = (p - previousPosition_) / dt;
    velocity_ = Lerp(velocity_, measured, std::min(1.0f, dt * 10.0f));
  }
  previousPosition_ = c->transform.anchoredPosition;
}

}  // namespace fl
