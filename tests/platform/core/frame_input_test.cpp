// What a replay stands on: the engine tells what reached the world in each frame, lets a
// pacer set each frame's time (or hold the world still), lets a filter keep input out,
// numbers a scene's objects again as an earlier build was numbered, and keeps a clock
// that starts with the scene.

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "tests/support/TestWorld.h"

namespace {

std::vector<std::string> g_pressed;

// A pressable square that writes down its name when pressed.
class Spot : public fl::Component {
  FL_COMPONENT(Spot)
 public:
  bool ReceivesPointer() const override { return true; }
  bool IsPointerTarget() const override { return true; }
  void OnPointerDown(const fl::PointerEvent&) override { g_pressed.push_back(Owner().Name()); }
};

FL_COMPONENT_TYPE(Spot) {}

class FrameInputs : public fltest::TestWorld {
 protected:
  FrameInputs() {
    testTypes = {[](fl::ComponentRegistry& r) { r.Add<Spot>(); }};
  }
  void SetUp() override {
    g_pressed.clear();
    TestWorld::SetUp();
    WriteAsset("scenes/Stage.json", {{"objects", {{{"name", "A"}}, {{"name", "B"}}}}});
    engine->SetInputObserver([this](const fl::FrameInput& in) { seen.push_back(in); });
  }
  std::vector<fl::FrameInput> seen;
};

TEST_F(FrameInputs, EachFrameTellsItsTimeAndTheInputItDelivered) {
  fl::Camera& camera = engine->MainCamera();
  const fl::Vec2 at = camera.WorldToScreen({120, -40});
  Frames(1, 0.02f);
  engine->PostPointer(fl::PointerAction::Down, at, 3);
  // Seen on the frame before the last one shown: it came while the last was drawn.
  engine->PostPointer(fl::PointerAction::Move, at, 3, engine->GetTime().frameCount - 1);
  engine->PostBackKey();
  Frames(1, 0.03f);
  Frames(1, 0.04f);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].frame, 1);
  EXPECT_FLOAT_EQ(seen[0].unscaledSeconds, 0.02f);
  EXPECT_TRUE(seen[0].pointers.empty());
  EXPECT_EQ(seen[1].frame, 2);
  EXPECT_FLOAT_EQ(seen[1].unscaledSeconds, 0.03f);
  EXPECT_TRUE(seen[1].backKey);
  ASSERT_EQ(seen[1].pointers.size(), 2u);
  EXPECT_EQ(seen[1].pointers[0].action, fl::PointerAction::Down);
  EXPECT_EQ(seen[1].pointers[0].pointerId, 3);
  EXPECT_NEAR(seen[1].pointers[0].world.x, 120.0f, 1e-3f);
  EXPECT_NEAR(seen[1].pointers[0].world.y, -40.0f, 1e-3f);
  EXPECT_EQ(seen[1].pointers[0].age, 1);
  EXPECT_EQ(seen[1].pointers[1].age, 2);
  EXPECT_FALSE(seen[2].backKey);
}

TEST_F(FrameInputs, APacerSetsTheFrameTimeOrHoldsTheWorldStill) {
  int asked = 0;
  engine->SetFramePacer([&](float measured) -> std::optional<float> {
    EXPECT_FLOAT_EQ(measured, 1.0f / 60.0f);
    if (++asked % 2 == 1) return std::nullopt;
    return 0.25f;
  });
  engine->PostPointer(fl::PointerAction::Down, {10, 10});
  Frames(4);
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(engine->GetTime().frameCount, 2);
  EXPECT_DOUBLE_EQ(engine->GetTime().time, 0.5);
  EXPECT_DOUBLE_EQ(engine->GetTime().unscaledTime, 0.5);
  // A held frame delivers nothing: the press waited for the next frame that ran.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].pointers.size(), 1u);
  engine->SetFramePacer({});
  Frames(1);
  EXPECT_EQ(engine->GetTime().frameCount, 3);
}

