#include "platform/device/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/device/DesktopLinks.h"
#include "platform/device/Renderer.h"
#include "platform/device/SdlPixels.h"

namespace fl {

namespace {
constexpr float kLongestFrame = 0.1f;  // a stall (a dragged window, a debugger) is not game time
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// Whether the machine has any GPU device node a driver could use. Without one, asking
// SDL for an accelerated renderer only starts a CPU rasteriser behind OpenGL, and making
// its context costs start-up time for nothing.
bool GpuDevicePresent() {
  std::error_code ec;
  for (const char* dir : {"/dev/dri"})
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
      if (entry.path().filename().string().rfind("render", 0) == 0 ||
          entry.path().filename().string().rfind("card", 0) == 0)
        return true;
  return std::filesystem::exists("/dev/nvidia0", ec) ||
         std::filesystem::exists("/dev/kgsl-3d0", ec) || std::filesystem::exists("/dev/mali0", ec);
}

// The OpenGL renderer's name when the SDL renderer runs on OpenGL ("llvmpipe (LLVM 15.0.6,
// 256 bits)", "Mesa Intel(R) UHD Graphics"), empty otherwise.
std::string OpenGlRendererName(const SDL_RendererInfo& info) {
  if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

bool IsCpuRasteriser(const std::string& glRenderer) {
  for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast"})
    if (glRenderer.find(cpu) != std::string::npos) return true;
  return false;
}

// The canvas draws 32-bit words with red, green and blue in the low three bytes.
bool CanvasCanDrawOn(const SDL_Surface* s) {
  return s && s->format->BytesPerPixel == 4 && s->format->Rmask == 0x00FF0000u &&
         s->format->Gmask == 0x0000FF00u && s->format->Bmask == 0x000000FFu;
}
}  // namespace

Window::Window(Engine& engine) : engine_(engine) {}

std::unique_ptr<Window> Window::Open(Engine& engine, const WindowOptions& options,
                                     std::string& error) {
  // Touches arrive as finger events; mouse events SDL would make from them are ignored,
  // and mouse clicks must not come back a second time as touches.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    error = std::string("no display to open a window on: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window(engine));
  engine.Links().SetHandler(DesktopLinkHandler(engine.MainQueue().GetLink()));
  w->window_ =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       std::max(options.width, 1), std::max(options.height, 1),
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  if (!w->OpenRenderer(options, error)) return nullptr;
  w->SyncSize();
  Log::Info("window " + std::to_string(w->pixelWidth_) + "x" + std::to_string(w->pixelHeight_) +
            " pixels, " + w->rendererName_);
  return w;
}

bool Window::OpenRenderer(const WindowOptions& options, std::string& error) {
  std::string why;  // why the CPU draws, when it was chosen
  bool tryGpu = options.renderer == RendererChoice::Gpu ||
                (options.renderer == RendererChoice::Auto && GpuDevicePresent());
  if (options.renderer == RendererChoice::Auto && !tryGpu) why = "no GPU";
  if (tryGpu) {
    Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, flags);
    SDL_RendererInfo info{};
    if (sdlRenderer_ && SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
      std::string gl = OpenGlRendererName(info);
      if (options.renderer == RendererChoice::Auto &&
          ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || IsCpuRasteriser(gl))) {
        why = "the only OpenGL is a CPU rasteriser" + (gl.empty() ? "" : ", " + gl);
        SDL_DestroyRenderer(sdlRenderer_);
        sdlRenderer_ = nullptr;
      } else {
        rendererName_ = std::string(info.name ? info.name : "unknown") + " renderer" +
                        (gl.empty() ? "" : " (" + gl + ")") +
                        ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? " with vsync" : "");
      }
    }
  }
  if (sdlRenderer_) {
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
    return true;
  }
  // Without a GPU the window's own framebuffer is the one to draw into. Left to itself, SDL
  // first makes a hidden OpenGL window and context to see whether a texture would be faster,
  // which on a CPU rasteriser costs some 50 ms of start-up and cannot win.
  if (!why.empty()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  software_ = true;
  rendererName_ = "drawn on the CPU" + (why.empty() ? std::string() : " (" + why + ")");
  renderer_ = std::make_unique<Renderer>(static_cast<SDL_Surface*>(nullptr));
  return true;
}

