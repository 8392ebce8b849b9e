/*
 * Draws the engine's world into a memory surface and reads it back as pixels or a PNG. The
 * constructor makes the surface first and a renderer on top of it last, so a renderer exists only
 * when each step before it worked, and Ok() tests just that. The drawing calls share one pattern:
 * lend the main camera this picture's size, call the renderer, put the old size back. Reading
 * calls flush first, because SDL may hold drawing that has not reached the surface yet.
 */
#include "platform/device/Screenshot.h"

#include <SDL.h>

#include "platform/core/Engine.h"
#include "platform/device/Png.h"
#include "platform/device/Renderer.h"
#include "platform/device/SdlPixels.h"

namespace fl {

namespace {
// The canvas's own pixel layout.
constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;
}  // namespace

Screenshot::Screenshot(int width, int height, ScreenshotPath path)
    : width_(width), height_(height) {
  // The upper bound also keeps the byte count in range: 16384 x 16384 pixels at 4 bytes each is
  // 2^30 bytes, which still fits a signed 32-bit int.
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    error_ = "a screenshot needs a size between 1x1 and 16384x16384, not " + std::to_string(width) +
             "x" + std::to_string(height);
    return;
  }
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kFormat);
  if (!surface_) {
    error_ = std::string("cannot make a ") + std::to_string(width) + "x" + std::to_string(height) +
             " picture: " + SDL_GetError();
    return;
  }
  if (path == ScreenshotPath::Canvas) {
    renderer_ = std::make_unique<Renderer>(surface_);
    return;
  }
  sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdlRenderer_) {
    error_ = std::string("cannot draw through SDL's software renderer: ") + SDL_GetError();
    return;
  }
  renderer_ = std::make_unique<Renderer>(sdlRenderer_);
}

Screenshot::~Screenshot() {
  renderer_.reset();  // its textures belong to the SDL renderer
  // The SDL renderer draws into the surface, so it goes before the surface is freed.
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void Screenshot::Flush() const {
  // The SDL renderer may still hold batched drawing.
  if (sdlRenderer_) SDL_RenderFlush(sdlRenderer_);
}

void Screenshot::Render(Engine& engine) {
  if (!Ok()) return;
  Camera& camera = engine.MainCamera();
  int oldWidth = camera.ScreenWidth(), oldHeight = camera.ScreenHeight();
  camera.SetScreenSize(width_, height_);
  renderer_->Render(engine);
  camera.SetScreenSize(oldWidth, oldHeight);
}

bool Screenshot::RenderChanges(Engine& engine) {
  if (!Ok()) return false;
  Camera& camera = engine.MainCamera();
  int oldWidth = camera.ScreenWidth(), oldHeight = camera.ScreenHeight();
  camera.SetScreenSize(width_, height_);
  const bool drew = renderer_->RenderIfChanged(engine);
  camera.SetScreenSize(oldWidth, oldHeight);
  return drew;
}

int Screenshot::Prepare(Engine& engine, int budget) {
  if (!Ok()) return 0;
  Camera& camera = engine.MainCamera();
  int oldWidth = camera.ScreenWidth(), oldHeight = camera.ScreenHeight();
  // Texture sizes follow from the camera's scale, so preparing must see the same screen size as
  // Render, or it would make textures that the next frame cannot use as they are.
  camera.SetScreenSize(width_, height_);
  int made = renderer_->Prepare(engine, budget);
  camera.SetScreenSize(oldWidth, oldHeight);
  return made;
}

Rgba Screenshot::At(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  Flush();
  // The pitch counts bytes and may exceed 4 x width, so rows are stepped in bytes and only then
  // read as 32-bit pixels. With a pitch of 400, pixel (3, 2) starts at byte 2 x 400 + 3 x 4 = 812.
  const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
  Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
  Rgba c;
  SDL_GetRGBA(pixel, surface_->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

Pixels Screenshot::Picture() const {
  Flush();
  return FromSurface(surface_);
}

bool Screenshot::SavePng(const std::string& path, std::string& error) const {
  if (!Ok()) {
    error = error_;
    return false;
  }
  Flush();
  return SaveSurfacePng(surface_, path, error);
}

}  // namespace fl
