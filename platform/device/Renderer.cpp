#include "platform/device/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/Log.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"

namespace fl {

namespace {

constexpr int kTextureCap = 4096;      // beyond this even a full-screen picture is wasted
constexpr uint64_t kKeepFrames = 300;  // unused this long, a texture is released
constexpr uint64_t kEvictEvery = 60;

Uint8 ToByte(float c) {
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return static_cast<Uint8>(std::lround(c * 255.0f));
}

// Rounds a pixel length up to m * 2^e with m in 16..31: at most 1/16 bigger than asked,
// and a texture keeps serving while a picture grows or shrinks a little.
int Bucket(float pixels) {
  int n = std::max(1, static_cast<int>(std::ceil(pixels - 0.01f)));
  if (n <= 16) return n;
  int shift = 0;
  while ((n >> shift) >= 32) ++shift;
  int step = 1 << shift;
  return (n + step - 1) / step * step;
}

SDL_BlendMode ToSdl(BlendMode blend) {
  return blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* target) : target_(target) {
  // Textures are drawn a little smaller than rasterised (size buckets), and scaled
  // pictures must not shimmer: linear filtering for every texture made from now on.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(target_, &info) == 0) {
    int largest = std::min(info.max_texture_width > 0 ? info.max_texture_width : kTextureCap,
                           info.max_texture_height > 0 ? info.max_texture_height : kTextureCap);
    maxTexture_ = std::min(largest, kTextureCap);
  }
}

Renderer::Renderer(SDL_Surface* target) : surface_(target) {}

Renderer::~Renderer() {
  DropTextures();
  if (placeholder_) Release(*placeholder_);
}

void Renderer::Release(CachedTexture& entry) {
  if (entry.gpu) SDL_DestroyTexture(entry.gpu);
  entry.gpu = nullptr;
  entry.cpu.reset();
}

void Renderer::DropTextures() {
  for (auto& [key, sizes] : cache_)
    for (auto& entry : sizes) Release(entry);
  cache_.clear();
}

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

Renderer::TextureRef Renderer::Placeholder() {
  if (placeholder_) return RefTo(*placeholder_);
  constexpr int kSize = 64, kCell = 16, kLine = 3;
  Pixels checks(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      bool cross = std::abs(x - y) < kLine || std::abs(x + y - (kSize - 1)) < kLine;
      bool magenta = ((x / kCell) + (y / kCell)) % 2 == 0;
      Uint8 r = cross || magenta ? 255 : 40, g = cross ? 255 : magenta ? 0 : 40;
      checks.Set(x, y, {r, g, r, 255});
    }
  placeholder_ = std::make_unique<CachedTexture>(Make(checks, kSize, kSize, "placeholder"));
  if (placeholder_->gpu) SDL_SetTextureScaleMode(placeholder_->gpu, SDL_ScaleModeNearest);
  if (placeholder_->cpu) placeholder_->cpu->nearest = true;
  return RefTo(*placeholder_);
}

Renderer::CachedTexture Renderer::Make(const Pixels& raster, int width, int height,
                                       const std::string& key) {
  CachedTexture entry{width, height, nullptr, nullptr, frame_};
  if (raster.Empty()) return entry;
  if (!target_) {
    entry.cpu = CanvasTexture::FromPixels(raster);
    return entry;
  }
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<uint8_t*>(raster.rgba.data()), raster.width, raster.height, 32,
          raster.width * 4, SDL_PIXELFORMAT_RGBA32)) {
    entry.gpu = SDL_CreateTextureFromSurface(target_, surface);
    SDL_FreeSurface(surface);
  }
  if (entry.gpu)
    SDL_SetTextureScaleMode(entry.gpu, SDL_ScaleModeLinear);
  else
    Log::Error("texture " + key + " at " + std::to_string(width) + "x" + std::to_string(height) +
               " cannot be made: " + SDL_GetError());
  return entry;
}

