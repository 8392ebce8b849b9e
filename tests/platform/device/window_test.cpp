// The window on SDL's dummy video driver: its size reaches the camera, keys, focus and
// quitting reach the engine, mouse and fingers become pointers in pixels, and the loop
// draws what a capture then reads back.

#include <SDL.h>
#include <SDL_image.h>

#include <string>
#include <vector>

#include "platform/core/PointerEvent.h"
#include "platform/device/Window.h"
#include "platform/documents/Describe.h"
#include "tests/support/RenderWorld.h"

namespace {

using fl::Color;
using fl::Vec2;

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

class WindowTest : public fltest::RenderWorld {
 protected:
  void SetUp() override {
    RenderWorld::SetUp();
    fl::WindowOptions options;
    std::string error;
    window = fl::Window::Open(*engine, options, error);
    ASSERT_TRUE(window) << error;
  }
  void TearDown() override {
    window.reset();
    RenderWorld::TearDown();
  }
  void Send(const SDL_Event& e) { window->HandleEvent(e); }
  static SDL_Event Key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    return e;
  }
  static SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  }
  static SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                         Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.which = which;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = button;
      e.button.which = which;
    }
    return e;
  }
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  std::unique_ptr<fl::Window> window;
};

TEST_F(WindowTest, OpensPortraitAndGivesTheCameraItsPixels) {
  EXPECT_EQ(window->PixelWidth(), 540);
  EXPECT_EQ(window->PixelHeight(), 960);
  EXPECT_EQ(engine->MainCamera().ScreenWidth(), 540);
  EXPECT_EQ(engine->MainCamera().ScreenHeight(), 960);
  EXPECT_FLOAT_EQ(engine->MainCamera().Scale(), 0.5f);
  EXPECT_STREQ(SDL_GetWindowTitle(window->Native()), "Fuselight");
  EXPECT_TRUE(SDL_GetWindowFlags(window->Native()) & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(window->Software());  // the dummy driver has nothing faster
}

TEST_F(WindowTest, KeysFocusAndClosingReachTheEngine) {
  struct Case {
    const char* label;
    SDL_Event event;
    bool back;
  };
  const Case keys[] = {
      {"escape released", Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE), true},
      {"escape pressed", Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), false},
      {"android back released", Key(SDL_KEYUP, SDL_SCANCODE_AC_BACK), true},
      {"another key", Key(SDL_KEYUP, SDL_SCANCODE_A), false},
  };
  for (const Case& c : keys) {
    Send(c.event);
    Frames(1);
    EXPECT_EQ(engine->BackKeyReleased(), c.back) << c.label;
  }
  Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_TRUE(engine->ApplicationPaused());
  Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_FALSE(engine->ApplicationPaused());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(engine->QuitRequested());
  Send(quit);
  EXPECT_TRUE(engine->QuitRequested());
  EXPECT_EQ(window->Run(), 0);  // a quitting game runs no more frames
}

TEST_F(WindowTest, MouseAndFingersBecomePointersInPixels) {
  fl::Image* pad = AddImage("Pad", {}, {1080, 1920}, Color::White());
  auto* log = pad->Owner().AddComponent<PointerLog>();
  // Left button only, and never the mouse events SDL makes up from touches.
  Send(Mouse(SDL_MOUSEMOTION, 10, 10));  // no button held: nothing
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200, SDL_BUTTON_RIGHT));
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
  Send(Mouse(SDL_MOUSEMOTION, 104, 200));
  Send(Mouse(SDL_MOUSEBUTTONUP, 104, 200));
  // Fingers are fractions of the window; ids from 1, the lowest free one first.
  Send(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
  Send(Finger(SDL_FINGERDOWN, 78, 0.25f, 0.75f));
  Send(Finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
  Send(Finger(SDL_FINGERDOWN, 79, 1.0f, 0.0f));
  Send(Finger(SDL_FINGERMOTION, 78, 0.25f, 0.5f));
  Frames(1);
  struct Expected {
    char kind;
    int id;
    Vec2 at;
  };
  const Expected expected[] = {
      {'d', 0, {100, 200}}, {'m', 0, {104, 200}}, {'u', 0, {104, 200}}, {'c', 0, {104, 200}},
      {'d', 1, {270, 480}}, {'d', 2, {135, 720}}, {'u', 1, {270, 480}}, {'c', 1, {270, 480}},
      {'d', 1, {540, 0}},   {'m', 2, {135, 480}},
  };
  ASSERT_EQ(log->entries.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(log->entries[i].kind, expected[i].kind) << i;
    EXPECT_EQ(log->entries[i].id, expected[i].id) << i;
    EXPECT_EQ(log->entries[i].at, expected[i].at) << i;
  }
}

TEST_F(WindowTest, ResizingMovesTheCameraWithIt) {
  SDL_SetWindowSize(window->Native(), 960, 540);
  window->PumpEvents();
  EXPECT_EQ(window->PixelWidth(), 960);
  EXPECT_EQ(engine->MainCamera().ScreenWidth(), 960);
  EXPECT_EQ(engine->MainCamera().ScreenHeight(), 540);
  EXPECT_FLOAT_EQ(engine->MainCamera().Scale(), 540.0f / 1920.0f);
}

TEST_F(WindowTest, TheLoopRunsFramesAndACaptureReadsWhatWasDrawn) {
  AddImage("Red", {}, {1080, 1920}, Color{1, 0, 0, 1});
  EXPECT_EQ(window->RunFixed(2, 0.05f), 2);
  EXPECT_EQ(engine->GetTime().frameCount, 2);
  EXPECT_DOUBLE_EQ(engine->GetTime().unscaledTime, static_cast<double>(0.05f) * 2);
  EXPECT_EQ(window->Run(3), 3);
  EXPECT_EQ(engine->GetTime().frameCount, 5);
  EXPECT_LE(engine->GetTime().unscaledDeltaTime, 0.1f);

  std::string file = data.Path() + "/window.png", error;
  ASSERT_TRUE(window->Capture(file, error)) << error;
  SDL_Surface* png = IMG_Load(file.c_str());
  ASSERT_NE(png, nullptr) << IMG_GetError();
  EXPECT_EQ(png->w, 540);
  EXPECT_EQ(png->h, 960);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
  const Uint8* centre = static_cast<const Uint8*>(rgba->pixels) + 480 * rgba->pitch + 270 * 4;
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[1], 0);
  EXPECT_EQ(centre[3], 255);  // opaque, whatever the window's own alpha
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(png);
}

}  // namespace
