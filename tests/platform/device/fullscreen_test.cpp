// Full screen on a desktop without a window manager (the test runs under Xvfb, which has
// none): whatever size the window gets, the whole canvas is drawn into it, letterboxed,
// from the first frame after the change. On SDL's dummy driver there is no desktop to
// fill, and the test says so and skips.

#include <cstdlib>
#include <string>

#include "platform/device/Png.h"
#include "platform/device/Window.h"
#include "tests/support/RenderWorld.h"

namespace {

using fl::Color;
using fl::Rgba;

class FullScreen : public fltest::RenderWorld {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!std::getenv("DISPLAY") || (driver && std::string(driver) == "dummy"))
      GTEST_SKIP() << "needs an X display (run under xvfb-run with SDL_VIDEODRIVER=x11)";
    RenderWorld::SetUp();
    std::string error;
    window = fl::Window::Open(*engine, fl::WindowOptions{}, error);
    ASSERT_TRUE(window) << error;
    // The canvas in four coloured quarters.
    AddImage("TopLeft", {-270, 480}, {540, 960}, Color{1, 0, 0, 1});
    AddImage("TopRight", {270, 480}, {540, 960}, Color{0, 1, 0, 1});
    AddImage("BottomLeft", {-270, -480}, {540, 960}, Color{0, 0, 1, 1});
    AddImage("BottomRight", {270, -480}, {540, 960}, Color{1, 1, 0, 1});
  }
  void TearDown() override {
    window.reset();
    RenderWorld::TearDown();
  }

  // What the window shows after a frame, as a player would see it: the canvas's four
  // quarters where the letterboxed canvas lies, black bars beside it.
  void ExpectTheWholeCanvas(const char* when) {
    SCOPED_TRACE(when);
    window->RunFixed(1, 1.0f / 60);
    std::string file = data.Path() + "/window.png", error;
    ASSERT_TRUE(window->Capture(file, error)) << error;
    fl::Pixels p = fl::LoadPng(file, error);
    ASSERT_FALSE(p.Empty()) << error;
    EXPECT_EQ(p.width, window->PixelWidth());
    EXPECT_EQ(p.height, window->PixelHeight());
    // Where the canvas (1080 x 1920, portrait) lands, fitted and centred.
    const float scale = std::min(p.width / 1080.0f, p.height / 1920.0f);
    const float left = (p.width - 1080 * scale) / 2, top = (p.height - 1920 * scale) / 2;
    auto at = [&](float u, float v) {
      return p.At(static_cast<int>(left + u * 1080 * scale),
                  static_cast<int>(top + v * 1920 * scale));
    };
    EXPECT_EQ(at(0.1f, 0.1f), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(0.9f, 0.1f), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(0.1f, 0.9f), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(at(0.9f, 0.9f), (Rgba{255, 255, 0, 255}));
    if (left >= 2) EXPECT_EQ(p.At(1, p.height / 2), (Rgba{0, 0, 0, 255})) << "left bar";
  }

  std::unique_ptr<fl::Window> window;
};

TEST_F(FullScreen, TheWholeCanvasFitsEverySizeTheWindowGets) {
  ExpectTheWholeCanvas("in the window");
  window->PostKey(fl::Window::Key::F11, true);
  window->PumpEvents();
  ASSERT_TRUE(window->Fullscreen());
  EXPECT_GT(window->PixelWidth(), 540);
  ExpectTheWholeCanvas("full screen");
  window->PostKey(fl::Window::Key::F11, true);
  window->PumpEvents();
  EXPECT_FALSE(window->Fullscreen());
  EXPECT_EQ(window->PixelWidth(), 540);
  EXPECT_EQ(window->PixelHeight(), 960);
  ExpectTheWholeCanvas("back in the window");
  window->Resize(800, 600);
  window->PumpEvents();
  ExpectTheWholeCanvas("resized");
}

}  // namespace
