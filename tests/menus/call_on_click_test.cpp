// A button inside a prefab that runs an operation of the screen it is placed in, found by type
// when the finger lifts: pressed through the engine's input path, on real documents.

#include <initializer_list>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/Script.h"
#include "menus/CallOnClick.h"
#include "platform/documents/Describe.h"
#include "tests/support/TestWorld.h"

namespace {

// Stands in for a screen whose operations its panels' buttons run.
class CallTestScreen : public fl::Component {
  FL_COMPONENT(CallTestScreen)
 public:
  int bumps = 0;
  std::vector<std::string> opened;
  void Bump() { ++bumps; }
  void Open(const std::string& what) { opened.push_back(what); }
};
// The names given here are what a panel's "call" text uses after the dot: "CallTestScreen.Bump"
// runs Bump, and the wrong-call test expects both names listed in its error.
FL_COMPONENT_TYPE(CallTestScreen) {
  type.Op("Bump", &CallTestScreen::Bump).Op("Open", &CallTestScreen::Open);
}

class CallsOnClick : public fltest::TestWorld {
 protected:
  CallsOnClick() {
    // Set in the constructor because SetUp makes the first engine right after it, and the scenes
    // written below need this type.
    testTypes = {[](fl::ComponentRegistry& r) { r.Add<CallTestScreen>(); }};
  }
  void SetUp() override { MakeEngine(GameOptions()); }

  // The prefab "Panel": one button that calls `call`, handing it `arg` when there is one.
  void WritePanel(const nlohmann::json& call, const char* arg = nullptr) {
    // `call` is JSON rather than a string so that a test can also write a value of the wrong kind,
    // such as the number 7.
    nlohmann::json callOnClick = {{"type", "CallOnClick"}, {"call", call}};
    // Without an `arg` the field is left out of the document altogether, not written as null or
    // empty.
    if (arg) callOnClick["arg"] = arg;
    WriteAsset(
        "resources/Panel.json",
        {{"name", "Panel"},
         {"size", {1080, 1920}},
         {"children",
          {{{"name", "Go"},
            {"size", {300, 200}},
            {"components",
             {{{"type", "Image"}, {"color", "#FFFFFF"}}, {{"type", "Button"}}, callOnClick}}}}}});
  }
  // A scene with the panel placed in it and a screen object for each entry of `shown`.
  void Load(std::initializer_list<bool> shown) {
    // The outer braces make an array holding one object, which the loop then extends with the
    // screens.
    nlohmann::json objects = {
        {{"name", "Canvas"}, {"size", {1080, 1920}}, {"children", {{{"prefab", "Panel"}}}}}};
    int n = 0;
    // Names count from 1 in the order given: {false, true} makes a hidden Screen1 and a shown
    // Screen2.
    for (bool on : shown)
      objects.push_back({{"name", "Screen" + std::to_string(++n)},
                         {"active", on},
                         {"components", {{{"type", "CallTestScreen"}}}}});
    WriteAsset("scenes/Test.json", {{"objects", objects}});
    ASSERT_TRUE(engine->LoadSceneNow("Test"));
    Frames(2);
  }
  // True does not mean that an operation ran: the test with no shown screen also expects true
  // here.
  bool TapGo() {
    std::string found, error;
    return TapObject(
        *engine, "Go", [this] { Frames(1); }, found, error);
  }
  // Null when no object has that name or the one found carries no CallTestScreen.
  CallTestScreen* Screen(const std::string& name) {
    CallTestScreen* screen = nullptr;
    engine->ForEachObject([&](fl::Object& o) {
      if (o.Name() == name) screen = o.GetComponent<CallTestScreen>();
    });
    return screen;
  }
  // How often the screen object `name` was called, shown or not.
  int Bumps(const std::string& name) {
    // A missing screen gives -1, so a test expecting 0 calls cannot pass merely because the screen
    // was never there.
    CallTestScreen* screen = Screen(name);
    return screen ? screen->bumps : -1;
  }
};

// The hidden screen comes first in the scene, so taking the first of the type regardless of
// whether it is shown would fail here.
TEST_F(CallsOnClick, ATapRunsTheOperationOfTheShownScreenOutsideThePrefab) {
  WritePanel("CallTestScreen.Bump");
  Load({false, true});
  ASSERT_TRUE(TapGo());
  ASSERT_TRUE(TapGo());
  EXPECT_EQ(Bumps("Screen2"), 2);
  EXPECT_EQ(Bumps("Screen1"), 0) << "a hidden screen is not the one called";
}

TEST_F(CallsOnClick, WithNoScreenShownATapIsOneWarningAndRunsNothing) {
  WritePanel("CallTestScreen.Bump");
  Load({false});
  // Capturing starts after the load, so the single warning counted below comes from the tap.
  fltest::LogCapture logs;
  ASSERT_TRUE(TapGo());
  EXPECT_EQ(Bumps("Screen1"), 0);
  EXPECT_EQ(logs.Count(fl::LogLevel::Warning), 1u);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "Canvas/Panel/Go: no CallTestScreen to call Bump"));
}

TEST_F(CallsOnClick, AnArgReachesAnOperationThatTakesATextAndNoOtherRuns) {
  WritePanel("CallTestScreen.Open", "https://games.example/next");
  Load({true});
  ASSERT_TRUE(TapGo());
  ASSERT_NE(Screen("Screen1"), nullptr);
  // Comparing the whole list checks the text and also that one tap made exactly one call.
  EXPECT_EQ(Screen("Screen1")->opened, std::vector<std::string>{"https://games.example/next"});

  MakeEngine(GameOptions());
  WritePanel("CallTestScreen.Bump", "https://games.example/next");
  // Capturing starts before the load here, so the warning is found whether loading or tapping logs
  // it.
  fltest::LogCapture logs;
  Load({true});
  ASSERT_TRUE(TapGo());
  EXPECT_EQ(Bumps("Screen1"), 0) << "an operation that takes no text is not run with one";
  EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "CallTestScreen.Bump takes no text"));
}

TEST_F(CallsOnClick, AWrongCallFailsTheLoadNamingTheFileTheObjectAndTheField) {
  struct Case {
    nlohmann::json call;
    const char* says;
  };
  // In turn: an unknown operation, an unknown type, no dot, nothing before the dot, nothing after
  // it, and a value that is not text.
  const Case cases[] = {
      {"CallTestScreen.Bmp", "CallTestScreen has no operation 'Bmp' (it has: Bump, Open)"},
      {"CallTestScren.Bump", "the game has no component type 'CallTestScren'"},
      {"CallTestScreen", "expected \"Type.operation\""},
      {".Bump", "expected \"Type.operation\""},
      {"CallTestScreen.", "expected \"Type.operation\""},
      {7, "expected a text"},
  };
  for (const Case& c : cases) {
    MakeEngine(GameOptions());
    WritePanel(c.call);
    fltest::LogCapture logs;
    EXPECT_EQ(engine->InstantiateResource("Panel"), nullptr) << c.call;
    // Stops the test unless there is exactly one error, which also makes reading the first entry
    // below valid.
    ASSERT_EQ(logs.Errors().size(), 1u) << c.call;
    const std::string error = logs.Errors()[0];
    for (const char* part : {"Panel.json", "Go", "CallOnClick.call", c.says})
      EXPECT_NE(error.find(part), std::string::npos) << part << " in: " << error;
  }
}

}  // namespace