SDL_Surface* Window::CpuTarget() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (CanvasCanDrawOn(surface)) return surface;
  // A window surface of another layout: draw into one of ours, copied over when presenting.
  if (!surface) return nullptr;
  if (!staging_ || staging_->w != surface->w || staging_->h != surface->h) {
    if (staging_) SDL_FreeSurface(staging_);
    staging_ =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
  }
  return staging_;
}

Window::~Window() {
  renderer_.reset();  // its textures belong to the SDL renderer
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (staging_) SDL_FreeSurface(staging_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(kSubsystems);
}

void Window::SyncSize() {
  int pw = 0, ph = 0, ww = 0, wh = 0;
  if (sdlRenderer_) {
    if (SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph) != 0) return;
  } else {
    SDL_Surface* target = CpuTarget();
    if (!target) return;
    renderer_->SetTarget(target);
    pw = target->w;
    ph = target->h;
  }
  if (pw < 1 || ph < 1) return;
  SDL_GetWindowSize(window_, &ww, &wh);
  pixelsPerPointX_ = ww > 0 ? static_cast<float>(pw) / ww : 1.0f;
  pixelsPerPointY_ = wh > 0 ? static_cast<float>(ph) / wh : 1.0f;
  if (pw == pixelWidth_ && ph == pixelHeight_) return;
  pixelWidth_ = pw;
  pixelHeight_ = ph;
  // The renderer takes up a new size only when the window's size event reaches it, and a
  // desktop without a window manager may never send one for a switch to full screen: until
  // the window was resized by hand, the old viewport showed a corner of the canvas. The
  // viewport follows the drawable here, at every change, whoever made it.
  SDL_RenderSetViewport(sdlRenderer_, nullptr);
  engine_.MainCamera().SetScreenSize(pw, ph);
}

void Window::SetFullscreen(bool on) {
  if (on == Fullscreen()) return;
  if (on) {
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    // A desktop without a window manager never resizes a window that asks for full screen,
    // while SDL takes the display's size as the window's: the picture was drawn for the
    // display into the old window, a corner of it showing, until the window was resized.
    // So the window is made the display's size first, itself, which every desktop obeys.
    SDL_Rect display;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0) {
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
    }
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      Log::Warning(std::string("full screen cannot be switched on: ") + SDL_GetError());
  } else {
    if (SDL_SetWindowFullscreen(window_, 0) != 0)
      Log::Warning(std::string("full screen cannot be switched off: ") + SDL_GetError());
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    SDL_SetWindowPosition(window_, windowedX_, windowedY_);
  }
  SyncSize();
}

bool Window::Fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// Fingers get the lowest pointer id not held by another finger, so that one hand's
// touches keep small, stable ids and id 0 stays the mouse's.
int Window::FingerPointer(int64_t fingerId, bool release) {
  auto it = fingers_.find(fingerId);
  if (it != fingers_.end()) {
    int id = it->second;
    if (release) fingers_.erase(it);
    return id;
  }
  if (release) return -1;
  int id = 1;
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == id; }))
    ++id;
  fingers_.emplace(fingerId, id);
  return id;
}

void Window::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      engine_.Quit();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      engine_.SetApplicationPaused(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      engine_.SetApplicationPaused(false);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          engine_.SetApplicationPaused(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          engine_.SetApplicationPaused(false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          SyncSize();
          mustRedraw_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          mustRedraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      if (e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) SetFullscreen(!Fullscreen());
      break;
    case SDL_KEYUP:
      if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
          e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
        engine_.PostBackKey();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (!down && !mouseDown_) break;
      mouseDown_ = down;
      engine_.PostPointer(down ? PointerAction::Down : PointerAction::Up,
                          {e.button.x * pixelsPerPointX_, e.button.y * pixelsPerPointY_}, 0,
                          SeenFrame(e.button.timestamp));
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      engine_.PostPointer(PointerAction::Move,
                          {e.motion.x * pixelsPerPointX_, e.motion.y * pixelsPerPointY_}, 0,
                          SeenFrame(e.motion.timestamp));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      bool up = e.type == SDL_FINGERUP;
      int id = FingerPointer(e.tfinger.fingerId, up);
      if (id < 0) break;
      // Finger positions are fractions of the window.
      Vec2 at{e.tfinger.x * static_cast<float>(pixelWidth_),
              e.tfinger.y * static_cast<float>(pixelHeight_)};
      PointerAction action = e.type == SDL_FINGERDOWN ? PointerAction::Down
                             : up                     ? PointerAction::Up
                                                      : PointerAction::Move;
      engine_.PostPointer(action, at, id, SeenFrame(e.tfinger.timestamp));
      break;
    }
    default:
      break;
  }
}

