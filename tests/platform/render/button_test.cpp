// Buttons: click bindings from documents, listeners from code, interactable state, the
// pressed look, and the selected object.

#include <string>
#include <vector>

#include "platform/documents/Describe.h"
#include "platform/null/HeadlessDriver.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "tests/support/TestWorld.h"

namespace {

// The target components are created by the engine from a document and cannot be given the test's
// list directly, so they reach it through this pointer. It is valid only between SetUp and
// TearDown of the fixture.
std::vector<std::string>* g_calls = nullptr;

// Stands in for a screen component whose operations buttons are bound to.
class ButtonTestTarget : public fl::Component {
  FL_COMPONENT(ButtonTestTarget)
 public:
  void home() { g_calls->push_back("home"); }
  void retry() { g_calls->push_back("retry"); }
  // The text is appended after a space, so a binding without one records 'open ' with the space
  // still at the end.
  void open(const std::string& url) { g_calls->push_back("open " + url); }
};
FL_COMPONENT_TYPE(ButtonTestTarget) {
  // These names are what the `op` of a binding refers to, and the error text for an unknown
  // operation lists them.
  type.Op("home", &ButtonTestTarget::home)
      .Op("retry", &ButtonTestTarget::retry)
      .Op("open", &ButtonTestTarget::open);
}

// A second component with an operation of the same name, to choose by type.
class ButtonTestOther : public fl::Component {
  FL_COMPONENT(ButtonTestOther)
 public:
  void home() { g_calls->push_back("other home"); }
};
FL_COMPONENT_TYPE(ButtonTestOther) {
  type.Op("home", &ButtonTestOther::home);
}

// A test builds a panel, sends pointer events through the engine and compares `calls`. Bound
// operations and listeners write to that same list, so it shows their order as well as their
// number.
class Buttons : public fltest::TestWorld {
 protected:
  Buttons() {
    // Set in the constructor because gtest runs it before SetUp, so both types are already listed
    // when the base class sets up the world.
    testTypes = {[](fl::ComponentRegistry& r) {
      r.Add<ButtonTestTarget>();
      r.Add<ButtonTestOther>();
    }};
  }
  void SetUp() override {
    TestWorld::SetUp();
    g_calls = &calls;
  }
  void TearDown() override {
    // The world is taken down first, while `g_calls` still points at the list, and the pointer is
    // cleared after that.
    TestWorld::TearDown();
    g_calls = nullptr;
  }

  // A panel with a screen component and one button bound by `binding`.
  nlohmann::json Panel(nlohmann::json binding, bool interactable = true) {
    // Logic carries two components that both offer 'home'; without a component name the one listed
    // first, ButtonTestTarget, is expected to answer. The button is 360 by 140 around (0, -300),
    // so it covers y from -370 to -230. The single binding is element 0 of the array, the index
    // seen in the error texts.
    return {{"name", "Panel"},
            {"size", {900, 1000}},
            {"children",
             {{{"name", "Logic"},
               {"components", {{{"type", "ButtonTestTarget"}}, {{"type", "ButtonTestOther"}}}}},
              {{"name", "HomeButton"},
               {"pos", {0, -300}},
               {"size", {360, 140}},
               {"components",
                {{{"type", "Image"}, {"color", "#FFFFFF"}},
                 {{"type", "Button"},
                  {"interactable", interactable},
                  {"onClick", nlohmann::json::array({binding})}}}}}}}};
  }

  // Press and release over the point (canvas units), a frame apart.
  void Tap(fl::Vec2 at, fl::Vec2 releaseAt) {
    fl::HeadlessDriver driver(*engine, 1.0f / 60.0f);
    // Script frames are absolute, so they are counted from the engine's present frame. With f as
    // the next frame, the press falls on f and the release on f + 2, and the four frames run below
    // take in both.
    int64_t f = engine->GetTime().frameCount + 1;
    driver.SetScript({{f, fl::PointerAction::Down, at}, {f + 2, fl::PointerAction::Up, releaseAt}});
    driver.Run(4);
  }
  void Tap(fl::Vec2 at) { Tap(at, at); }

