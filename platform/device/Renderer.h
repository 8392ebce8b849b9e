#pragma once
// Turns the world into pixels on an SDL renderer (a window's or an offscreen surface's).
//
// Each Render: every active, enabled component of every active object draws into one draw
// list, in tree order (later on top); the list is mapped from canvas units to pixels by
// the engine's main camera and handed to SDL_RenderGeometry, consecutive commands with
// the same texture and blend mode in one call. The whole target is cleared to black first
// and drawing is clipped to the canvas, so letterbox bars stay black.
//
// Textures are rasterised from their TextureSource at the size they appear on screen (the
// first one of a picture exactly, later ones rounded up to a size bucket at most 1/16
// larger); a texture up to 1/8 larger than needed is reused, so small changes of size do
// not rasterise again. Sizes are capped at the renderer's largest texture. A source that gives no
// pixels is drawn with a placeholder (magenta and dark checks with a cross). Textures not drawn for
// a while are released.
//
// The renderer does not present and does not change the camera: the caller keeps the
// camera's screen size equal to the target's pixel size.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace fl {

class Camera;
class Engine;

struct RenderStats {
  int commands = 0;   // draw-list commands of the last frame
  int drawCalls = 0;  // SDL_RenderGeometry calls of the last frame
  int triangles = 0;
  int rasterized = 0;  // textures made from their sources during the last frame
  int textures = 0;    // textures held in the cache after the last frame
};

class Renderer {
 public:
  // Draws on `target`, which must outlive this renderer.
  explicit Renderer(SDL_Renderer* target);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears and draws the engine's world with its main camera; does not present.
  void Render(Engine& engine);
  // Clears and draws a list that was already filled.
  void Render(const DrawList& list, const Camera& camera);

  // Every active, enabled component's Draw, in tree order, into `list` (cleared first).
  static void Collect(Engine& engine, DrawList& list);

  // Pixel size a source shown at `pixels` is rasterised at: bucketed and capped.
  static void BucketSize(float pixelsWide, float pixelsHigh, int maxTexture, int& width,
                         int& height);

  const RenderStats& Stats() const { return stats_; }
  SDL_Renderer* Target() const { return target_; }
  // Frees every cached texture (the next frame rasterises again).
  void DropTextures();

 private:
  struct CachedTexture {
    int width = 0;
    int height = 0;
    SDL_Texture* texture = nullptr;  // null: the source gave nothing; the placeholder shows
    uint64_t lastUsed = 0;
  };
  SDL_Texture* TextureFor(const TextureSource& source, Vec2 rasterSize, float cameraScale);
  SDL_Texture* Placeholder();
  void Evict();
  // One call's worth of triangles on the software renderer, drawn the ways it draws well.
  void DrawSoftware(SDL_Texture* texture, BlendMode blend, uint32_t begin, uint32_t count);
  void SplitTriangle(int a, int b, int c, float texels, int depth);

  SDL_Renderer* target_;
  int maxTexture_ = 4096;
  bool software_ = false;
  uint64_t frame_ = 0;
  SDL_Texture* placeholder_ = nullptr;
  std::unordered_map<std::string, std::vector<CachedTexture>> cache_;
  DrawList list_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<int> batch_;  // one call's indices, prepared for the software renderer
  RenderStats stats_;
};

}  // namespace fl