void Window::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  SyncSize();
}

void Window::Draw() {
  SyncSize();
  renderer_->Render(engine_);
  mustRedraw_ = false;
}

void Window::Present() {
  if (sdlRenderer_) {
    SDL_RenderPresent(sdlRenderer_);
  } else {
    // Only what the frame drew goes to the screen: a screen where little moves hands the
    // display a few small rectangles a frame rather than the whole picture.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    rects_.clear();
    for (const CanvasRect& r : renderer_->Redrawn())
      rects_.push_back(SDL_Rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
    if (staging_ && surface && staging_ != surface) {
      if (rects_.empty()) SDL_BlitSurface(staging_, nullptr, surface, nullptr);
      for (SDL_Rect r : rects_) SDL_BlitSurface(staging_, &r, surface, &r);
    }
    if (rects_.empty())
      SDL_UpdateWindowSurface(window_);
    else
      SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }
  // The start-up bench times this line from exec.
  if (!presentedOnce_) Log::Verbose("first frame presented");
  presentedOnce_ = true;
  NoteShown();
}

void Window::NoteShown() {
  int64_t frame = engine_.GetTime().frameCount;
  if (frame != shownFrame_) previousShownFrame_ = shownFrame_;
  shownFrame_ = frame;
  shownAt_ = SDL_GetTicks();
}

int64_t Window::SeenFrame(uint32_t eventTicks) const {
  // Ticks wrap after 49 days; the difference of two of them does not.
  if (!presentedOnce_ || static_cast<int32_t>(eventTicks - shownAt_) >= 0) return -1;
  return previousShownFrame_;
}

bool Window::DrawIfChanged() {
  SyncSize();
  bool drew = renderer_->RenderIfChanged(engine_, mustRedraw_);
  mustRedraw_ = false;
  if (!drew) NoteShown();  // what is on screen already looks like this frame
  // Pictures the scene will show next are made a few at a time, not all in the frame that
  // shows them.
  renderer_->Prepare(engine_);
  return drew;
}

void Window::SetFrameObserver(std::function<void(const FrameTimes&)> observer) {
  observer_ = std::move(observer);
}

void Window::Report(uint64_t start, uint64_t updated, uint64_t drawn, uint64_t presented,
                    bool didDraw) {
  if (!observer_) return;
  const double f = static_cast<double>(SDL_GetPerformanceFrequency());
  FrameTimes t;
  t.frame = engine_.GetTime().frameCount;
  t.update = static_cast<double>(updated - start) / f;
  t.draw = static_cast<double>(drawn - updated) / f;
  t.present = static_cast<double>(presented - drawn) / f;
  t.drawCalls = didDraw ? renderer_->Stats().drawCalls : 0;
  t.drawn = didDraw;
  observer_(t);
}

void Window::ShowFrame() {
  uint64_t start = lastShown_ ? lastShown_ : SDL_GetPerformanceCounter();
  PumpEvents();
  uint64_t updated = SDL_GetPerformanceCounter();
  bool drew = DrawIfChanged();
  uint64_t drawn = SDL_GetPerformanceCounter();
  if (drew) Present();
  uint64_t presented = SDL_GetPerformanceCounter();
  Report(start, updated, drawn, presented, drew);
  Pace(start);
  lastShown_ = SDL_GetPerformanceCounter();
}

void Window::Pace(uint64_t frameStart) {
  int fps = engine_.GetTime().targetFrameRate;
  if (fps <= 0) return;
  double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) /
                 static_cast<double>(SDL_GetPerformanceFrequency());
  double left = 1.0 / fps - spent;
  if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000.0));
}

