/*
 * Aims a tutorial gesture at the fuse that stands on the stage. Start measures the vector from the
 * lighter's flame to the fuse's trigger and lays the ring and trail along it; Update shifts the
 * ghost and hand by the progress share of that vector.
 */
#include "play/HintSlide.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/physics/Collider2D.h"
#include "play/FuseCracker.h"

FL_COMPONENT_TYPE(HintSlide) {
  type.Field("progress", &HintSlide::progress).Field("fingertip", &HintSlide::fingertip);
}

namespace {

// Where a player aims on a trigger: the middle of its outline, in world units.
fl::Vec2 Middle(const fl::Collider2D& collider) {
  const fl::Transform& t = collider.GetTransform();
  return t.LocalToWorld((t.RectMin() + t.RectMax()) * 0.5f + collider.offset);
}

}  // namespace

void HintSlide::Start() {
  fl::Object& hint = Owner();
  fl::Object* lighter = hint.Parent();
  fl::Object* flame = lighter ? lighter->Child(0) : nullptr;
  auto* fuse = GetEngine().FindObjectOfType<FuseCracker>();
  auto* trigger = fuse ? fuse->Owner().GetComponent<fl::Collider2D>() : nullptr;
  // Both resting places are read before the early return, because Update writes them back even
  // when there is no target and the way is zero.
  if (fl::Object* ghost = hint.FindChild("Ghost")) ghostRest_ = ghost->transform.anchoredPosition;
  if (fl::Object* hand = hint.FindChild("Hand")) handRest_ = hand->transform.anchoredPosition;
  if (!flame || !trigger) return;  // nothing to aim at: the finger only presses
  const fl::Transform& t = hint.transform;
  fl::Vec2 from = t.WorldToLocal(flame->transform.WorldPosition());
  way_ = t.WorldToLocal(Middle(*trigger)) - from;
  if (fl::Object* ring = hint.FindChild("Ring")) ring->transform.anchoredPosition = from + way_;
  if (fl::Object* trail = hint.FindChild("Trail")) {
    fl::Vec2 tip = handRest_ + fingertip;
    trail->transform.anchoredPosition = tip + way_ * 0.5f;
    // The angle turns a picture that points down onto the way: a way of (0, -10) gives 0 degrees
    // and one of (10, 0) gives 90.
    trail->transform.rotation = std::atan2(way_.x, -way_.y) / fl::kDegToRad;
    trail->transform.size.y = 0.85f * way_.Magnitude();
  }
}

void HintSlide::Update() {
  fl::Object& hint = Owner();
  if (fl::Object* ghost = hint.FindChild("Ghost"))
    ghost->transform.anchoredPosition = ghostRest_ + way_ * progress;
  if (fl::Object* hand = hint.FindChild("Hand"))
    hand->transform.anchoredPosition = handRest_ + way_ * progress;
}
