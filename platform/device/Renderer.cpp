#include "platform/device/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <tuple>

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

// The software renderer draws a pair of triangles as one (filtered, exact) rectangle copy
// only when their shared edge runs from the top-left to the bottom-right corner on screen;
// anything else goes through its triangle filler, which samples without filtering and
// misplaces texels on large triangles. A quad's pair is turned to that diagonal here when
// it is an axis-aligned rectangle split along a diagonal; the covered pixels are the same.
bool OrientRectangle(const std::vector<SDL_Vertex>& v, int* tri) {
  int shared[2], ns = 0, only1 = -1, only2 = -1;
  for (int i = 0; i < 3; ++i) {
    bool inSecond = tri[i] == tri[3] || tri[i] == tri[4] || tri[i] == tri[5];
    if (inSecond && ns < 2)
      shared[ns++] = tri[i];
    else if (!inSecond)
      only1 = tri[i];
  }
  if (ns != 2 || only1 < 0) return false;
  for (int i = 3; i < 6; ++i)
    if (tri[i] != shared[0] && tri[i] != shared[1]) only2 = tri[i];
  if (only2 < 0 || only2 == only1) return false;
  const SDL_FPoint& a = v[shared[0]].position;
  const SDL_FPoint& b = v[shared[1]].position;
  const SDL_FPoint& c = v[only1].position;
  const SDL_FPoint& d = v[only2].position;
  // Shared edge a-b must be a diagonal of an axis-aligned rectangle whose other corners
  // are c and d.
  if (a.x == b.x || a.y == b.y) return false;
  bool cd = (c.x == a.x && c.y == b.y && d.x == b.x && d.y == a.y) ||
            (c.x == b.x && c.y == a.y && d.x == a.x && d.y == b.y);
  if (!cd) return false;
  // The corners with the smallest and largest x+y are top-left and bottom-right.
  int corners[4] = {shared[0], shared[1], only1, only2};
  int tl = corners[0], br = corners[0];
  for (int k : corners) {
    if (v[k].position.x + v[k].position.y < v[tl].position.x + v[tl].position.y) tl = k;
    if (v[k].position.x + v[k].position.y > v[br].position.x + v[br].position.y) br = k;
  }
  int others[2], no = 0;
  for (int k : corners)
    if (k != tl && k != br) others[no++] = k;
  // A rectangle copy can stretch and mirror the picture but not turn it: the corners
  // beside the top-left one must share its u (below it) or its v (right of it).
  for (int k : others) {
    const SDL_Vertex& o = v[k];
    bool below = o.position.x == v[tl].position.x;
    const SDL_Vertex& sameU = below ? v[tl] : v[br];
    const SDL_Vertex& sameV = below ? v[br] : v[tl];
    if (o.tex_coord.x != sameU.tex_coord.x || o.tex_coord.y != sameV.tex_coord.y) return false;
  }
  tri[0] = tl;
  tri[1] = others[0];
  tri[2] = br;
  tri[3] = tl;
  tri[4] = br;
  tri[5] = others[1];
  return true;
}

// A quad that is a turned (or mirrored) rectangle showing an upright part of its picture
// in one colour: the software renderer can copy that with a filtered rotation, where its
// triangle filler would sample the nearest texel and leave the edges ragged.
struct TurnedCopy {
  float u0, v0, u1, v1;  // the part of the picture
  SDL_FRect dst;         // the rectangle before turning, centred where the quad is
  double angle;          // degrees, clockwise on screen
  SDL_RendererFlip flip;
  SDL_Color color;
};

