/*
 * Rasterises SVG text through SDL_image, brings the result to RGBA32 and the exact size asked for,
 * and returns it as plain pixels, or empty pixels with the error text set.
 */
#include "platform/device/SdlSvg.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/device/SdlPixels.h"

namespace fl {

Pixels SdlSvg::Rasterize(std::string_view svg, int width, int height, std::string& error) const {
  // The stream reads the caller's bytes in place, so they must stay alive until it is closed
  // below.
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  SDL_Surface* raw = rw ? IMG_LoadSizedSVG_RW(rw, width, height) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!raw) {
    error = IMG_GetError();
    return {};
  }
  SDL_Surface* out = raw;
  if (raw->format->format != SDL_PIXELFORMAT_RGBA32) {
    out = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!out) {
      error = SDL_GetError();
      return {};
    }
  }
  if (out->w != width || out->h != height) {
    // Rounding inside the loader; stretch the last pixel's worth rather than fail.
    SDL_Surface* exact =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (exact) {
      // Without this, blending onto the transparent target would darken soft edges: a red of 200
      // at alpha 128 would land as about 100.
      SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_NONE);
      SDL_BlitScaled(out, nullptr, exact, nullptr);
    }
    SDL_FreeSurface(out);
    out = exact;
    if (!out) {
      error = SDL_GetError();
      return {};
    }
  }
  Pixels pixels = FromSurface(out);
  SDL_FreeSurface(out);
  return pixels;
}

}  // namespace fl
