#pragma once
// The game's window on the desktop (and, ported, the phone's screen): a resizable portrait
// SDL window with a hardware renderer where there is one and the software renderer
// otherwise, and the real-time loop that drives an engine in it.
//
// What the window does for the engine:
//   - the main camera's screen size follows the drawable size in pixels (high-density
//     screens give more pixels than window points);
//   - the left mouse button and every touch finger become pointer events in pixels
//     (mouse pointer 0, fingers 1, 2, ... by order of touching);
//   - Escape and the Android back key post the back key when released; F11 switches
//     full screen;
//   - losing or regaining focus (an app going to the background) pauses or resumes the
//     application; closing the window asks the engine to quit.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace fl {

class Engine;
class Renderer;

struct WindowOptions {
  int width = 540;  // window size in screen points; portrait, half the canvas
  int height = 960;
  std::string title = "Fuselight";
  bool vsync = true;           // wait for the display's refresh when presenting
  bool forceSoftware = false;  // skip the hardware renderer
};

class Window {
 public:
  // Null, with the reason in `error`, when there is no display or nothing to draw with.
  static std::unique_ptr<Window> Open(Engine& engine, const WindowOptions& options,
                                      std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Every pending event, handled as described at the top.
  void PumpEvents();

  // Draws the world into the back buffer; Present shows it.
  void Draw();
  void Present();

  // The real-time loop: events, one frame of the real time elapsed (at most 0.1 s), drawing,
  // presenting, then a wait to the engine's target frame rate. Ends when the game quits or
  // after `frames` frames (negative: no limit). Returns the frames run.
  int64_t Run(int64_t frames = -1);
  // The same loop with a fixed frame time and no waiting, for repeatable runs on screen.
  int64_t RunFixed(int64_t frames, float frameSeconds);
  // Draws and writes what the window shows to a PNG file, then presents.
  bool Capture(const std::string& path, std::string& error);

  void SetFullscreen(bool on);
  bool Fullscreen() const;
  // Drawable size in pixels.
  int PixelWidth() const { return pixelWidth_; }
  int PixelHeight() const { return pixelHeight_; }
  bool Software() const { return software_; }

  Renderer& GetRenderer() { return *renderer_; }
  std::string Title() const;
  bool Resizable() const;

  // --- what a person (or the desktop) does to the window, for tests and scripted runs.
  // Each is put on the window's event queue as the device reports it, and handled at the
  // next PumpEvents like any real event.
  enum class Key { Escape, Back, F11, Other };
  enum class MouseButton { Left, Right };
  enum class Finger { Down, Move, Up };
  void PostKey(Key key, bool pressed);
  // Window points; `fromTouch`: a mouse event the system made up from a touch.
  void PostMouseButton(bool pressed, int x, int y, MouseButton button = MouseButton::Left,
                       bool fromTouch = false);
  void PostMouseMotion(int x, int y, bool fromTouch = false);
  // Positions are fractions of the window, as touch screens report them.
  void PostFinger(Finger action, int64_t finger, float x, float y);
  void PostFocus(bool gained);
  void PostClose();
  // The desktop gives the window a new size (a dragged corner, a window manager).
  void Resize(int width, int height);

 private:
  explicit Window(Engine& engine);
  void HandleEvent(const SDL_Event& event);
  // Reads the drawable size and hands it to the camera when it changed.
  void SyncSize();
  int FingerPointer(int64_t fingerId, bool release);
  void Pace(uint64_t frameStart);

  Engine& engine_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  bool software_ = false;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  float pixelsPerPointX_ = 1.0f;  // mouse positions come in window points
  float pixelsPerPointY_ = 1.0f;
  bool mouseDown_ = false;
  std::unordered_map<int64_t, int> fingers_;  // touch finger -> pointer id
  int windowedX_ = 0, windowedY_ = 0;         // where the window was before full screen
  int windowedWidth_ = 0, windowedHeight_ = 0;
};

}  // namespace fl