  std::vector<std::string> calls;
};

TEST_F(Buttons, ClickRunsTheBoundOperationThenListeners) {
  fl::Object* panel =
      engine->Instantiate(Doc(Panel({{"target", "Logic"}, {"op", "home"}}), "panel.json"));
  ASSERT_NE(panel, nullptr);
  auto* button = panel->FindPath("HomeButton")->GetComponent<fl::Button>();
  // Added after the binding was loaded. The operation from the document runs first, then the
  // listeners in the order in which they were added.
  button->AddListener([&] { calls.push_back("listener 1"); });
  button->AddListener([&] { calls.push_back("listener 2"); });
  Tap({10, -290});
  EXPECT_EQ(calls, (std::vector<std::string>{"home", "listener 1", "listener 2"}));
  EXPECT_EQ(engine->SelectedObject(), panel->FindPath("HomeButton"));
}

TEST_F(Buttons, ABindingHandsItsTextToTheOperationThatTakesOne) {
  struct Case {
    nlohmann::json binding;
    const char* call;
  };
  const Case cases[] = {
      {{{"target", "Logic"}, {"op", "open"}, {"arg", "https://fuselight.example/more"}},
       "open https://fuselight.example/more"},
      {{{"target", "Logic"}, {"op", "open"}}, "open "},  // none given: an empty text
  };
  for (const Case& c : cases) {
    // The list is shared by the cases, so it is emptied for each one to compare exactly one call.
    calls.clear();
    fl::Object* panel = engine->Instantiate(Doc(Panel(c.binding), "panel.json"));
    ASSERT_NE(panel, nullptr) << c.call;
    Tap({10, -290});
    EXPECT_EQ(calls, std::vector<std::string>{c.call});
    engine->Destroy(panel);
    // One frame passes after Destroy before the next panel is built in the same place, so the old
    // button cannot take the next tap.
    engine->Frame(1.0f / 60.0f);
  }
}

TEST_F(Buttons, ComponentNamesWhichOperationOfTheTargetIsMeant) {
  fl::Object* panel = engine->Instantiate(
      Doc(Panel({{"target", "Logic"}, {"op", "home"}, {"component", "ButtonTestOther"}})));
  ASSERT_NE(panel, nullptr);
  Tap({0, -300});
  EXPECT_EQ(calls, (std::vector<std::string>{"other home"}));
}

TEST_F(Buttons, BadBindingsFailTheLoadNamingFileObjectAndField) {
  struct Case {
    nlohmann::json binding;
    std::string expected;
  };
  // The common start of most messages. Cases hold std::string and not a pointer because their
  // texts are put together from this one at run time.
  const std::string where = "panel.json: object 'HomeButton': Button.onClick[0]";
  const Case cases[] = {
      {{{"target", "Logic"}, {"op", "hmoe"}},
       where + ".op: no component of the object at 'Logic' has an operation 'hmoe'"},
      {{{"target", "Logic"}, {"op", "retry"}, {"component", "ButtonTestOther"}},
       where + ".op: ButtonTestOther has no operation 'retry' (it has: home)"},
      {{{"target", "Logic"}, {"op", "home"}, {"component", "Image"}},
       where + ".op: the object at 'Logic' has no Image component"},
      {{{"target", "Nowhere"}, {"op", "home"}},
       "panel.json: object 'HomeButton': Button.onClick: no object at path 'Nowhere'"},
      {{{"target", "Logic"}}, where + ": 'op': the operation name is missing"},
      {{{"op", "home"}}, where + ": 'target': the object path is missing"},
      {{{"target", "Logic"}, {"op", 3}}, where + ": 'op': expected a text"},
      {{{"target", "Logic"}, {"op", "home"}, {"args", "x"}}, where + ": unknown key 'args'"},
      {{{"target", "Logic"}, {"op", "home"}, {"arg", "x"}},
       where + ".op: 'home' takes no text, and the binding gives it one ('arg')"},
      {{{"target", "Logic"}, {"op", "open"}, {"arg", 3}}, where + ": 'arg': expected a text"},
      {"home", where + ": expected {"},
  };
  for (const Case& c : cases) {
    fltest::LogCapture logs;
    // A single bad binding makes the entire panel fail to load, not just the button, so a misspelt
    // name is noticed at load and not at the first click.
    EXPECT_EQ(engine->Instantiate(Doc(Panel(c.binding), "panel.json")), nullptr) << c.expected;
    EXPECT_TRUE(logs.Has(fl::LogLevel::Error, c.expected))
        << c.expected << "\n got: " << (logs.lines.empty() ? "" : logs.lines[0].text);
  }
}

TEST_F(Buttons, NonInteractableButtonDoesNothingAndLooksDisabled) {
  fl::Object* panel = engine->Instantiate(Doc(Panel({{"target", "Logic"}, {"op", "home"}}, false)));
  ASSERT_NE(panel, nullptr);
  fl::Object* o = panel->FindPath("HomeButton");
  auto* button = o->GetComponent<fl::Button>();
  // A listener is added as well, to show that a disabled button holds back listeners from code and
  // not only the bound operation.
  button->AddListener([&] { calls.push_back("listener"); });
  Tap({0, -300});
  EXPECT_TRUE(calls.empty());
  auto* image = o->GetComponent<fl::Image>();
  // The look is carried by `stateTint`, apart from the image's own colour, so a colour set by a
  // document or by code outlives the changes of state.
  EXPECT_EQ(image->stateTint, button->disabledColor);
  EXPECT_EQ(image->color, fl::Color::White()) << "the look must not touch the colour";

  button->interactable = true;
  // Half a second at 60 frames a second, enough for the tint to settle on its normal value before
  // it is compared.
  Frames(30);
  EXPECT_EQ(image->stateTint, button->normalColor);
  Tap({0, -300});
  EXPECT_EQ(calls, (std::vector<std::string>{"home", "listener"}));
}

TEST_F(Buttons, ReleaseElsewhereOrDraggingIsNoClick) {
  fl::Object* panel = engine->Instantiate(Doc(Panel({{"target", "Logic"}, {"op", "home"}})));
  ASSERT_NE(panel, nullptr);
  // The release is 600 units above the press, far outside the button, whose upper edge is at y =
  // -230.
  Tap({0, -300}, {0, 300});  // released off the button
  EXPECT_TRUE(calls.empty());

  // Out past the drag threshold and back again: a drag, not a click.
  fl::HeadlessDriver driver(*engine, 1.0f / 60.0f);
  int64_t f = engine->GetTime().frameCount + 1;
  // Press and release are at the same point on the button. Only the move 40 units to the side in
  // between can make this a drag, so comparing the end points alone would wrongly count it as a
  // click.
  driver.SetScript({{f, fl::PointerAction::Down, {0, -300}},
                    {f + 1, fl::PointerAction::Move, {40, -300}},
                    {f + 2, fl::PointerAction::Move, {0, -300}},
                    {f + 3, fl::PointerAction::Up, {0, -300}}});
  driver.Run(5);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Buttons, PressedLookTintsTheTargetWhileHeld) {
  fl::Object* panel = engine->Instantiate(Doc(Panel({{"target", "Logic"}, {"op", "home"}})));
  ASSERT_NE(panel, nullptr);
  fl::Object* o = panel->FindPath("HomeButton");
  auto* button = o->GetComponent<fl::Button>();
  auto* image = o->GetComponent<fl::Image>();
  image->color = {1, 1, 1, 0.5f};  // a dimmed double button
  Frames(1);
  // PostPointer takes screen positions, while the button's place is known in canvas units, so the
  // camera converts it.
  fl::Vec2 screen = engine->MainCamera().WorldToScreen({0, -300});
  engine->PostPointer(fl::PointerAction::Down, screen);
  Frames(1);
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(engine->SelectedObject(), o);
  Frames(20);  // longer than the fade
  EXPECT_EQ(image->stateTint, button->pressedColor);
  EXPECT_EQ(image->color, (fl::Color{1, 1, 1, 0.5f}));
  // The image's own red is 1, so multiplying by the tint leaves the tint's red as the drawn value.
  EXPECT_FLOAT_EQ(image->DrawnColor().r, button->pressedColor.r);
  engine->PostPointer(fl::PointerAction::Up, screen);
  Frames(20);
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(image->stateTint, button->normalColor);
  // Exactly one call for a press held over many frames: holding does not repeat the click.
  EXPECT_EQ(calls, (std::vector<std::string>{"home"}));
  // The selection stays on the pressed button after release.
  EXPECT_EQ(engine->SelectedObject(), o);
}

TEST_F(Buttons, ExplicitTargetGraphicAndHandlersThatChangeTheWorld) {
  fl::Object* o = engine->CreateObject("Launch");
  o->transform.size = {200, 100};
  auto* face = o->AddComponent<fl::Image>();
  fl::Object* glyph = engine->CreateObject("Glyph", o);
  auto* glyphImage = glyph->AddComponent<fl::Image>();
  // The glyph lies over the button's face, so it is taken out of hit testing and the tap reaches
  // the button's own object.
  glyphImage->raycastTarget = false;
  auto* button = o->AddComponent<fl::Button>();
  // With an explicit target the state tint goes to the glyph, and the face on the button's own
  // object has to stay white throughout.
  button->targetGraphic = glyphImage;
  // A listener that adds another listener and removes the button mid-click.
  button->AddListener([&] {
    calls.push_back("first");
    button->AddListener([&] { calls.push_back("added"); });
    // The button's owner is destroyed while its click is still being handed out. The remaining
    // listener must run all the same, and the object must be gone once the tap's frames are over.
    engine->Destroy(o);
  });
  button->AddListener([&] { calls.push_back("second"); });
  Frames(1);
  EXPECT_EQ(face->stateTint, fl::Color::White());
  button->interactable = false;
  Frames(30);
  EXPECT_EQ(glyphImage->stateTint, button->disabledColor);
  EXPECT_EQ(face->stateTint, fl::Color::White());
  button->interactable = true;
  Tap({0, 0});
  // 'added' is absent because a listener added during a click is not part of that click, while
  // 'second', present from the start, still runs after the destroy.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(engine->FindObject("Launch"), nullptr);
}

}  // namespace
