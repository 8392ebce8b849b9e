#pragma once
// A rectangle whose content can be dragged ("ScrollView" in documents): the content
// object follows the finger along the allowed axes, glides on after release and slows
// down, and is pulled back (or held) when it is dragged past its ends.
//
// Drags reach the scroll view also when they start on a button inside it (buttons hand
// drags on); such a drag never clicks the button. The scroll view catches presses
// anywhere in its own rectangle, with or without a picture of its own.
//
// Components beside the scroll view (a page-snapping carousel) hear the same begin-drag,
// drag and end-drag events, each exactly once. Those that answer ReceivesDrag() get them
// from the engine, in component order together with the scroll view. The others get
// them from the scroll view at its turn: those listed before it just before it moves the
// content, those listed after it just after.
//
// Movement runs on unscaled time, so an ad pause does not freeze a menu.

#include "platform/base/Math.h"
#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

namespace fl {

enum class MovementType {
  Unrestricted,  // no ends
  Elastic,       // may be dragged past an end, springs back
  Clamped,       // stops at the ends
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<MovementType> {
  static constexpr std::pair<const char*, MovementType> names[] = {
      {"Unrestricted", MovementType::Unrestricted},
      {"Elastic", MovementType::Elastic},
      {"Clamped", MovementType::Clamped},
  };
};

class ScrollView : public Component {
  FL_COMPONENT(ScrollView)

 public:
  Ref<Object> content;   // the rectangle that moves (its anchored position)
  Ref<Object> viewport;  // the window onto the content; unset: this object
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;          // seconds to spring back from past an end
  bool inertia = true;              // glide on after release
  float decelerationRate = 0.135f;  // velocity left after one second of gliding

  // Content speed, canvas units per second in the content's parent space.
  Vec2 Velocity() const { return velocity_; }
  void SetVelocity(Vec2 v) { velocity_ = v; }
  // Ends any glide or spring-back where the content is now.
  void StopMovement() { velocity_ = {}; }
  bool IsDragging() const { return dragging_; }

  bool ReceivesPointer() const override { return true; }
  bool IsPointerTarget() const override { return true; }
  bool ContainsWorldPoint(float x, float y) const override;
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;
  void OnDisable() override;
  void Update() override;

 private:
  Object* View() const;
  // How far the content at `position` would have to move to be back within its ends.
  Vec2 OffsetToBounds(Vec2 position) const;
  Vec2 PointerInContentParent(Vec2 screen) const;
  void SetContentPosition(Vec2 p);
  template <class Hook>
  void PassOn(Hook hook, const PointerEvent& e, bool before);

  bool dragging_ = false;
  int dragPointer_ = -1;
  Vec2 pointerStart_{};
  Vec2 contentStart_{};
  Vec2 velocity_{};
  Vec2 previousPosition_{};
  bool hasPrevious_ = false;
};

}  // namespace fl
