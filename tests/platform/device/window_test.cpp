// The window on SDL's dummy video driver: its size reaches the camera, keys, focus and
// quitting reach the engine, mouse and fingers become pointers in pixels, and the loop
// draws what a capture then reads back.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/PointerEvent.h"
#include "platform/device/Png.h"
#include "platform/device/Window.h"
#include "platform/documents/Describe.h"
#include "tests/support/RenderWorld.h"

namespace {

using fl::Color;
using fl::Vec2;

// Keeps all pointer callbacks in one list, in the order they arrive, so a test can compare the
// whole sequence, including how events of different pointers interleave.
class PointerLog : public fl::Component {
  FL_COMPONENT(PointerLog)
 public:
  struct Entry {
    char kind;  // 'd'own, 'm'ove (drag), 'u'p, 'c'lick
    int id;
    Vec2 at;
  };
  std::vector<Entry> entries;
  bool ReceivesPointer() const override { return true; }
  void OnPointerDown(const fl::PointerEvent& e) override { Add('d', e); }
  void OnDrag(const fl::PointerEvent& e) override { Add('m', e); }
  void OnPointerUp(const fl::PointerEvent& e) override { Add('u', e); }
  void OnPointerClick(const fl::PointerEvent& e) override { Add('c', e); }

 private:
  void Add(char kind, const fl::PointerEvent& e) {
    entries.push_back({kind, e.pointerId, e.position});
  }
};

FL_COMPONENT_TYPE(PointerLog) {}

// Runs `once` in the first frame it updates in: what a screen does when a tap opens a panel.
class FirstUpdate : public fl::Component {
  FL_COMPONENT(FirstUpdate)
 public:
  std::function<void()> once;
  void Update() override {
    if (auto run = std::move(once)) run();
    once = nullptr;
  }
};

FL_COMPONENT_TYPE(FirstUpdate) {}

class WindowTest : public fltest::RenderWorld {
 protected:
  // The base class must come first, because the window is opened on its engine. The assertion ends
  // the test at once if opening fails, before a null window is used.
  void SetUp() override {
    RenderWorld::SetUp();
    fl::WindowOptions options;
    std::string error;
    window = fl::Window::Open(*engine, options, error);
    ASSERT_TRUE(window) << error;
  }
  void TearDown() override {
    // The window goes first, while the engine it was opened on still exists.
    window.reset();
    RenderWorld::TearDown();
  }
  std::unique_ptr<fl::Window> window;
};

// Default options are used throughout, so these are the defaults. The camera's scale of 0.5 is 540
// / 1080, the same as 960 / 1920.
TEST_F(WindowTest, OpensPortraitAndGivesTheCameraItsPixels) {
  EXPECT_EQ(window->PixelWidth(), 540);
  EXPECT_EQ(window->PixelHeight(), 960);
  EXPECT_EQ(engine->MainCamera().ScreenWidth(), 540);
  EXPECT_EQ(engine->MainCamera().ScreenHeight(), 960);
  EXPECT_FLOAT_EQ(engine->MainCamera().Scale(), 0.5f);
  EXPECT_EQ(window->Title(), "Fuselight");
  EXPECT_TRUE(window->Resizable());
  EXPECT_TRUE(window->Software());  // the dummy driver has nothing faster
}

// Going back is tied to releasing the key, not pressing it. The order of the cases matters too:
// "escape pressed" follows a release, so it also shows that the flag does not linger into the next
// frame.
TEST_F(WindowTest, KeysFocusAndClosingReachTheEngine) {
  using Key = fl::Window::Key;
  struct Case {
    const char* label;
    Key key;
    bool pressed;
    bool back;
  };
  const Case keys[] = {
      {"escape released", Key::Escape, false, true},
      {"escape pressed", Key::Escape, true, false},
      {"android back released", Key::Back, false, true},
      {"another key", Key::Other, false, false},
  };
  for (const Case& c : keys) {
    // Posting only queues the key; PumpEvents takes it from the queue, and the engine's answer is
    // read after one frame.
    window->PostKey(c.key, c.pressed);
    window->PumpEvents();
    Frames(1);
    EXPECT_EQ(engine->BackKeyReleased(), c.back) << c.label;
  }
  window->PostFocus(false);
  window->PumpEvents();
  EXPECT_TRUE(engine->ApplicationPaused());
  window->PostFocus(true);
  window->PumpEvents();
  EXPECT_FALSE(engine->ApplicationPaused());
  EXPECT_FALSE(engine->QuitRequested());
  window->PostClose();
  window->PumpEvents();
  EXPECT_TRUE(engine->QuitRequested());
  // Called without a frame limit, Run returns here only because quitting has already been
  // requested.
  EXPECT_EQ(window->Run(), 0);  // a quitting game runs no more frames
}

TEST_F(WindowTest, MouseAndFingersBecomePointersInPixels) {
  // The pad fills the whole canvas, so no event can miss it and the log shows exactly what the
  // window passed on.
  fl::Image* pad = AddImage("Pad", {}, {1080, 1920}, Color::White());
  auto* log = pad->Owner().AddComponent<PointerLog>();
  using Button = fl::Window::MouseButton;
  using Finger = fl::Window::Finger;
  // Left button only, and never the mouse events the system makes up from touches.
  window->PostMouseMotion(10, 10);  // no button held: nothing
  window->PostMouseButton(true, 100, 200, Button::Right);
  window->PostMouseButton(true, 100, 200, Button::Left, /*fromTouch=*/true);
  window->PostMouseButton(true, 100, 200);
  window->PostMouseMotion(104, 200);
  window->PostMouseButton(false, 104, 200);
  // Fingers are fractions of the window; ids from 1, the lowest free one first.
  window->PostFinger(Finger::Down, 77, 0.5f, 0.5f);
  window->PostFinger(Finger::Down, 78, 0.25f, 0.75f);
  // Lifting finger 77 frees id 1, which finger 79 then takes, while finger 78 keeps id 2
  // throughout.
  window->PostFinger(Finger::Up, 77, 0.5f, 0.5f);
  window->PostFinger(Finger::Down, 79, 1.0f, 0.0f);
  window->PostFinger(Finger::Move, 78, 0.25f, 0.5f);
  window->PumpEvents();
  Frames(1);
  struct Expected {
    char kind;
    int id;
    Vec2 at;
  };
  // Finger positions are multiplied by the 540x960 window: (0.25, 0.75) becomes (135, 720), and
  // (1, 0) the corner (540, 0). The mouse is always pointer 0, and its 4-pixel move still ends in
  // a click.
  const Expected expected[] = {
      {'d', 0, {100, 200}}, {'m', 0, {104, 200}}, {'u', 0, {104, 200}}, {'c', 0, {104, 200}},
      {'d', 1, {270, 480}}, {'d', 2, {135, 720}}, {'u', 1, {270, 480}}, {'c', 1, {270, 480}},
      {'d', 1, {540, 0}},   {'m', 2, {135, 480}},
  };
  // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
  // position.
  ASSERT_EQ(log->entries.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(log->entries[i].kind, expected[i].kind) << i;
    EXPECT_EQ(log->entries[i].id, expected[i].id) << i;
    EXPECT_EQ(log->entries[i].at, expected[i].at) << i;
  }
}

TEST_F(WindowTest, ATapWhileAPanelsFrameIsDrawnDoesNotPressThatPanel) {
  fl::Image* pad = AddImage("Item", {}, {1080, 1920}, Color::White());
  auto* log = pad->Owner().AddComponent<PointerLog>();
  pad->Owner().SetActive(false);
  Frames(1);
  auto* screen = engine->CreateObject("Screen")->AddComponent<FirstUpdate>();
  screen->once = [&] {
    pad->Owner().SetActive(true);
    // The player's finger, quicker than this frame's picture.
    window->PostMouseButton(true, 100, 200);
    window->PostMouseButton(false, 100, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  };
  ASSERT_EQ(window->Run(2), 2);
  EXPECT_TRUE(log->entries.empty());
  // Once the panel is on screen it takes the next tap.
  window->PostMouseButton(true, 100, 200);
  window->PostMouseButton(false, 100, 200);
  ASSERT_EQ(window->Run(1), 1);
  ASSERT_EQ(log->entries.size(), 3u);
  EXPECT_EQ(log->entries.back().kind, 'c');
}

TEST_F(WindowTest, ResizingMovesTheCameraWithIt) {
  window->Resize(960, 540);
  window->PumpEvents();
  EXPECT_EQ(window->PixelWidth(), 960);
  EXPECT_EQ(engine->MainCamera().ScreenWidth(), 960);
  EXPECT_EQ(engine->MainCamera().ScreenHeight(), 540);
  // Height is now the tighter side: 540 / 1920 is about 0.28, against 960 / 1080 or about 0.89 for
  // the width.
  EXPECT_FLOAT_EQ(engine->MainCamera().Scale(), 540.0f / 1920.0f);
}

TEST_F(WindowTest, TheLoopRunsFramesAndACaptureReadsWhatWasDrawn) {
  AddImage("Red", {}, {1080, 1920}, Color{1, 0, 0, 1});
  EXPECT_EQ(window->RunFixed(2, 0.05f), 2);
  EXPECT_EQ(engine->GetTime().frameCount, 2);
  // The step is a float, and 0.05f is not quite 0.05. Widening it before doubling gives the value
  // the clock adds up to, where a plain 0.1 would be too far off for this comparison.
  EXPECT_DOUBLE_EQ(engine->GetTime().unscaledTime, static_cast<double>(0.05f) * 2);
  EXPECT_EQ(window->Run(3), 3);
  EXPECT_EQ(engine->GetTime().frameCount, 5);
  // These frames were not given a fixed step, so only an upper limit of 0.1 seconds can be
  // checked.
  EXPECT_LE(engine->GetTime().unscaledDeltaTime, 0.1f);

  std::string file = data.Path() + "/window.png", error;
  ASSERT_TRUE(window->Capture(file, error)) << error;
  fl::Pixels png = fl::LoadPng(file, error);
  ASSERT_FALSE(png.Empty()) << error;
  EXPECT_EQ(png.width, 540);
  EXPECT_EQ(png.height, 960);
  fl::Rgba centre = png.At(270, 480);
  EXPECT_EQ(centre.r, 255);
  EXPECT_EQ(centre.g, 0);
  EXPECT_EQ(centre.a, 255);  // opaque, whatever the window's own alpha
}

}  // namespace
