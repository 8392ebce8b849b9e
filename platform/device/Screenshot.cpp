#include "platform/device/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/core/Engine.h"
#include "platform/device/Renderer.h"

namespace fl {

namespace {
// The software renderer's own pixel layout: no conversion when textures are drawn.
constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;
}  // namespace

Screenshot::Screenshot(int width, int height) : width_(width), height_(height) {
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
  sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdlRenderer_) {
    error_ = std::string("cannot draw offscreen: ") + SDL_GetError();
    return;
  }
  renderer_ = std::make_unique<Renderer>(sdlRenderer_);
}

Screenshot::~Screenshot() {
  renderer_.reset();  // its textures belong to the SDL renderer
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void Screenshot::Render(Engine& engine) {
  if (!Ok()) return;
  Camera& camera = engine.MainCamera();
  int oldWidth = camera.ScreenWidth(), oldHeight = camera.ScreenHeight();
  camera.SetScreenSize(width_, height_);
  renderer_->Render(engine);
  SDL_RenderFlush(sdlRenderer_);
  camera.SetScreenSize(oldWidth, oldHeight);
}

Rgba Screenshot::At(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
  Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
  Rgba c;
  SDL_GetRGBA(pixel, surface_->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

bool Screenshot::SavePng(const std::string& path, std::string& error) const {
  if (!Ok()) {
    error = error_;
    return false;
  }
  return SavePng(surface_, path, error);
}

bool Screenshot::SavePng(SDL_Surface* surface, const std::string& path, std::string& error) {
  if (!surface) {
    error = "nothing to save";
    return false;
  }
  if (IMG_SavePNG(surface, path.c_str()) != 0) {
    error = "cannot write " + path + ": " + IMG_GetError();
    return false;
  }
  return true;
}

bool Screenshot::CaptureRenderer(SDL_Renderer* target, const std::string& path,
                                 std::string& error) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(target, &w, &h) != 0 || w < 1 || h < 1) {
    error = std::string("cannot tell the size of the picture: ") + SDL_GetError();
    return false;
  }
  // Read without alpha: a window's alpha channel is whatever the driver left there.
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  if (!shot) {
    error = std::string("cannot make a picture to read into: ") + SDL_GetError();
    return false;
  }
  bool ok =
      SDL_RenderReadPixels(target, nullptr, SDL_PIXELFORMAT_RGB888, shot->pixels, shot->pitch) == 0;
  if (!ok) error = std::string("cannot read the picture back: ") + SDL_GetError();
  if (ok) ok = SavePng(shot, path, error);
  SDL_FreeSurface(shot);
  return ok;
}

}  // namespace fl
