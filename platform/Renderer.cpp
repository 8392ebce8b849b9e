/*
 * Draws a frame from a draw list through SDL and keeps the textures that frame needs. Rendering
 * moves every vertex to screen pixels, finds a texture for each command and joins neighbouring
 * commands into one geometry call where it can. Textures are cached by picture key and then by
 * pixel size, and rasterised only when no cached size is close enough. The frame counter ties the
 * steps together: rendering raises it, a lookup stamps the texture it returns, and eviction, which
 * runs after the drawing, compares the stamps with it.
 */
#include "platform/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace fl {

namespace {

constexpr int kTextureCap = 4096;      // beyond this even a full-screen picture is wasted
constexpr uint64_t kKeepFrames = 300;  // unused this long, a texture is released
// Counted in rendered frames. With the 300 above, a texture goes at the first multiple of 60 that
// lies more than 300 frames after its last use, so 301 to 360 frames later.
constexpr uint64_t kEvictEvery = 60;

Uint8 ToByte(float c) {
  // Written as a negated test so that NaN also gives 0 and never reaches lround.
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return static_cast<Uint8>(std::lround(c * 255.0f));
}

// Rounds a pixel length up to m * 2^e with m in 16..31: at most 1/16 bigger than asked,
// and a texture keeps serving while a picture grows or shrinks a little.
int Bucket(float pixels) {
  // The 0.01 absorbs float noise: 64.004 stays 64 and does not become 65.
  int n = std::max(1, static_cast<int>(std::ceil(pixels - 0.01f)));
  if (n <= 16) return n;
  // Finds the shift that brings n into 16..31, then rounds up to a multiple of that power of two.
  // For 101 the shift is 2 (101 >> 2 is 25), the step is 4 and the result is 104.
  int shift = 0;
  while ((n >> shift) >= 32) ++shift;
  int step = 1 << shift;
  return (n + step - 1) / step * step;
}

SDL_BlendMode ToSdl(BlendMode blend) {
  return blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

}  // namespace

// The SDL renderer is borrowed, not owned. It must outlive this object, whose destructor still
// destroys textures made on it.
Renderer::Renderer(SDL_Renderer* target) : target_(target) {
  // Textures are drawn a little smaller than rasterised (size buckets), and scaled
  // pictures must not shimmer: linear filtering for every texture made from now on.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(target_, &info) == 0) {
    // A reported maximum of 0 means no stated limit, so the cap takes its place.
    int largest = std::min(info.max_texture_width > 0 ? info.max_texture_width : kTextureCap,
                           info.max_texture_height > 0 ? info.max_texture_height : kTextureCap);
    maxTexture_ = std::min(largest, kTextureCap);
  }
}

Renderer::~Renderer() {
  DropTextures();
  if (placeholder_) SDL_DestroyTexture(placeholder_);
}

// Leaves the placeholder alone. Pictures are rasterised again when they are next looked up.
void Renderer::DropTextures() {
  for (auto& [key, sizes] : cache_)
    for (auto& entry : sizes)
      if (entry.texture) SDL_DestroyTexture(entry.texture);
  cache_.clear();
}

// Example with a limit of 4096: 5000 x 2500 becomes the buckets 5120 x 2560, the factor is 0.8,
// and the result is 4096 x 2048. The lower bound of 1 keeps a very thin picture from losing a
// side.
void Renderer::BucketSize(float pixelsWide, float pixelsHigh, int maxTexture, int& width,
                          int& height) {
  width = Bucket(pixelsWide);
  height = Bucket(pixelsHigh);
  int largest = std::max(width, height);
  if (largest > maxTexture) {
    // Shrink both sides alike so the picture keeps its proportions.
    double f = static_cast<double>(maxTexture) / largest;
    width = std::clamp(static_cast<int>(width * f), 1, maxTexture);
    height = std::clamp(static_cast<int>(height * f), 1, maxTexture);
  }
}

