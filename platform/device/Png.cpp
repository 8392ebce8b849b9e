/*
 * Moves pictures between PNG files and Pixels by way of a temporary SDL surface, which each
 * function that makes one also frees.
 */
#include "platform/device/Png.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/device/SdlPixels.h"

namespace fl {

// The surface stays the caller's to free.
bool SaveSurfacePng(SDL_Surface* surface, const std::string& path, std::string& error) {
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

bool SavePng(const Pixels& pixels, const std::string& path, std::string& error) {
  SDL_Surface* surface = ToSurface(pixels);
  // A null surface from the conversion is left to SaveSurfacePng, which fails with "nothing to
  // save".
  bool ok = SaveSurfacePng(surface, path, error);
  if (surface) SDL_FreeSurface(surface);
  return ok;
}

Pixels LoadPng(const std::string& path, std::string& error) {
  SDL_Surface* surface = IMG_Load(path.c_str());
  if (!surface) {
    error = "cannot read " + path + ": " + IMG_GetError();
    return {};
  }
  Pixels pixels = FromSurface(surface);
  SDL_FreeSurface(surface);
  return pixels;
}

}  // namespace fl
