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
// SDL keeps one pixel format per layout, shared by every surface of it, made when the first
// such surface is and freed with the last. The layouts the game's pictures pass through are
// made once here and kept for the program's life: a surface made on the raster worker while
// the main thread frees one of them then never meets a format being made or freed. Call it
// before starting a thread that makes surfaces; calls after the first do nothing.
void KeepPixelFormats();
// Writes a surface as PNG; false with the reason in `error`.
bool SaveSurfacePng(SDL_Surface* surface, const std::string& path, std::string& error);

}  // namespace fl