// Shown in place of a picture that could not be made: magenta and grey checks with a white cross.
// It is built on first need and kept until destruction. It can be null when SDL fails, and the
// next call then tries again.
SDL_Texture* Renderer::Placeholder() {
  if (placeholder_) return placeholder_;
  constexpr int kSize = 64, kCell = 16, kLine = 3;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_LockSurface(s);
  for (int y = 0; y < kSize; ++y) {
    // Rows are reached through the pitch in bytes, because a surface row may be longer than its
    // pixels.
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < kSize; ++x) {
      bool cross = std::abs(x - y) < kLine || std::abs(x + y - (kSize - 1)) < kLine;
      bool magenta = ((x / kCell) + (y / kCell)) % 2 == 0;
      Uint8 r = cross     ? 255
                : magenta ? 255
                          : 40,
            g = cross     ? 255
                : magenta ? 0
                          : 40,
            b = cross     ? 255
                : magenta ? 255
                          : 40;
      row[x] = SDL_MapRGBA(s->format, r, g, b, 255);
    }
  }
  SDL_UnlockSurface(s);
  placeholder_ = SDL_CreateTextureFromSurface(target_, s);
  SDL_FreeSurface(s);
  // Overrides the linear hint from the constructor, so the checks keep hard edges when enlarged.
  if (placeholder_) SDL_SetTextureScaleMode(placeholder_, SDL_ScaleModeNearest);
  return placeholder_;
}

SDL_Texture* Renderer::TextureFor(const TextureSource& source, Vec2 rasterSize, float cameraScale) {
  // Only the magnitude of the size counts. A zero, NaN or infinite side makes the native size
  // stand in for both.
  Vec2 size{std::fabs(rasterSize.x), std::fabs(rasterSize.y)};
  if (!(size.x > 0.0f && size.y > 0.0f && std::isfinite(size.x) && std::isfinite(size.y)))
    size = source.NativeSize();
  Vec2 pixels = size * cameraScale;
  // A picture of fixed resolution gains nothing from more pixels than it has, so each side stops
  // at its native length.
  if (source.FixedResolution()) {
    Vec2 native = source.NativeSize();
    pixels = {std::min(pixels.x, native.x), std::min(pixels.y, native.y)};
  }
  float largest = std::max(pixels.x, pixels.y);
  if (largest > static_cast<float>(maxTexture_)) pixels = pixels * (maxTexture_ / largest);
  int needW = std::clamp(static_cast<int>(std::ceil(pixels.x - 0.01f)), 1, maxTexture_);
  int needH = std::clamp(static_cast<int>(std::ceil(pixels.y - 0.01f)), 1, maxTexture_);

  // Any texture of this picture that is no smaller and at most an eighth larger serves:
  // a picture that shrinks a little, or grows within its bucket, is not rasterised again.
  std::vector<CachedTexture>& sizes = cache_[source.Key()];
  CachedTexture* best = nullptr;
  for (CachedTexture& entry : sizes) {
    // A need of 100 x 50 accepts widths 100 to 112 and heights 50 to 56. Among those that fit, the
    // one with the smallest area wins.
    bool fits = entry.width >= needW && entry.width <= needW + needW / 8 && entry.height >= needH &&
                entry.height <= needH + needH / 8;
    if (fits && (!best || entry.width * entry.height < best->width * best->height)) best = &entry;
  }
  if (best) {
    // The stamp keeps the entry from eviction. An entry without a texture is a remembered failure:
    // it gives the placeholder without rasterising again each frame.
    best->lastUsed = frame_;
    return best->texture ? best->texture : Placeholder();
  }
  int w = 1, h = 1;
  BucketSize(static_cast<float>(needW), static_cast<float>(needH), maxTexture_, w, h);
  // Stored even if rasterising or the upload fails below, with a null texture.
  CachedTexture entry{w, h, nullptr, frame_};
  if (SDL_Surface* surface = source.Rasterize(w, h)) {
    entry.texture = SDL_CreateTextureFromSurface(target_, surface);
    SDL_FreeSurface(surface);
    if (entry.texture) {
      SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
    } else {
      Log::Error("texture " + source.Key() + " at " + std::to_string(w) + "x" + std::to_string(h) +
                 " cannot be made: " + SDL_GetError());
    }
  }
  ++stats_.rasterized;
  sizes.push_back(entry);
  return entry.texture ? entry.texture : Placeholder();
}

