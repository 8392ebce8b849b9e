// The lifecycle and the order of one frame, recorded by components that write down every
// callback they receive.

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "tests/support/TestWorld.h"

namespace {

std::vector<std::string> g_calls;

class Recorder : public fl::Component {
  FL_COMPONENT(Recorder)
 public:
  std::string label = "?";
  bool scheduleInUpdate = false;
  void Awake() override { g_calls.push_back(label + ":Awake"); }
  void OnEnable() override { g_calls.push_back(label + ":OnEnable"); }
  void Start() override { g_calls.push_back(label + ":Start"); }
  void Update() override {
    g_calls.push_back(label + ":Update");
    if (scheduleInUpdate) {
      scheduleInUpdate = false;
      Invoke("Ping", 0.0f);
      StartSequence(Steps());
    }
  }
  void OnDisable() override { g_calls.push_back(label + ":OnDisable"); }
  void OnDestroy() override { g_calls.push_back(label + ":OnDestroy"); }
  bool ReceivesPointer() const override { return true; }
  bool IsPointerTarget() const override { return true; }
  void OnPointerDown(const fl::PointerEvent&) override { g_calls.push_back(label + ":Down"); }
  void Ping() { g_calls.push_back(label + ":Ping"); }
  fl::Sequence Steps() {
    co_await fl::NextFrame();
    g_calls.push_back(label + ":Step");
  }
};

FL_COMPONENT_TYPE(Recorder) {
  type.Field("label", &Recorder::label).Op("Ping", &Recorder::Ping);
}

class RecordingSystem : public fl::FrameSystem {
 public:
  void Contacts(fl::Engine&) override { g_calls.push_back("system:Contacts"); }
  void AfterUpdate(fl::Engine&) override { g_calls.push_back("system:AfterUpdate"); }
};

// Children come as a vector: `{Node(...)}` passed to a json parameter would be a one-element
// list under one compiler and the child itself under another.
nlohmann::json Node(const std::string& name, const std::string& label, bool active = true,
                    const std::vector<nlohmann::json>& children = {}) {
  return {{"name", name},
          {"active", active},
          {"components", {{{"type", "Recorder"}, {"label", label}}}},
          {"children", children}};
}

class Lifecycle : public fltest::TestWorld {
 protected:
  Lifecycle() {
    testTypes = {[](fl::ComponentRegistry& r) { r.Add<Recorder>(); }};
  }
  void SetUp() override {
    TestWorld::SetUp();
    g_calls.clear();
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(g_calls);
    return out;
  }
};

using Calls = std::vector<std::string>;

TEST_F(Lifecycle, SceneLoadWakesInTreeOrderAndStartsBeforeFirstUpdate) {
  WriteAsset("scenes/S.json",
             nlohmann::json{{"objects",
                             {Node("A", "a", true, {Node("A1", "a1"), Node("A2", "a2", false)}),
                              Node("B", "b")}}});
  ASSERT_TRUE(engine->LoadSceneNow("S"));
  EXPECT_EQ(Take(),
            (Calls{"a:Awake", "a:OnEnable", "a1:Awake", "a1:OnEnable", "b:Awake", "b:OnEnable"}));
  Frames(1);
  EXPECT_EQ(Take(), (Calls{"a:Start", "a1:Start", "b:Start", "a:Update", "a1:Update", "b:Update"}));

  // A hidden object is created when it is first shown, and starts on the next frame step.
  engine->FindObject("A")->FindChild("A2")->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"a2:Awake", "a2:OnEnable"}));
  Frames(1);
  EXPECT_EQ(Take(), (Calls{"a2:Start", "a:Update", "a1:Update", "a2:Update", "b:Update"}));

  // Hiding a parent disables its subtree at once; showing it again enables without Awake.
  engine->FindObject("A")->SetActive(false);
  EXPECT_EQ(Take(), (Calls{"a:OnDisable", "a1:OnDisable", "a2:OnDisable"}));
  engine->FindObject("B")->SetActive(true);  // no change, no calls
  EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, RemovalHappensAtTheRemovalStepWithDisableBeforeDestroy) {
  WriteAsset("scenes/S.json",
             nlohmann::json{{"objects", {Node("A", "a", true, {Node("A1", "a1")})}}});
  ASSERT_TRUE(engine->LoadSceneNow("S"));
  Frames(1);
  Take();
  fl::Object* a = engine->FindObject("A");
  fl::Ref<fl::Object> watch(a);
  engine->Destroy(a);
  EXPECT_TRUE(watch);  // still there until the frame's removal step
  Frames(1);
  // Marked objects no longer update; removal notifies the whole subtree.
  EXPECT_EQ(Take(), (Calls{"a:OnDisable", "a1:OnDisable", "a:OnDestroy", "a1:OnDestroy"}));
  EXPECT_FALSE(watch);
  EXPECT_EQ(engine->FindObject("A"), nullptr);
}

TEST_F(Lifecycle, OneFrameRunsItsStepsInTheDocumentedOrder) {
  WriteAsset("scenes/S.json", nlohmann::json{{"objects", {Node("A", "a"), Node("B", "b")}}});
  WriteAsset("scenes/T.json", nlohmann::json{{"objects", {Node("T", "t")}}});
  engine->AddSystem<RecordingSystem>();
  ASSERT_TRUE(engine->LoadSceneNow("S"));
  Frames(1);
  // B lies on top of A; once marked for removal it neither updates nor takes the press.
  engine->Destroy(engine->FindObject("B"));
  engine->PostPointer(fl::PointerAction::Down, {540, 960});  // centre of the canvas
  engine->LoadScene("T");
  Take();
  engine->Frame(1.0f / 60.0f);
  EXPECT_EQ(Take(),
            (Calls{"a:Down", "system:Contacts", "a:Update", "system:AfterUpdate", "b:OnDisable",
                   "b:OnDestroy", "a:OnDisable", "a:OnDestroy", "t:Awake", "t:OnEnable"}));
}

TEST_F(Lifecycle, DelayedCallsAndSequencesComeAfterUpdateInThatOrder) {
  WriteAsset("scenes/S.json", nlohmann::json{{"objects", {Node("A", "a")}}});
  engine->AddSystem<RecordingSystem>();
  ASSERT_TRUE(engine->LoadSceneNow("S"));
  Frames(1);
  engine->FindObject("A")->GetComponent<Recorder>()->scheduleInUpdate = true;
  Take();
  Frames(2);
  EXPECT_EQ(Take(), (Calls{"system:Contacts", "a:Update", "system:AfterUpdate", "a:Ping",
                           "system:Contacts", "a:Update", "system:AfterUpdate", "a:Step"}));
}

TEST_F(Lifecycle, ComponentAddedAtRunTimeWakesAtOnceAndStartsNextFrame) {
  fl::Object* o = engine->CreateObject("X");
  auto* r = o->AddComponent<Recorder>();
  r->label = "x";  // set after Awake: the label shows only from OnEnable's successor calls
  Frames(1);
  EXPECT_EQ(Take(), (Calls{"?:Awake", "?:OnEnable", "x:Start", "x:Update"}));
}

}  // namespace