int64_t Window::Run(int64_t frames) {
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  uint64_t last = SDL_GetPerformanceCounter();
  int64_t ran = 0;
  while ((frames < 0 || ran < frames) && !engine_.QuitRequested()) {
    uint64_t start = SDL_GetPerformanceCounter();
    PumpEvents();
    if (engine_.QuitRequested()) break;
    float dt = static_cast<float>(static_cast<double>(start - last) / frequency);
    last = start;
    engine_.Frame(std::clamp(dt, 0.0f, kLongestFrame));
    uint64_t updated = SDL_GetPerformanceCounter();
    // A still picture is not drawn again: an idle screen costs next to nothing.
    bool drew = DrawIfChanged();
    uint64_t drawn = SDL_GetPerformanceCounter();
    if (drew) Present();
    Report(start, updated, drawn, SDL_GetPerformanceCounter(), drew);
    ++ran;
    Pace(start);
  }
  return ran;
}

int64_t Window::RunFixed(int64_t frames, float frameSeconds) {
  int64_t ran = 0;
  while (ran < frames && !engine_.QuitRequested()) {
    uint64_t start = SDL_GetPerformanceCounter();
    PumpEvents();
    engine_.Frame(frameSeconds);
    uint64_t updated = SDL_GetPerformanceCounter();
    Draw();
    uint64_t drawn = SDL_GetPerformanceCounter();
    Present();
    Report(start, updated, drawn, SDL_GetPerformanceCounter(), true);
    ++ran;
  }
  return ran;
}

bool Window::Capture(const std::string& path, std::string& error) {
  Draw();
  bool ok = true;
  if (!sdlRenderer_) {
    // What the canvas drew, straight from the surface it drew on.
    SDL_Surface* target = CpuTarget();
    ok = target && SaveSurfacePng(target, path, error);
    if (!target) error = std::string("the window has no surface: ") + SDL_GetError();
    Present();
    return ok;
  }
  // What the renderer has drawn so far, read before presenting.
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(sdlRenderer_, &w, &h) != 0 || w < 1 || h < 1) {
    error = std::string("cannot tell the size of the picture: ") + SDL_GetError();
    ok = false;
  }
  // Read without alpha: a window's alpha channel is whatever the driver left there.
  SDL_Surface* shot =
      ok ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888) : nullptr;
  if (ok && !shot) {
    error = std::string("cannot make a picture to read into: ") + SDL_GetError();
    ok = false;
  }
  if (ok && SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_RGB888, shot->pixels,
                                 shot->pitch) != 0) {
    error = std::string("cannot read the picture back: ") + SDL_GetError();
    ok = false;
  }
  if (ok) ok = SaveSurfacePng(shot, path, error);
  if (shot) SDL_FreeSurface(shot);
  Present();
  return ok;
}

int Window::RefreshRate() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;
}

std::string Window::Title() const {
  return SDL_GetWindowTitle(window_);
}

bool Window::Resizable() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_RESIZABLE) != 0;
}

namespace {
void Push(SDL_Event e) {
  if (SDL_PushEvent(&e) < 0) Log::Warning(std::string("event not queued: ") + SDL_GetError());
}
}  // namespace

void Window::PostKey(Key key, bool pressed) {
  SDL_Event e{};
  e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  e.key.windowID = SDL_GetWindowID(window_);
  e.key.keysym.scancode = key == Key::Escape ? SDL_SCANCODE_ESCAPE
                          : key == Key::Back ? SDL_SCANCODE_AC_BACK
                          : key == Key::F11  ? SDL_SCANCODE_F11
                                             : SDL_SCANCODE_A;
  Push(e);
}

void Window::PostMouseButton(bool pressed, int x, int y, MouseButton button, bool fromTouch) {
  SDL_Event e{};
  e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(window_);
  e.button.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
  e.button.button = button == MouseButton::Left ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
  e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  Push(e);
}

void Window::PostMouseMotion(int x, int y, bool fromTouch) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(window_);
  e.motion.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
  e.motion.x = x;
  e.motion.y = y;
  Push(e);
}

void Window::PostFinger(Finger action, int64_t finger, float x, float y) {
  SDL_Event e{};
  e.type = action == Finger::Down ? SDL_FINGERDOWN
           : action == Finger::Up ? SDL_FINGERUP
                                  : SDL_FINGERMOTION;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  Push(e);
}

void Window::PostFocus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(window_);
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  Push(e);
}

void Window::PostClose() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  Push(e);
}

void Window::Resize(int width, int height) {
  SDL_SetWindowSize(window_, width, height);
}

}  // namespace fl
