#pragma once
// Between the backend's SDL surfaces and plain pixels. Only the device backend uses it.

#include <string>

#include <SDL.h>

#include "platform/render/Pixels.h"

namespace fl {

// Any surface's pixels, converted to RGBA.
Pixels FromSurface(SDL_Surface* surface);
// A new RGBA32 surface holding a copy of `pixels` (null if it cannot be made); free it with
// SDL_FreeSurface.
SDL_Surface* ToSurface(const Pixels& pixels);
// Writes a surface as PNG; false with the reason in `error`.
bool SaveSurfacePng(SDL_Surface* surface, const std::string& path, std::string& error);

}  // namespace fl
