// A press acts only on what was on screen when the finger came down: a quick second tap
// that lands on the panel the first tap opened, before that panel was ever shown, presses
// nothing, whichever frame the engine gets to hear of it in.

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "tests/support/TestWorld.h"

namespace {

std::vector<std::string> g_calls;

// A pressable square that writes down what the pointer does to it; a click on one with
// `opens` set hides it and shows that object, as a category button opens its panel.
class Pad : public fl::Component {
  FL_COMPONENT(Pad)
 public:
  std::string label = "?";
  fl::Ref<fl::Object> opens;
  bool ReceivesPointer() const override { return true; }
  bool IsPointerTarget() const override { return true; }
  void OnPointerDown(const fl::PointerEvent&) override { g_calls.push_back(label + ":Down"); }
  void OnPointerUp(const fl::PointerEvent&) override { g_calls.push_back(label + ":Up"); }
  void OnPointerClick(const fl::PointerEvent&) override {
    g_calls.push_back(label + ":Click");
    if (fl::Object* panel = opens.Get()) {
      Owner().SetActive(false);
      panel->SetActive(true);
    }
  }
};

FL_COMPONENT_TYPE(Pad) {
  type.Field("label", &Pad::label).Field("opens", &Pad::opens);
}

using Calls = std::vector<std::string>;

class PressBeforeShown : public fltest::TestWorld {
 protected:
  PressBeforeShown() {
    testTypes = {[](fl::ComponentRegistry& r) { r.Add<Pad>(); }};
  }
  void SetUp() override {
    TestWorld::SetUp();
    g_calls.clear();
    // The opener and, hidden on the same spot, the panel with an item on it.
    WriteAsset("scenes/S.json",
               {{"objects",
                 {{{"name", "Opener"},
                   {"size", {400, 400}},
                   {"components", {{{"type", "Pad"}, {"label", "opener"}, {"opens", "Panel"}}}}},
                  {{"name", "Panel"},
                   {"active", false},
                   {"size", {1080, 1920}},
                   {"children",
                    {{{"name", "Item"},
                      {"size", {400, 400}},
                      {"components", {{{"type", "Pad"}, {"label", "item"}}}}}}}}}}});
    WriteAsset("scenes/T.json", {{"objects",
                                  {{{"name", "Item"},
                                    {"size", {400, 400}},
                                    {"components", {{{"type", "Pad"}, {"label", "next"}}}}}}}});
    ASSERT_TRUE(engine->LoadSceneNow("S"));
    Frames(1);
  }
  // The middle of the canvas, where everything here sits.
  static constexpr fl::Vec2 kMiddle{540, 960};
  void Post(fl::PointerAction action, int64_t seenFrame = -1) {
    engine->PostPointer(action, kMiddle, 0, seenFrame);
  }
  int64_t LastFrame() const { return engine->GetTime().frameCount; }
  Calls Take() {
    Calls out;
    out.swap(g_calls);
    return out;
  }
};

TEST_F(PressBeforeShown, ASecondTapActsOnThePanelOnlyOnceThePanelWasOnScreen) {
  struct Case {
    const char* label;
    bool sameBatch;       // both taps reach the engine in one frame
    bool seenBeforeShow;  // the second tap came while the panel's frame was being drawn
    Calls second;
  };
  const Case cases[] = {
      {"both taps before the frame that opens the panel", true, false, {}},
      {"the second tap during the drawing of that frame", false, true, {}},
      {"the second tap once the panel is on screen",
       false,
       false,
       {"item:Down", "item:Up", "item:Click"}},
  };
  for (const Case& c : cases) {
    SetUp();
    Post(fl::PointerAction::Down);
    Frames(1);
    Post(fl::PointerAction::Up);
    if (!c.sameBatch) {
      Frames(1);
      EXPECT_EQ(Take(), (Calls{"opener:Down", "opener:Up", "opener:Click"})) << c.label;
    }
    int64_t seen = c.seenBeforeShow ? LastFrame() - 1 : -1;
    Post(fl::PointerAction::Down, seen);
    Post(fl::PointerAction::Up, seen);
    Frames(1);
    Calls expected = c.second;
    if (c.sameBatch)
      expected.insert(expected.begin(), {"opener:Down", "opener:Up", "opener:Click"});
    EXPECT_EQ(Take(), expected) << c.label;
    EXPECT_EQ(engine->SelectedObject(), c.second.empty() ? nullptr : engine->FindObject("Item"))
        << c.label;
  }
}

TEST_F(PressBeforeShown, AButtonHiddenAndShownAgainWhileHeldIsNotClicked) {
  fl::Object* opener = engine->FindObject("Opener");
  fl::Object* panel = opener->GetComponent<Pad>()->opens.Get();
  panel->SetActive(true);
  opener->SetActive(false);
  Frames(1);
  Post(fl::PointerAction::Down);
  Frames(1);
  panel->SetActive(false);
  Frames(1);
  panel->SetActive(true);
  Frames(1);
  Post(fl::PointerAction::Up);
  Frames(1);
  EXPECT_EQ(Take(), (Calls{"item:Down", "item:Up"}));
}

TEST_F(PressBeforeShown, APressFromBeforeANewSceneTakesNothingInIt) {
  engine->LoadScene("T");
  Frames(1);  // the scene is built at the end of this frame
  int64_t sceneFrame = LastFrame();
  Take();
  // Began while the old scene was still on screen, heard of after the change.
  Post(fl::PointerAction::Down, sceneFrame - 1);
  Post(fl::PointerAction::Up, sceneFrame - 1);
  Frames(1);
  EXPECT_TRUE(Take().empty());
  Post(fl::PointerAction::Down);
  Post(fl::PointerAction::Up);
  Frames(1);
  EXPECT_EQ(Take(), (Calls{"next:Down", "next:Up", "next:Click"}));
}

}  // namespace