bool FindTurnedCopy(const std::vector<SDL_Vertex>& v, const int* tri, TurnedCopy& out) {
  int corners[4], n = 0;
  for (int i = 0; i < 6; ++i) {
    bool seen = false;
    for (int k = 0; k < n; ++k) seen = seen || corners[k] == tri[i];
    if (!seen) {
      if (n == 4) return false;
      corners[n++] = tri[i];
    }
  }
  if (n != 4) return false;
  const SDL_Color c = v[corners[0]].color;
  float u0 = v[corners[0]].tex_coord.x, u1 = u0, v0 = v[corners[0]].tex_coord.y, v1 = v0;
  for (int k : corners) {
    const SDL_Vertex& x = v[k];
    if (x.color.r != c.r || x.color.g != c.g || x.color.b != c.b || x.color.a != c.a) return false;
    u0 = std::min(u0, x.tex_coord.x);
    u1 = std::max(u1, x.tex_coord.x);
    v0 = std::min(v0, x.tex_coord.y);
    v1 = std::max(v1, x.tex_coord.y);
  }
  if (!(u0 >= 0.0f && u1 <= 1.0f && v0 >= 0.0f && v1 <= 1.0f && u1 > u0 && v1 > v0)) return false;
  // Each corner of the picture's part must be one of the quad's corners.
  const SDL_Vertex* at[2][2] = {};
  for (int k : corners) {
    const SDL_Vertex& x = v[k];
    bool right = x.tex_coord.x == u1, low = x.tex_coord.y == v1;
    if ((!right && x.tex_coord.x != u0) || (!low && x.tex_coord.y != v0) || at[low][right])
      return false;
    at[low][right] = &x;
  }
  SDL_FPoint tl = at[0][0]->position, tr = at[0][1]->position, bl = at[1][0]->position,
             br = at[1][1]->position;
  float ax = tr.x - tl.x, ay = tr.y - tl.y, bx = bl.x - tl.x, by = bl.y - tl.y;
  float w = std::sqrt(ax * ax + ay * ay), h = std::sqrt(bx * bx + by * by);
  if (w < 0.5f || h < 0.5f) return false;
  // Square corners, and the fourth corner where a rectangle has it.
  if (std::fabs(ax * bx + ay * by) > 1e-3f * w * h) return false;
  if (std::fabs(br.x - (tr.x + bx)) > 0.5f || std::fabs(br.y - (tr.y + by)) > 0.5f) return false;
  // The two triangles must share a diagonal, or they do not cover the rectangle once.
  int shared = 0;
  for (int i = 0; i < 3; ++i) shared += tri[i] == tri[3] || tri[i] == tri[4] || tri[i] == tri[5];
  if (shared != 2) return false;
  bool mirrored = ax * by - ay * bx < 0.0f;
  out.u0 = u0;
  out.v0 = v0;
  out.u1 = u1;
  out.v1 = v1;
  SDL_FPoint centre{(tl.x + br.x) * 0.5f, (tl.y + br.y) * 0.5f};
  out.dst = {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
  out.angle = (mirrored ? std::atan2(-ay, -ax) : std::atan2(ay, ax)) * 57.29577951308232;
  out.flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
  out.color = c;
  return true;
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
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
}

Renderer::~Renderer() {
  DropTextures();
  if (placeholder_) SDL_DestroyTexture(placeholder_);
}

void Renderer::DropTextures() {
  for (auto& [key, sizes] : cache_)
    for (auto& entry : sizes)
      if (entry.texture) SDL_DestroyTexture(entry.texture);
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

SDL_Texture* Renderer::Placeholder() {
  if (placeholder_) return placeholder_;
  constexpr int kSize = 64, kCell = 16, kLine = 3;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_LockSurface(s);
  for (int y = 0; y < kSize; ++y) {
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
  if (placeholder_) SDL_SetTextureScaleMode(placeholder_, SDL_ScaleModeNearest);
  return placeholder_;
}

SDL_Texture* Renderer::TextureFor(const TextureSource& source, Vec2 rasterSize, float cameraScale) {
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
    return best->texture ? best->texture : Placeholder();
  }
  // The first texture of a picture is made at exactly its size: most pictures never change
  // size, and an exact texture is copied pixel for pixel. Later sizes go to buckets, so a
  // picture that keeps growing is rasterised now and then rather than every frame.
  int w = needW, h = needH;
  if (!sizes.empty())
    BucketSize(static_cast<float>(needW), static_cast<float>(needH), maxTexture_, w, h);
  CachedTexture entry{w, h, nullptr, frame_};
  Pixels raster = source.Rasterize(w, h);
  if (SDL_Surface* surface = raster.Empty() ? nullptr
                                            : SDL_CreateRGBSurfaceWithFormatFrom(
                                                  raster.rgba.data(), raster.width, raster.height,
                                                  32, raster.width * 4, SDL_PIXELFORMAT_RGBA32)) {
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

// The software renderer's triangle filler works in 32-bit fixed point: a triangle whose
// texel extent times its doubled-coordinate area passes 2^31 reads wrong texels, and past
// that outside the texture (a crash). Such triangles are halved along their longest edge
// until each is well inside the limit; the pixels they cover do not change.
void Renderer::SplitTriangle(int a, int b, int c, float texels, int depth) {
  const SDL_FPoint& pa = vertices_[a].position;
  const SDL_FPoint& pb = vertices_[b].position;
  const SDL_FPoint& pc = vertices_[c].position;
  float cross = std::fabs((pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x));
  constexpr float kLimit = static_cast<float>(1 << 30);  // half the overflow point
  if (depth >= 12 || texels * 4.0f * cross < kLimit) {
    batch_.insert(batch_.end(), {a, b, c});
    return;
  }
  auto length = [&](int p, int q) {
    float dx = vertices_[p].position.x - vertices_[q].position.x;
    float dy = vertices_[p].position.y - vertices_[q].position.y;
    return dx * dx + dy * dy;
  };
  // Rotate so that a-b is the longest edge.
  if (length(b, c) > length(a, b) && length(b, c) >= length(c, a)) {
    std::tie(a, b, c) = std::make_tuple(b, c, a);
  } else if (length(c, a) > length(a, b)) {
    std::tie(a, b, c) = std::make_tuple(c, a, b);
  }
  const SDL_Vertex& va = vertices_[a];
  const SDL_Vertex& vb = vertices_[b];
  auto mid = [](Uint8 x, Uint8 y) { return static_cast<Uint8>((x + y + 1) / 2); };
  SDL_Vertex m{
      {(va.position.x + vb.position.x) * 0.5f, (va.position.y + vb.position.y) * 0.5f},
      {mid(va.color.r, vb.color.r), mid(va.color.g, vb.color.g), mid(va.color.b, vb.color.b),
       mid(va.color.a, vb.color.a)},
      {(va.tex_coord.x + vb.tex_coord.x) * 0.5f, (va.tex_coord.y + vb.tex_coord.y) * 0.5f}};
  int mi = static_cast<int>(vertices_.size());
  vertices_.push_back(m);
  SplitTriangle(a, mi, c, texels, depth + 1);
  SplitTriangle(mi, b, c, texels, depth + 1);
}

void Renderer::DrawSoftware(SDL_Texture* texture, BlendMode blend, uint32_t begin, uint32_t count) {
  batch_.clear();
  int tw = 0, th = 0;
  if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  float texels = static_cast<float>(std::max(tw, th) + 1);
  auto flush = [&] {
    if (batch_.empty()) return;
    if (SDL_RenderGeometry(target_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                           batch_.data(), static_cast<int>(batch_.size())) == 0) {
      ++stats_.drawCalls;
      stats_.triangles += static_cast<int>(batch_.size() / 3);
    }
    batch_.clear();
  };
  // Its rectangle fill always alpha-blends: flat colours of other modes stay triangles.
  bool rectangles = texture || blend == BlendMode::Alpha;
  size_t p = begin, end = static_cast<size_t>(begin) + count;
  TurnedCopy turned;
  while (p + 3 <= end) {
    // Quads come in sixes, but a fan before them may shift where a pair starts.
    int* pair = indices_.data() + p;
    if (rectangles && p + 6 <= end && OrientRectangle(vertices_, pair)) {
      batch_.insert(batch_.end(), pair, pair + 6);
      p += 6;
      continue;
    }
    if (texture && p + 6 <= end && FindTurnedCopy(vertices_, pair, turned)) {
      flush();  // what came before stays underneath
      SDL_Rect src{static_cast<int>(std::lround(turned.u0 * tw)),
                   static_cast<int>(std::lround(turned.v0 * th)), 0, 0};
      src.w = std::max(1, static_cast<int>(std::lround(turned.u1 * tw)) - src.x);
      src.h = std::max(1, static_cast<int>(std::lround(turned.v1 * th)) - src.y);
      SDL_SetTextureColorMod(texture, turned.color.r, turned.color.g, turned.color.b);
      SDL_SetTextureAlphaMod(texture, turned.color.a);
      if (SDL_RenderCopyExF(target_, texture, &src, &turned.dst, turned.angle, nullptr,
                            turned.flip) == 0) {
        ++stats_.drawCalls;
        stats_.triangles += 2;
      }
      p += 6;
      continue;
    }
    if (texture)
      SplitTriangle(pair[0], pair[1], pair[2], texels, 0);
    else
      batch_.insert(batch_.end(), pair, pair + 3);
    p += 3;
  }
  flush();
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

void Renderer::Render(Engine& engine) {
  Collect(engine, list_);
  Render(list_, engine.MainCamera());
}

void Renderer::Render(const DrawList& list, const Camera& camera) {
  ++frame_;
  stats_ = RenderStats{};

  SDL_RenderSetClipRect(target_, nullptr);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
  SDL_RenderClear(target_);

  Vec2 origin = camera.CanvasOrigin();
  float scale = camera.Scale();
  SDL_Rect canvas{static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)),
                  static_cast<int>(std::lround(kCanvasSize.x * scale)),
                  static_cast<int>(std::lround(kCanvasSize.y * scale))};
  SDL_RenderSetClipRect(target_, &canvas);

  const std::vector<Vertex>& source = list.Vertices();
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
    if (texture)
      SDL_SetTextureBlendMode(texture, ToSdl(first.blend));
    else
      SDL_SetRenderDrawBlendMode(target_, ToSdl(first.blend));
    if (software_) {
      DrawSoftware(texture, first.blend, begin, count);
    } else if (SDL_RenderGeometry(target_, texture, vertices_.data(),
                                  static_cast<int>(vertices_.size()), indices_.data() + begin,
                                  static_cast<int>(count)) == 0) {
      ++stats_.drawCalls;
      stats_.triangles += static_cast<int>(count / 3);
    }
  }
  SDL_RenderSetClipRect(target_, nullptr);
  Evict();
  for (auto& [key, sizes] : cache_)
    for (const CachedTexture& entry : sizes) stats_.textures += entry.texture != nullptr;
}

}  // namespace fl