Renderer::TextureRef Renderer::TextureFor(const TextureSource& source, Vec2 rasterSize,
                                          float cameraScale) {
  Vec2 size{std::fabs(rasterSize.x), std::fabs(rasterSize.y)};
  if (!(size.x > 0.0f && size.y > 0.0f && std::isfinite(size.x) && std::isfinite(size.y)))
    size = source.NativeSize();
  Vec2 pixels = size * cameraScale;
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
    bool fits = entry.width >= needW && entry.width <= needW + needW / 8 && entry.height >= needH &&
                entry.height <= needH + needH / 8;
    if (fits && (!best || entry.width * entry.height < best->width * best->height)) best = &entry;
  }
  if (best) {
    best->lastUsed = frame_;
    return best->Made() ? RefTo(*best) : Placeholder();
  }
  // The first texture of a picture is made at exactly its size: most pictures never change
  // size, and an exact texture is copied pixel for pixel. Later sizes go to buckets, so a
  // picture that keeps growing is rasterised now and then rather than every frame.
  int w = needW, h = needH;
  if (!sizes.empty())
    BucketSize(static_cast<float>(needW), static_cast<float>(needH), maxTexture_, w, h);
  Pixels raster = source.Rasterize(w, h);
  ++stats_.rasterized;
  sizes.push_back(Make(raster, w, h, source.Key()));
  return sizes.back().Made() ? RefTo(sizes.back()) : Placeholder();
}

void Renderer::Evict() {
  if (frame_ % kEvictEvery != 0) return;
  for (auto it = cache_.begin(); it != cache_.end();) {
    auto& sizes = it->second;
    std::erase_if(sizes, [&](CachedTexture& e) {
      if (e.lastUsed + kKeepFrames >= frame_) return false;
      Release(e);
      return true;
    });
    it = sizes.empty() ? cache_.erase(it) : std::next(it);
  }
}

void Renderer::DrawGpu(TextureRef texture, BlendMode blend, uint32_t begin, uint32_t count) {
  SDL_Texture* t = texture.gpu;
  if (t)
    SDL_SetTextureBlendMode(t, ToSdl(blend));
  else
    SDL_SetRenderDrawBlendMode(target_, ToSdl(blend));
  if (SDL_RenderGeometry(target_, t, vertices_.data(), static_cast<int>(vertices_.size()),
                         indices_.data() + begin, static_cast<int>(count)) == 0) {
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(count / 3);
  }
}

void Renderer::DrawCpu(TextureRef texture, BlendMode blend, uint32_t begin, uint32_t count) {
  canvas_.DrawTriangles(texture.cpu, blend, canvasVertices_.data(),
                        reinterpret_cast<const uint32_t*>(indices_.data()) + begin, count);
  ++stats_.drawCalls;
  stats_.triangles += static_cast<int>(count / 3);
}

void Renderer::Collect(Engine& engine, DrawList& list) {
  list.Clear();
  // Only active objects are visited, so a component only needs to be enabled and alive.
  engine.ForEachObject(
      [&](Object& object) {
        if (object.IsDestroyed()) return;
        for (const auto& component : object.Components())
          if (component->Enabled() && !component->IsDestroyed()) component->Draw(list);
      },
      /*activeOnly=*/true);
}

namespace {
bool SameCommands(const DrawList& a, const DrawList& b) {
  const auto& x = a.Commands();
  const auto& y = b.Commands();
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    const DrawCommand &p = x[i], &q = y[i];
    bool sameTexture =
        p.texture == q.texture || (p.texture && q.texture && p.texture->Key() == q.texture->Key());
    if (!sameTexture || p.blend != q.blend || !(p.rasterSize == q.rasterSize) ||
        p.firstIndex != q.firstIndex || p.indexCount != q.indexCount)
      return false;
  }
  return true;
}

bool SameList(const DrawList& a, const DrawList& b) {
  const auto &va = a.Vertices(), &vb = b.Vertices();
  const auto &ia = a.Indices(), &ib = b.Indices();
  return va.size() == vb.size() && ia.size() == ib.size() && SameCommands(a, b) &&
         std::memcmp(va.data(), vb.data(), va.size() * sizeof(Vertex)) == 0 &&
         std::memcmp(ia.data(), ib.data(), ia.size() * sizeof(uint32_t)) == 0;
}
}  // namespace