TEST_F(FrameInputs, AFilterKeepsInputOutOfTheWorld) {
  engine->SetInputFilter(
      [](const fl::PointerInput& in, bool backKey) { return !backKey && in.pointerId == 5; });
  engine->PostPointer(fl::PointerAction::Down, {10, 10}, 0);
  engine->PostPointer(fl::PointerAction::Down, {20, 20}, 5);
  engine->PostBackKey();
  Frames(1);
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_EQ(seen[0].pointers.size(), 1u);
  EXPECT_EQ(seen[0].pointers[0].pointerId, 5);
  EXPECT_FALSE(seen[0].backKey);
  EXPECT_FALSE(engine->BackKeyReleased());
}

// A replayed finger presses the scene it replays, reaching through a panel shown over it
// since; the player's own finger presses the panel.
TEST_F(FrameInputs, APointerCanReachThroughWhatItMayNotPress) {
  WriteAsset("scenes/Over.json",
             {{"objects",
               {{{"name", "Scene"}, {"size", {400, 400}}, {"components", {{{"type", "Spot"}}}}},
                {{"name", "Panel"}, {"size", {400, 400}}, {"components", {{{"type", "Spot"}}}}}}}});
  ASSERT_TRUE(engine->LoadSceneNow("Over"));
  engine->SetPointerReach(
      [](int finger, const fl::Object& target) { return finger != 7 || target.Name() != "Panel"; });
  const fl::Vec2 middle = engine->MainCamera().WorldToScreen({0, 0});
  engine->PostPointer(fl::PointerAction::Down, middle, 7);
  engine->PostPointer(fl::PointerAction::Down, middle, 0);
  Frames(1);
  EXPECT_EQ(g_pressed, (std::vector<std::string>{"Scene", "Panel"}));
  EXPECT_EQ(engine->HitTest(middle)->Name(), "Panel");
}

TEST_F(FrameInputs, AScenesObjectsCanBeNumberedAsBefore) {
  ASSERT_TRUE(engine->LoadSceneNow("Stage"));
  const uint64_t first = engine->SceneFirstSerial();
  EXPECT_EQ(engine->FindObject("A")->Serial(), first);
  const uint64_t b = engine->FindObject("B")->Serial();
  engine->CreateObject("made in the scene");
  ASSERT_TRUE(engine->LoadSceneNow("Stage"));
  EXPECT_GT(engine->SceneFirstSerial(), b);
  engine->NumberNextSceneFrom(first);
  ASSERT_TRUE(engine->LoadSceneNow("Stage"));
  EXPECT_EQ(engine->SceneFirstSerial(), first);
  EXPECT_EQ(engine->FindObject("A")->Serial(), first);
  EXPECT_EQ(engine->FindObject("B")->Serial(), b);

  // An object that outlives the change and is newer than the number: numbers stay unique.
  fltest::LogCapture log;
  fl::Object* kept = engine->CreateObject("kept");
  engine->DontDestroyOnLoad(kept);
  engine->NumberNextSceneFrom(first);
  ASSERT_TRUE(engine->LoadSceneNow("Stage"));
  EXPECT_GT(engine->FindObject("A")->Serial(), kept->Serial());
  EXPECT_TRUE(log.Has(fl::LogLevel::Warning, "cannot be numbered as before"));
}

TEST_F(FrameInputs, TheSceneClockStartsWithTheScene) {
  Frames(30);
  engine->SetTimeScale(0.5f);
  ASSERT_TRUE(engine->LoadSceneNow("Stage"));
  EXPECT_EQ(engine->GetTime().sceneTime, 0.0);
  Frames(2, 0.1f);
  EXPECT_DOUBLE_EQ(engine->GetTime().sceneTime, 2 * static_cast<double>(0.1f * 0.5f));
  EXPECT_GT(engine->GetTime().time, 0.5);
}

}  // namespace
