/*
 * Copies pictures row by row between SDL surfaces and plain pixels, with RGBA32 as the common
 * layout on both sides.
 */
#include "platform/device/SdlPixels.h"

#include <cstring>

namespace fl {

Pixels FromSurface(SDL_Surface* surface) {
  if (!surface) return {};
  SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32
                          ? surface
                          : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return {};
  Pixels out(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  // A surface's pitch may exceed its width times 4: a 3-pixel row holds 12 bytes, yet the next may
  // start at 16.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(out.Row(y), static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  // Only a converted copy is freed; the caller still owns the surface passed in.
  if (rgba != surface) SDL_FreeSurface(rgba);
  return out;
}

void KeepPixelFormats() {
  // A static local's initialiser runs once, even when threads arrive together.
  static const bool kept = [] {
    for (Uint32 layout : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888,
                          SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_BGRA32})
      SDL_AllocFormat(layout);  // never freed: one small struct each
    return true;
  }();
  (void)kept;
}

SDL_Surface* ToSurface(const Pixels& pixels) {
  // Empty pixels give null too, just as a failed allocation does.
  if (pixels.Empty()) return nullptr;
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, pixels.width, pixels.height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_LockSurface(s);
  for (int y = 0; y < pixels.height; ++y)
    std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, pixels.Row(y),
                static_cast<size_t>(pixels.width) * 4);
  SDL_UnlockSurface(s);
  return s;
}

}  // namespace fl