void Renderer::Evict() {
  // Called once the frame is drawn, so no texture handed out during that frame is destroyed before
  // its draw call.
  if (frame_ % kEvictEvery != 0) return;
  for (auto it = cache_.begin(); it != cache_.end();) {
    auto& sizes = it->second;
    std::erase_if(sizes, [&](const CachedTexture& e) {
      if (e.lastUsed + kKeepFrames >= frame_) return false;
      if (e.texture) SDL_DestroyTexture(e.texture);
      return true;
    });
    it = sizes.empty() ? cache_.erase(it) : std::next(it);
  }
}

void Renderer::Collect(Engine& engine, DrawList& list) {
  list.Clear();
  // Only active objects are visited, so a component only needs to be enabled and alive.
  engine.ForEachObject(
      [&](Object& object) {
        // An object marked as destroyed can still be visited, so it is skipped here.
        if (object.IsDestroyed()) return;
        for (const auto& component : object.Components())
          if (component->Enabled() && !component->IsDestroyed()) component->Draw(list);
      },
      /*activeOnly=*/true);
}

void Renderer::Render(Engine& engine) {
  Collect(engine, list_);
  Render(list_, engine.MainCamera());
}

void Renderer::Render(const DrawList& list, const Camera& camera) {
  // Raised before any lookup, so that textures used now carry this frame's number.
  ++frame_;
  stats_ = RenderStats{};

  SDL_RenderSetClipRect(target_, nullptr);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
  SDL_RenderClear(target_);

  // The target is already black all over. Clipping to the canvas keeps that black outside it, even
  // where pictures reach over the edge.
  Vec2 origin = camera.CanvasOrigin();
  float scale = camera.Scale();
  SDL_Rect canvas{static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)),
                  static_cast<int>(std::lround(kCanvasSize.x * scale)),
                  static_cast<int>(std::lround(kCanvasSize.y * scale))};
  SDL_RenderSetClipRect(target_, &canvas);

  const std::vector<Vertex>& source = list.Vertices();
  // All vertices are converted once, because the indices count from the start of the whole list
  // and every draw call below passes the full array.
  vertices_.resize(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    const Vertex& v = source[i];
    Vec2 p = camera.WorldToScreen(v.position);
    vertices_[i] =
        SDL_Vertex{{p.x, p.y},
                   {ToByte(v.color.r), ToByte(v.color.g), ToByte(v.color.b), ToByte(v.color.a)},
                   {v.uv.x, v.uv.y}};
  }
  const std::vector<uint32_t>& indices = list.Indices();
  indices_.assign(indices.begin(), indices.end());

  const std::vector<DrawCommand>& commands = list.Commands();
  stats_.commands = static_cast<int>(commands.size());
  size_t i = 0;
  while (i < commands.size()) {
    const DrawCommand& first = commands[i];
    SDL_Texture* texture =
        first.texture ? TextureFor(*first.texture, first.rasterSize, scale) : nullptr;
    uint32_t begin = first.firstIndex, count = first.indexCount;
    // Neighbours that resolve to the same texture and blend go in the same call.
    size_t j = i + 1;
    // A run needs the same blend, the same texture and indices that follow on directly. Commands
    // with indices 0..5 and 6..11 become one call of 12 indices, or 4 triangles. Only neighbours
    // join, so the drawing order is kept.
    while (j < commands.size() && commands[j].blend == first.blend &&
           commands[j].firstIndex == begin + count) {
      const DrawCommand& next = commands[j];
      SDL_Texture* t = next.texture ? TextureFor(*next.texture, next.rasterSize, scale) : nullptr;
      if (t != texture) break;
      count += next.indexCount;
      ++j;
    }
    i = j;
    if (count == 0) continue;
    // SDL takes the blend mode from the texture when there is one, and from the renderer for plain
    // coloured triangles.
    if (texture)
      SDL_SetTextureBlendMode(texture, ToSdl(first.blend));
    else
      SDL_SetRenderDrawBlendMode(target_, ToSdl(first.blend));
    if (SDL_RenderGeometry(target_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data() + begin, static_cast<int>(count)) == 0) {
      ++stats_.drawCalls;
      stats_.triangles += static_cast<int>(count / 3);
    }
  }
  // Lifted so that later drawing on the same target is not confined to the canvas.
  SDL_RenderSetClipRect(target_, nullptr);
  Evict();
  for (auto& [key, sizes] : cache_) stats_.textures += static_cast<int>(sizes.size());
}

}  // namespace fl