void Renderer::Render(Engine& engine) {
  RenderIfChanged(engine, true);
}

bool Renderer::RenderIfChanged(Engine& engine, bool force) {
  Collect(engine, list_);
  const Camera& camera = engine.MainCamera();
  bool same = shownValid_ && shownWidth_ == camera.ScreenWidth() &&
              shownHeight_ == camera.ScreenHeight() && SameList(list_, shown_);
  if (same && !force) return false;
  Render(list_, camera);
  std::swap(list_, shown_);
  shownValid_ = true;
  shownWidth_ = camera.ScreenWidth();
  shownHeight_ = camera.ScreenHeight();
  return true;
}

void Renderer::Render(const DrawList& list, const Camera& camera) {
  shownValid_ = false;
  ++frame_;
  stats_ = RenderStats{};
  const bool cpu = target_ == nullptr;
  if (cpu && !surface_) return;

  Vec2 origin = camera.CanvasOrigin();
  float scale = camera.Scale();
  SDL_Rect canvas{static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)),
                  static_cast<int>(std::lround(kCanvasSize.x * scale)),
                  static_cast<int>(std::lround(kCanvasSize.y * scale))};
  if (cpu) {
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    canvas_.Bind(static_cast<uint32_t*>(surface_->pixels), surface_->w, surface_->h,
                 surface_->pitch / 4);
    canvas_.Fill(0xFF000000u);
    canvas_.SetClip({canvas.x, canvas.y, canvas.x + canvas.w, canvas.y + canvas.h});
  } else {
    SDL_RenderSetClipRect(target_, nullptr);
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
    SDL_RenderClear(target_);
    SDL_RenderSetClipRect(target_, &canvas);
  }

  const std::vector<Vertex>& source = list.Vertices();
  if (cpu)
    canvasVertices_.resize(source.size());
  else
    vertices_.resize(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    const Vertex& v = source[i];
    Vec2 p = camera.WorldToScreen(v.position);
    Uint8 r = ToByte(v.color.r), g = ToByte(v.color.g), b = ToByte(v.color.b),
          a = ToByte(v.color.a);
    if (cpu)
      canvasVertices_[i] = CanvasVertex{p.x, p.y, v.uv.x, v.uv.y, r, g, b, a};
    else
      vertices_[i] = SDL_Vertex{{p.x, p.y}, {r, g, b, a}, {v.uv.x, v.uv.y}};
  }
  const std::vector<uint32_t>& indices = list.Indices();
  indices_.assign(indices.begin(), indices.end());

  const std::vector<DrawCommand>& commands = list.Commands();
  stats_.commands = static_cast<int>(commands.size());
  size_t i = 0;
  while (i < commands.size()) {
    const DrawCommand& first = commands[i];
    TextureRef texture =
        first.texture ? TextureFor(*first.texture, first.rasterSize, scale) : TextureRef{};
    uint32_t begin = first.firstIndex, count = first.indexCount;
    // Neighbours that resolve to the same texture and blend go in the same batch.
    size_t j = i + 1;
    while (j < commands.size() && commands[j].blend == first.blend &&
           commands[j].firstIndex == begin + count) {
      const DrawCommand& next = commands[j];
      TextureRef t =
          next.texture ? TextureFor(*next.texture, next.rasterSize, scale) : TextureRef{};
      if (t != texture) break;
      count += next.indexCount;
      ++j;
    }
    i = j;
    if (count == 0) continue;
    if (cpu)
      DrawCpu(texture, first.blend, begin, count);
    else
      DrawGpu(texture, first.blend, begin, count);
  }
  if (cpu) {
    canvas_.Finish();
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  } else {
    SDL_RenderSetClipRect(target_, nullptr);
  }
  Evict();
  for (auto& [key, sizes] : cache_)
    for (const CachedTexture& entry : sizes) stats_.textures += entry.Made();
}

}  // namespace fl
