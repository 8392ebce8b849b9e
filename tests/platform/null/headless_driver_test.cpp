// Scripted pointer input through the headless driver reaches the right object.

#include <vector>

#include "platform/documents/Describe.h"
#include "platform/null/HeadlessDriver.h"
#include "tests/support/TestWorld.h"

namespace {

// Grip records the pointer events in the order they arrive and follows a drag by the point at
// which it was grabbed.
class Grip : public fl::Component {
  FL_COMPONENT(Grip)
 public:
  std::vector<std::string> events;
  // From the pointer to the object's position, in world units, taken at the press. Pressing (150,
  // -280) on an object at (100, -300) gives (-50, -20).
  fl::Vec2 offset;
  bool ReceivesPointer() const override { return true; }
  bool IsPointerTarget() const override { return true; }
  void OnPointerDown(const fl::PointerEvent& e) override {
    events.push_back("down");
    offset = GetTransform().WorldPosition() - GetEngine().MainCamera().ScreenToWorld(e.position);
  }
  void OnDrag(const fl::PointerEvent& e) override {
    events.push_back("drag");
    // Adding the offset keeps the grabbed point under the pointer; without it the object's
    // position would jump to the pointer on the first drag. At (250, 0) this gives (200, -20).
    GetTransform().SetWorldPosition(GetEngine().MainCamera().ScreenToWorld(e.position) + offset);
  }
  void OnPointerUp(const fl::PointerEvent&) override { events.push_back("up"); }
  void OnPointerClick(const fl::PointerEvent&) override { events.push_back("click"); }
};
FL_COMPONENT_TYPE(Grip) {}

class Driver : public fltest::TestWorld {};

TEST_F(Driver, ScriptedDragMovesTheObjectWithItsGripPoint) {
  fl::Object* lighter = engine->CreateObject("Lighter");
  lighter->transform.size = {200, 100};
  lighter->transform.anchoredPosition = {100, -300};
  auto* grip = lighter->AddComponent<Grip>();
  fl::Object* other = engine->CreateObject("Elsewhere");
  other->transform.anchoredPosition = {-400, 600};
  auto* miss = other->AddComponent<Grip>();

  fl::HeadlessDriver driver(*engine, 1.0f / 60.0f);
  // The entries run in ascending frame order. The release comes far from the press, so the list of
  // events below ends with "up" and has no "click".
  driver.SetScript({{2, fl::PointerAction::Down, {150, -280}},
                    {3, fl::PointerAction::Move, {170, -200}},
                    {4, fl::PointerAction::Move, {250, 0}},
                    {5, fl::PointerAction::Up, {250, 0}}});
  EXPECT_EQ(driver.Run(10), 10);
  EXPECT_EQ(grip->events, (std::vector<std::string>{"down", "drag", "drag", "up"}));
  EXPECT_TRUE(miss->events.empty());
  // Held 50 units right of and 20 above its centre, it ends with that point under the finger.
  EXPECT_EQ(lighter->transform.WorldPosition(), fl::Vec2(200, -20));
}

TEST_F(Driver, PressAndReleaseInPlaceIsAClickOnTheTopmostTarget) {
  fl::Object* below = engine->CreateObject("Below");
  auto* a = below->AddComponent<Grip>();
  // Both objects are left at their default place, so they overlap, and the one created later is on
  // top.
  fl::Object* above = engine->CreateObject("Above");
  auto* b = above->AddComponent<Grip>();
  fl::HeadlessDriver driver(*engine, 1.0f / 60.0f);
  // The release is off by (2, 1) from the press. So small a movement still counts as a click,
  // which arrives after "up".
  driver.SetScript({{1, fl::PointerAction::Down, {0, 0}}, {2, fl::PointerAction::Up, {2, 1}}});
  driver.Run(3);
  EXPECT_TRUE(a->events.empty());
  EXPECT_EQ(b->events, (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_EQ(engine->SelectedObject(), above);
}

}  // namespace
