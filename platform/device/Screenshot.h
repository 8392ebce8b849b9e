#pragma once
// An offscreen picture of the world: the renderer drawing on the CPU into a memory surface
// of a chosen pixel size, with no window and no display. `fuselight --screenshot` writes it
// as a PNG, tests read its pixels, the renderer benchmark draws frames with it.
//
// Rendering points the engine's main camera at this size for the drawing and sets the
// camera back afterwards, so input mapping of a running game is left as it was.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/Pixels.h"

struct SDL_Surface;  // the backend's own; nothing outside it sees one
struct SDL_Renderer;

namespace fl {

class Engine;
class Renderer;

// How a screenshot draws. Canvas: the CPU canvas, as every offscreen picture. Geometry: through
// SDL's own software renderer with the triangle batches a GPU gets (SDL_RenderGeometry), so
// tests can look at that path without a GPU.
enum class ScreenshotPath { Canvas, Geometry };

class Screenshot {
 public:
  Screenshot(int width, int height, ScreenshotPath path = ScreenshotPath::Canvas);
  ~Screenshot();
  Screenshot(const Screenshot&) = delete;
  Screenshot& operator=(const Screenshot&) = delete;

  // False if the surface or its renderer could not be made (Error() says why).
  bool Ok() const { return renderer_ != nullptr; }
  const std::string& Error() const { return error_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Clears and draws the engine's world.
  void Render(Engine& engine);
  // Draws only what changed since the last rendering, as a window does (Renderer::
  // RenderIfChanged); false when the picture is the one already there.
  bool RenderChanges(Engine& engine);
  // Renderer::Prepare for pictures of this size.
  int Prepare(Engine& engine, int budget = 1);
  // The colour at a pixel of the last rendering; transparent black outside.
  Rgba At(int x, int y) const;
  // The whole of the last rendering.
  Pixels Picture() const;
  Renderer& GetRenderer() { return *renderer_; }

  bool SavePng(const std::string& path, std::string& error) const;

 private:
  void Flush() const;

  int width_;
  int height_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;  // the Geometry path's
  std::unique_ptr<Renderer> renderer_;
  std::string error_;
};

}  // namespace fl
