#pragma once
// The game's window on the desktop (and, ported, the phone's screen): a resizable portrait
// SDL window drawn by a GPU where there is one and on the CPU otherwise, and the real-time
// loop that drives an engine in it.
//
// The renderer fits the machine: with no GPU device at all, or when the only OpenGL on
// offer is itself a CPU rasteriser (which costs several times what drawing on the CPU
// directly does), the window draws on the CPU into its own surface; the options can force
// either way.
//
// What the window does for the engine:
//   - the main camera's screen size follows the drawable size in pixels (high-density
//     screens give more pixels than window points);
//   - the left mouse button and every touch finger become pointer events in pixels
//     (mouse pointer 0, fingers 1, 2, ... by order of touching), each with the frame whose
//     picture was on screen when it happened: one that came while a frame was still being
//     drawn did not see that frame (a press acts only on what was shown, Engine.h);
//   - Escape and the Android back key post the back key when released; F11 switches
//     full screen;
//   - losing or regaining focus (an app going to the background) pauses or resumes the
//     application; closing the window asks the engine to quit.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace fl {

class Engine;
class Renderer;

enum class RendererChoice {
  Auto,      // the GPU, unless there is none or its OpenGL is a CPU rasteriser
  Software,  // always on the CPU
  Gpu,       // SDL's accelerated renderer whatever it runs on (the CPU if nothing else)
};

struct WindowOptions {
  int width = 540;  // window size in screen points; portrait, half the canvas
  int height = 960;
  std::string title = "Fuselight";
  bool vsync = true;  // wait for the display's refresh when presenting (GPU)
  RendererChoice renderer = RendererChoice::Auto;
};

// Where one shown frame's time went, in seconds.
struct FrameTimes {
  int64_t frame = 0;  // the engine's frame number
  double update = 0;  // events and the engine's frame
  double draw = 0;    // the picture, into the back buffer
  double present = 0;
  int drawCalls = 0;
  bool drawn = true;  // false: the picture was the same as the last one and was not redrawn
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
  // Draws and presents unless the picture would be the one already on screen (nothing
  // moved, nothing was resized or uncovered); true when it drew.
  bool DrawIfChanged();

  // Hears every frame the loops show.
  void SetFrameObserver(std::function<void(const FrameTimes&)> observer);
  // For a loop that runs the engine's frames itself (an autoplayed turn in the window):
  // handles events, shows the frame just run and waits out the rest of it at the target
  // frame rate. The update time is what passed since the last shown frame.
  void ShowFrame();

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
  // Frames a second the window's display shows (60 where it does not say).
  int RefreshRate() const;
  // Drawable size in pixels.
  int PixelWidth() const { return pixelWidth_; }
  int PixelHeight() const { return pixelHeight_; }
  // Drawn on the CPU (no GPU renderer), and why when it was chosen rather than forced.
  bool Software() const { return software_; }
  const std::string& RendererName() const { return rendererName_; }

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
  bool OpenRenderer(const WindowOptions& options, std::string& error);
  // The surface the CPU draws into: the window's, or ours when its layout is another.
  SDL_Surface* CpuTarget();
  void Report(uint64_t start, uint64_t updated, uint64_t drawn, uint64_t presented, bool didDraw);
  // The engine's last frame is what the screen shows from now on.
  void NoteShown();
  // The frame on screen when an event of this time (SDL ticks) happened; -1: the last one run.
  int64_t SeenFrame(uint32_t eventTicks) const;

  Engine& engine_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;  // null: drawn on the CPU into the window's surface
  SDL_Surface* staging_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  bool software_ = false;
  std::string rendererName_;
  std::function<void(const FrameTimes&)> observer_;
  uint64_t lastShown_ = 0;
  bool presentedOnce_ = false;
  uint64_t shownHash_ = 0;  // of the draw list on screen
  bool mustRedraw_ = true;  // resized, uncovered, or never drawn
  int64_t shownFrame_ = 0;  // the frame whose picture is on screen, since shownAt_ (ticks)
  uint32_t shownAt_ = 0;
  int64_t previousShownFrame_ = 0;  // the one before it
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  float pixelsPerPointX_ = 1.0f;  // mouse positions come in window points
  float pixelsPerPointY_ = 1.0f;
  bool mouseDown_ = false;
  std::unordered_map<int64_t, int> fingers_;  // touch finger -> pointer id
  std::vector<SDL_Rect> rects_;               // of the picture presented
  int windowedX_ = 0, windowedY_ = 0;         // where the window was before full screen
  int windowedWidth_ = 0, windowedHeight_ = 0;
};

}  // namespace fl
