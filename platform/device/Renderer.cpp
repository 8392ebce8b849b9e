#include "platform/device/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/base/Log.h"
#include "platform/canvas/CanvasClip.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/device/SdlPixels.h"

namespace fl {

namespace {

constexpr int kTextureCap = 4096;      // beyond this even a full-screen picture is wasted
constexpr uint64_t kKeepFrames = 300;  // unused this long, a texture is released
constexpr uint64_t kEvictEvery = 30;
constexpr uint64_t kKeepBigFrames = 30;
constexpr int kBigTexels = 256 * 256;
constexpr uint64_t kSupersededFrames = 3;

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

// The worker's sources make SDL surfaces (sprites, text) as the main thread does: the pixel
// formats they share are made before it starts, and kept.
std::unique_ptr<RasterWorker> StartRasterWorker(bool forCanvas) {
  KeepPixelFormats();
  return std::make_unique<RasterWorker>(forCanvas);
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
  worker_ = StartRasterWorker(false);
}

Renderer::Renderer(SDL_Surface* target)
    : surface_(target),
      worker_(StartRasterWorker(true)),
      crew_(std::make_unique<WorkCrew>(WorkCrew::ForThisMachine())) {}

void Renderer::SetDrawingThreads(int threads) {
  if (threads != DrawingThreads()) crew_ = std::make_unique<WorkCrew>(std::max(1, threads));
}

int Renderer::DrawingThreads() const {
  return crew_ ? crew_->Threads() : 1;
}

Renderer::~Renderer() {
  worker_.reset();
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
  asked_.clear();
  steady_.clear();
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
                                       const std::string& key, bool soft) {
  CachedTexture entry{width, height, nullptr, nullptr, frame_};
  if (raster.Empty()) return entry;
  if (!target_) {
    entry.cpu = CanvasTexture::FromPixels(raster);
    if (entry.cpu) entry.cpu->soft = soft;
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

void Renderer::NeedSize(const TextureSource& source, Vec2 rasterSize, float cameraScale, int& needW,
                        int& needH) const {
  Vec2 size{std::fabs(rasterSize.x), std::fabs(rasterSize.y)};
  if (!(size.x > 0.0f && size.y > 0.0f && std::isfinite(size.x) && std::isfinite(size.y)))
    size = source.NativeSize();
  Vec2 pixels = size * cameraScale;
  // A device of lower quality rasterises pictures smaller and shows them enlarged; not text,
  // and not a picture that fills much of the screen (a backdrop): on the CPU an exact
  // texture is a plain copy, far cheaper than an enlarged one.
  // The share rises smoothly to the whole from a sixteenth to a quarter of the screen, so
  // that a picture growing through it (a panel popping in) keeps a texture near its size.
  const float canvasArea = kCanvasSize.x * kCanvasSize.y * cameraScale * cameraScale;
  if (textureScale_ < 1.0f && !source.KeepsResolution()) {
    const float area = pixels.x * pixels.y / canvasArea;
    const float toWhole = Clamp01((area - 1.0f / 16.0f) / (1.0f / 4.0f - 1.0f / 16.0f));
    pixels = pixels * (textureScale_ + (1.0f - textureScale_) * toWhole);
  }
  if (source.FixedResolution()) {
    Vec2 native = source.NativeSize();
    pixels = {std::min(pixels.x, native.x), std::min(pixels.y, native.y)};
  }
  float largest = std::max(pixels.x, pixels.y);
  if (largest > static_cast<float>(maxTexture_)) pixels = pixels * (maxTexture_ / largest);
  needW = std::clamp(static_cast<int>(std::ceil(pixels.x - 0.01f)), 1, maxTexture_);
  needH = std::clamp(static_cast<int>(std::ceil(pixels.y - 0.01f)), 1, maxTexture_);
}

Renderer::CachedTexture* Renderer::Fitting(std::vector<CachedTexture>& sizes, int needW, int needH,
                                           bool near) {
  // Any texture of this picture that is no smaller and at most an eighth larger serves:
  // a picture that shrinks a little, or grows within its bucket, is not rasterised again.
  // Near: from half to twice the size will do for a while.
  CachedTexture* best = nullptr;
  for (CachedTexture& entry : sizes) {
    bool fits = near ? entry.standIn || (entry.width * 2 >= needW && entry.width <= needW * 2 &&
                                         entry.height * 2 >= needH && entry.height <= needH * 2)
                     : entry.width >= needW && entry.width <= needW + needW / 8 &&
                           entry.height >= needH && entry.height <= needH + needH / 8;
    if (!fits) continue;
    auto off = [&](const CachedTexture& e) { return std::abs(e.width * e.height - needW * needH); };
    if (!best || off(entry) < off(*best)) best = &entry;
  }
  return best;
}

bool Renderer::HasAsTight(std::vector<CachedTexture>& sizes, int w, int h) {
  // One that serves this size and is no bigger than it: making it again buys nothing.
  CachedTexture* fit = Fitting(sizes, w, h, false);
  return fit && fit->width <= w && fit->height <= h;
}

Renderer::TextureRef Renderer::TextureFor(const std::shared_ptr<const TextureSource>& source,
                                          Vec2 rasterSize, float cameraScale, BlendMode blend) {
  int needW = 0, needH = 0;
  NeedSize(*source, rasterSize, cameraScale, needW, needH);
  std::vector<CachedTexture>& sizes = cache_[source->Key()];
  if (CachedTexture* best = Fitting(sizes, needW, needH, false)) {
    best->lastUsed = frame_;
    if (source->Lineage() && best->Made()) NoteNewest(*source);
    if (!target_ && (best->width != needW || best->height != needH))
      WantExactWhenSteady(source, needW, needH);
    return best->Made() ? RefTo(*best) : Placeholder();
  }
  // The first texture of a picture is made at exactly its size: most pictures never change
  // size, and an exact texture is copied pixel for pixel. Later sizes go to buckets, so a
  // picture that keeps growing is rasterised now and then rather than every frame.
  int w = needW, h = needH;
  if (!sizes.empty())
    BucketSize(static_cast<float>(needW), static_cast<float>(needH), maxTexture_, w, h);
  // A picture that changes size (popping in, swelling) shows the texture it has for the
  // frames it takes Prepare to make the new one, so that a frame makes few pictures.
  if (CachedTexture* near = Fitting(sizes, needW, needH, true); near && near->Made()) {
    near->lastUsed = frame_;
    Want(source, w, h);
    return RefTo(*near);
  }
  // A label whose words changed shows the newest picture made of it meanwhile (a count
  // running up changes every frame: made as it shows, it would cost every frame a picture).
  if (CachedTexture* last = NewestOfLineage(*source, needW, needH)) {
    last->lastUsed = frame_;
    Want(source, w, h);
    return RefTo(*last);
  }
  // Light never seen before (a bang's glow, its pool on the ground) and soft pictures (a
  // big puff of smoke) come and go fast and lose nothing enlarged: a small stand-in made
  // now, shown for the frames the worker takes to make the real one, keeps the bang's
  // frame from waiting on a big rasterisation.
  const int largest = std::max(w, h);
  if ((blend == BlendMode::Additive || source->Soft()) && worker_ && source->RasterizesAnywhere() &&
      largest > kStandInEdge) {
    const float f = static_cast<float>(kStandInEdge) / static_cast<float>(largest);
    int sw = std::max(1, static_cast<int>(std::lround(w * f)));
    int sh = std::max(1, static_cast<int>(std::lround(h * f)));
    Pixels small = source->Rasterize(sw, sh);
    ++stats_.rasterized;
    CachedTexture standIn = Make(small, sw, sh, source->Key(), source->Soft());
    if (standIn.Made()) {
      standIn.standIn = true;
      sizes.push_back(std::move(standIn));
      Want(source, w, h);
      return RefTo(sizes.back());
    }
  }
  Pixels raster = source->Rasterize(w, h);
  ++stats_.rasterized;
  sizes.push_back(Make(raster, w, h, source->Key(), source->Soft()));
  NoteNewest(*source);
  return sizes.back().Made() ? RefTo(sizes.back()) : Placeholder();
}

void Renderer::NoteNewest(const TextureSource& source) {
  const uint64_t line = source.Lineage();
  if (!line) return;
  std::string& newest = newest_[line];
  if (newest != source.Key()) newest = source.Key();
}

Renderer::CachedTexture* Renderer::NewestOfLineage(const TextureSource& source, int needW,
                                                   int needH) {
  const uint64_t line = source.Lineage();
  if (!line) return nullptr;
  // Only for other words: the same words at another size are made at once (a stretched
  // picture of them would show for as long as they keep changing size).
  auto newest = newest_.find(line);
  if (newest == newest_.end() || newest->second == source.Key()) return nullptr;
  auto sizes = cache_.find(newest->second);
  if (sizes == cache_.end()) return nullptr;
  // Shown the frame before, near the size asked: the label is changing as it shows. A label
  // shown again after a while gets its own words at once.
  CachedTexture* last = Fitting(sizes->second, needW, needH, true);
  return last && last->Made() && last->lastUsed + 1 >= frame_ ? last : nullptr;
}

void Renderer::WantExactWhenSteady(const std::shared_ptr<const TextureSource>& source, int w,
                                   int h) {
  // On the CPU a texture of exactly the shown size is copied texel for texel, many times
  // cheaper than a filtered one (a zoomed backdrop: a whole screen, every frame). A picture
  // that has kept one size for a while gets one; a picture still changing size does not,
  // or it would be rasterised every frame.
  if (w * h < kExactArea) return;
  Steady& s = steady_[source->Key()];
  if (s.w != w || s.h != h) {
    s = {w, h, frame_};
    return;
  }
  if (frame_ - s.since >= kSteadyFrames) Want(source, w, h);
}

void Renderer::Want(const std::shared_ptr<const TextureSource>& source, int w, int h) {
  std::string key = source->Key() + "@" + std::to_string(w) + "x" + std::to_string(h);
  if (!asked_.insert(key).second) return;  // asked for already (made, or on its way)
  // Only the newest words of a label are worth making: what it said a frame ago is gone, and
  // the new words take its place in the queue. Words go before pictures only waiting for a
  // better size (the label shows other words until they are made), in the order asked, so
  // that labels counting up together take turns.
  if (const uint64_t line = source->Lineage();
      line && newest_.count(line) && newest_[line] != source->Key()) {
    auto words = [](const Wanted& q) { return q.words; };
    for (Wanted& q : wanted_)
      if (q.words && q.source->Lineage() == line) {
        asked_.erase(q.source->Key() + "@" + std::to_string(q.w) + "x" + std::to_string(q.h));
        q = {source, w, h, true};
        return;
      }
    wanted_.insert(std::find_if_not(wanted_.begin(), wanted_.end(), words), {source, w, h, true});
    return;
  }
  wanted_.push_back({source, w, h});
}

int Renderer::Prepare(Engine& engine, int budget) {
  textureScale_ = std::clamp(engine.GetQuality().textures, 0.1f, 1.0f);
  // What hidden objects would draw, looked at now and then: objects come and go far more
  // slowly than frames.
  if (prepareCountdown_-- <= 0) {
    prepareCountdown_ = kPrepareEvery;
    hidden_.Clear();
    engine.ForEachObject([&](Object& object) {
      if (object.IsDestroyed()) return;
      // What is shown was drawn this frame already (thousands of sparks, at times): only
      // what is hidden needs a look.
      const bool shown = object.ActiveInHierarchy();
      for (const auto& component : object.Components())
        if (!component->IsDestroyed() && !(shown && component->Enabled())) component->Draw(hidden_);
    });
    const float scale = engine.MainCamera().Scale();
    for (const DrawCommand& cmd : hidden_.Commands()) {
      if (!cmd.texture) continue;
      int w = 0, h = 0;
      NeedSize(*cmd.texture, cmd.rasterSize, scale, w, h);
      std::vector<CachedTexture>& sizes = cache_[cmd.texture->Key()];
      // Kept while something in the world can show it.
      if (CachedTexture* fit = Fitting(sizes, w, h, false))
        fit->lastUsed = frame_;
      else if (CachedTexture* near = Fitting(sizes, w, h, true); near && near->Made())
        near->lastUsed = frame_;
      else
        Want(cmd.texture, w, h);
    }
  }
  // Pictures the worker has finished join the cache.
  if (worker_ && waitForWorker_) worker_->WaitForAll();
  if (worker_)
    for (RasterWorker::Done& done : worker_->TakeDone()) {
      std::vector<CachedTexture>& sizes = cache_[done.source->Key()];
      if (HasAsTight(sizes, done.width, done.height)) continue;
      CachedTexture entry =
          done.canvas
              ? CachedTexture{done.width, done.height, nullptr, std::move(done.canvas), frame_}
              : Make(done.pixels, done.width, done.height, done.source->Key(), done.source->Soft());
      if (entry.cpu) entry.cpu->soft = done.source->Soft();
      sizes.push_back(std::move(entry));
      DropSuperseded(done.source->Key(), sizes);
    }
  // Then what is wanted: on the worker where the picture allows it, else `budget` of them
  // here.
  int made = 0;
  while (!wanted_.empty()) {
    Wanted q = wanted_.front();
    if (!(q.source->RasterizesAnywhere() && worker_) && made >= budget) break;
    wanted_.erase(wanted_.begin());
    std::vector<CachedTexture>& sizes = cache_[q.source->Key()];
    if (HasAsTight(sizes, q.w, q.h)) continue;
    if (q.source->RasterizesAnywhere() && worker_) {
      worker_->Add(q.source, q.w, q.h);
      continue;
    }
    Pixels raster = q.source->Rasterize(q.w, q.h);
    ++stats_.rasterized;
    ++made;
    sizes.push_back(Make(raster, q.w, q.h, q.source->Key(), q.source->Soft()));
    NoteNewest(*q.source);
    DropSuperseded(q.source->Key(), sizes);
  }
  return made;
}

void Renderer::DropSuperseded(const std::string& key, std::vector<CachedTexture>& sizes) {
  // A big picture that changes size (a panel popping in) leaves a texture at every size
  // it passed through; once a newer one is made, those not shown for a few frames are
  // only megabytes held. The newest, just made, stays.
  for (size_t i = 0; i + 1 < sizes.size();) {
    CachedTexture& e = sizes[i];
    if (e.width * e.height >= kBigTexels && e.lastUsed + kSupersededFrames < frame_) {
      asked_.erase(key + "@" + std::to_string(e.width) + "x" + std::to_string(e.height));
      Release(e);
      sizes.erase(sizes.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void Renderer::Evict() {
  if (frame_ % kEvictEvery != 0) return;
  for (auto it = cache_.begin(); it != cache_.end();) {
    auto& sizes = it->second;
    std::erase_if(sizes, [&](CachedTexture& e) {
      // A big picture left behind by a newer size of itself (a backdrop zooming through
      // its buckets) goes sooner: a few of them are megabytes.
      const bool big = e.width * e.height >= kBigTexels;
      if (e.lastUsed + (big ? kKeepBigFrames : kKeepFrames) >= frame_) return false;
      Release(e);
      asked_.erase(it->first + "@" + std::to_string(e.width) + "x" + std::to_string(e.height));
      return true;
    });
    if (sizes.empty()) steady_.erase(it->first);
    if (sizes.empty())
      std::erase_if(newest_, [&](const auto& line) { return line.second == it->first; });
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
                         reinterpret_cast<const int*>(indices_.data()) + begin,
                         static_cast<int>(count)) == 0) {
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(count / 3);
  }
}

void Renderer::PlaceBands(int bands, int height) {
  const bool fresh = static_cast<int>(bandEdges_.size()) != bands + 1 ||
                     bandEdges_.back() != height || static_cast<int>(bandCost_.size()) != bands;
  if (fresh) {
    bandEdges_.resize(bands + 1);
    for (int i = 0; i <= bands; ++i) bandEdges_[i] = height * i / bands;
    bandCost_.assign(bands, 0.0);
    return;
  }
  // Where a bang is, a few rows cost more than the rest of the screen: each band of the last
  // frame's cost spread over its rows, the edges go where every band gets an even share (a
  // frame looks much like the one before it). A little cost on every row keeps a band over
  // the quiet sky under a third of the screen (and its canvas's layers with it).
  double total = 0;
  for (double c : bandCost_) total += c;
  if (!(total > 0)) return;
  const double floor = total * 0.25 / height;
  std::vector<double>& perRow = bandRowCost_;
  perRow.assign(height, floor);
  for (int i = 0; i < bands; ++i) {
    const int rows = bandEdges_[i + 1] - bandEdges_[i];
    for (int y = bandEdges_[i]; y < bandEdges_[i + 1]; ++y) perRow[y] += bandCost_[i] / rows;
  }
  double all = 0;
  for (double c : perRow) all += c;
  double sum = 0;
  int band = 1;
  constexpr int kFewestRows = 4;
  for (int y = 0; y < height && band < bands; ++y) {
    sum += perRow[y];
    if (sum >= all * band / bands) {
      bandEdges_[band] = std::clamp(y + 1, bandEdges_[band - 1] + kFewestRows,
                                    height - (bands - band) * kFewestRows);
      ++band;
    }
  }
  for (; band < bands; ++band)
    bandEdges_[band] =
        std::max(bandEdges_[band - 1] + kFewestRows, height - (bands - band) * kFewestRows);
}

void Renderer::FindBatchShapes() {
  if (batchShapes_.size() < cpuBatches_.size()) batchShapes_.resize(cpuBatches_.size());
  auto find = [&](int b, int) {
    std::vector<CanvasShape>& shapes = batchShapes_[b];
    shapes.clear();
    FindShapes(canvasVertices_.data(), indices_.data() + cpuBatches_[b].begin, cpuBatches_[b].count,
               shapes);
  };
  const auto batches = static_cast<int>(cpuBatches_.size());
  if (crew_ && crew_->Threads() > 1 && indices_.size() >= kShareFrom)
    crew_->Run(batches, find);
  else
    for (int b = 0; b < batches; ++b) find(b, 0);
  shapesFound_ = 0;
  for (int b = 0; b < batches; ++b) shapesFound_ += batchShapes_[b].size();
}

void Renderer::DrawCpuBands(bool black, const CanvasRect& clip) {
  const int threads = DrawingThreads();
  const int h = surface_->h;
  // A frame like one that cost little (a play area waiting for the player) is drawn on this
  // thread alone: waking the crew and every band's own work would cost more than it shares
  // out. A frame with many more shapes than the last (a bang's first) is not like it.
  double lastCost = 0;
  for (double c : bandCost_) lastCost += c;
  const bool alone = threads == 1 || (!bandCost_.empty() && lastCost < kAloneBelow &&
                                      shapesFound_ <= lastShapes_ + kFewMoreShapes);
  lastShapes_ = shapesFound_;
  const int bands = alone ? 1 : std::clamp(threads * kBandsPerThread, 1, std::max(1, h / 4));
  if (static_cast<int>(canvases_.size()) < threads) canvases_.resize(threads);
  PlaceBands(bands, h);
  auto* pixels = static_cast<uint32_t*>(surface_->pixels);
  // Every band sees every batch: each cuts the shapes to its own rows, and the pictures it
  // reads are not changed while the frame is drawn.
  auto draw = [&](int i, int thread) {
    const auto start = std::chrono::steady_clock::now();
    SoftwareCanvas& canvas = canvases_[thread];
    canvas.Bind(pixels, surface_->w, h, surface_->pitch / 4, bandEdges_[i], bandEdges_[i + 1]);
    canvas.SetClip(clip);
    if (black) canvas.Fill(0xFF000000u);
    for (size_t b = 0; b < cpuBatches_.size(); ++b)
      canvas.DrawShapes(cpuBatches_[b].texture, cpuBatches_[b].blend, canvasVertices_.data(),
                        batchShapes_[b].data(), batchShapes_[b].size());
    canvas.Finish();
    bandCost_[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  stats_.pixelsDrawn = static_cast<int64_t>(surface_->w) * h;
  if (crew_)
    crew_->Run(bands, draw);
  else
    draw(0, 0);
}

void Renderer::DrawCpuRegions(bool black, const CanvasRect& clip) {
  lastShapes_ = shapesFound_;
  auto* pixels = static_cast<uint32_t*>(surface_->pixels);
  int64_t area = 0;
  for (const CanvasRect& r : regions_) area += static_cast<int64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
  stats_.pixelsDrawn = area;
  const int threads = DrawingThreads();
  if (static_cast<int>(canvases_.size()) < threads) canvases_.resize(threads);
  // The regions do not overlap: each is drawn whole by one thread.
  auto draw = [&](int i, int thread) {
    SoftwareCanvas& canvas = canvases_[thread];
    canvas.Bind(pixels, surface_->w, surface_->h, surface_->pitch / 4, regions_[i]);
    canvas.SetClip(clip);
    if (black) canvas.Fill(0xFF000000u);
    for (size_t b = 0; b < cpuBatches_.size(); ++b)
      canvas.DrawShapes(cpuBatches_[b].texture, cpuBatches_[b].blend, canvasVertices_.data(),
                        batchShapes_[b].data(), batchShapes_[b].size());
    canvas.Finish();
  };
  // A little that changed (an emblem turning, a star twinkling) costs less drawn here than
  // the crew's waking.
  const int64_t canvasArea = static_cast<int64_t>(clip.x1 - clip.x0) * (clip.y1 - clip.y0);
  const auto count = static_cast<int>(regions_.size());
  if (crew_ && threads > 1 && count > 1 && area * 3 > canvasArea)
    crew_->Run(count, draw);
  else
    for (int i = 0; i < count; ++i) draw(i, 0);
}

size_t Renderer::CoveredUpTo(const DrawList& list, float scale, int x0, int y0, int x1, int y1) {
  const std::vector<DrawCommand>& commands = list.Commands();
  const std::vector<uint32_t>& indices = list.Indices();
  for (size_t c = commands.size(); c-- > 0;) {
    const DrawCommand& cmd = commands[c];
    if (cmd.blend != BlendMode::Alpha || cmd.indexCount != 6) continue;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    bool solid = true;
    for (uint32_t k = 0; k < 6; ++k) {
      const CanvasVertex& v = canvasVertices_[indices[cmd.firstIndex + k]];
      minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
      minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
      solid = solid && v.a == 255;
    }
    if (!solid || minX > x0 || minY > y0 || maxX < x1 || maxY < y1) continue;
    // An upright rectangle: every corner on the bounding box's corners.
    bool upright = true;
    for (uint32_t k = 0; k < 6; ++k) {
      const CanvasVertex& v = canvasVertices_[indices[cmd.firstIndex + k]];
      upright = upright && (v.x == minX || v.x == maxX) && (v.y == minY || v.y == maxY);
    }
    if (!upright) continue;
    if (cmd.texture) {
      TextureRef t = TextureFor(cmd.texture, cmd.rasterSize, scale, cmd.blend);
      if (!t.cpu || !t.cpu->opaque) continue;
    }
    cpuCoveredFrom_ = true;
    return c;
  }
  cpuCoveredFrom_ = false;
  return 0;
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
  // An empty list's data may be null, which memcmp must not be given even for no bytes.
  return va.size() == vb.size() && ia.size() == ib.size() && SameCommands(a, b) &&
         (va.empty() || std::memcmp(va.data(), vb.data(), va.size() * sizeof(Vertex)) == 0) &&
         (ia.empty() || std::memcmp(ia.data(), ib.data(), ia.size() * sizeof(uint32_t)) == 0);
}
}  // namespace

void Renderer::Render(Engine& engine) {
  RenderIfChanged(engine, true);
}

bool Renderer::RenderIfChanged(Engine& engine, bool force) {
  textureScale_ = std::clamp(engine.GetQuality().textures, 0.1f, 1.0f);
  Collect(engine, list_);
  const Camera& camera = engine.MainCamera();
  bool same = shownValid_ && shownWidth_ == camera.ScreenWidth() &&
              shownHeight_ == camera.ScreenHeight() && SameList(list_, shown_);
  if (same && !force) return false;
  redrawChanged_ = !force && surface_ && recordValid_ && recordedOn_ == surface_ &&
                   recordedWidth_ == surface_->w && recordedHeight_ == surface_->h;
  Render(list_, camera);
  const bool nothingChanged = drewNothing_;
  redrawChanged_ = false;
  std::swap(list_, shown_);
  shownValid_ = true;
  shownWidth_ = camera.ScreenWidth();
  shownHeight_ = camera.ScreenHeight();
  // Another list, the same pixels (what changed is off the canvas, or under a backdrop).
  return !nothingChanged;
}

void Renderer::Render(const DrawList& list, const Camera& camera) {
  shownValid_ = false;
  ++frame_;
  stats_ = RenderStats{};
  const bool cpu = target_ == nullptr;
  const bool onlyChanged = redrawChanged_;
  regions_.clear();
  drewNothing_ = false;
  recordValid_ = false;
  if (cpu && !surface_) return;

  Vec2 origin = camera.CanvasOrigin();
  float scale = camera.Scale();
  SDL_Rect canvas{static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)),
                  static_cast<int>(std::lround(kCanvasSize.x * scale)),
                  static_cast<int>(std::lround(kCanvasSize.y * scale))};
  if (cpu) {
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    cpuBatches_.clear();
  } else {
    SDL_RenderSetClipRect(target_, nullptr);
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
    SDL_RenderClear(target_);
    SDL_RenderSetClipRect(target_, &canvas);
  }

  const std::vector<Vertex>& source = list.Vertices();
  canvasVertices_.resize(source.size());
  auto place = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const Vertex& v = source[i];
      Vec2 p = camera.WorldToScreen(v.position);
      canvasVertices_[i] = CanvasVertex{p.x,
                                        p.y,
                                        v.uv.x,
                                        v.uv.y,
                                        ToByte(v.color.r),
                                        ToByte(v.color.g),
                                        ToByte(v.color.b),
                                        ToByte(v.color.a)};
    }
  };
  // Thousands of sparks: their corners are placed on the crew too.
  if (crew_ && crew_->Threads() > 1 && source.size() >= kShareFrom) {
    const int pieces = crew_->Threads() * 2;
    crew_->Run(pieces, [&](int i, int) {
      place(source.size() * i / pieces, source.size() * (i + 1) / pieces);
    });
  } else {
    place(0, source.size());
  }

  const std::vector<DrawCommand>& commands = list.Commands();
  stats_.commands = static_cast<int>(commands.size());
  // On the CPU every pixel costs: layers under an opaque picture that fills the canvas
  // (a backdrop under another) are not drawn at all.
  size_t i =
      cpu ? CoveredUpTo(list, scale, canvas.x, canvas.y, canvas.x + canvas.w, canvas.y + canvas.h)
          : 0;
  // Nothing reaches a drawing path beyond the canvas (see CanvasClip.h).
  const CanvasRect clip{canvas.x, canvas.y, canvas.x + canvas.w, canvas.y + canvas.h};
  indices_.clear();
  spans_.assign(commands.size(), {});
  for (size_t c = i; c < commands.size(); ++c) {
    spans_[c].begin = static_cast<uint32_t>(indices_.size());
    ClipToRect(clip, canvasVertices_, list.Indices().data() + commands[c].firstIndex,
               commands[c].indexCount, indices_);
    spans_[c].count = static_cast<uint32_t>(indices_.size()) - spans_[c].begin;
  }
  if (!cpu) {
    vertices_.resize(canvasVertices_.size());
    for (size_t k = 0; k < canvasVertices_.size(); ++k) {
      const CanvasVertex& v = canvasVertices_[k];
      vertices_[k] = SDL_Vertex{{v.x, v.y}, {v.r, v.g, v.b, v.a}, {v.u, v.v}};
    }
  }

  // Black first (letterbox bars), unless what is drawn covers the whole target anyway.
  const bool black = cpu && (canvas.x > 0 || canvas.y > 0 || canvas.x + canvas.w < surface_->w ||
                             canvas.y + canvas.h < surface_->h || !cpuCoveredFrom_);
  while (i < commands.size()) {
    const DrawCommand& first = commands[i];
    TextureRef texture = first.texture
                             ? TextureFor(first.texture, first.rasterSize, scale, first.blend)
                             : TextureRef{};
    uint32_t begin = spans_[i].begin, count = spans_[i].count;
    // Neighbours that resolve to the same texture and blend go in the same batch.
    size_t j = i + 1;
    while (j < commands.size() && commands[j].blend == first.blend &&
           commands[j].firstIndex == commands[j - 1].firstIndex + commands[j - 1].indexCount) {
      const DrawCommand& next = commands[j];
      TextureRef t = next.texture ? TextureFor(next.texture, next.rasterSize, scale, next.blend)
                                  : TextureRef{};
      if (t != texture) break;
      count += spans_[j].count;
      ++j;
    }
    i = j;
    if (count == 0) continue;
    if (cpu) {
      cpuBatches_.push_back({texture.cpu, first.blend, begin, count});
      ++stats_.drawCalls;
      stats_.triangles += static_cast<int>(count / 3);
    } else {
      DrawGpu(texture, first.blend, begin, count);
    }
  }
  if (cpu) {
    FindBatchShapes();
    std::swap(record_, lastRecord_);
    record_.Clear();
    for (size_t b = 0; b < cpuBatches_.size(); ++b)
      record_.AddBatch(cpuBatches_[b].texture, cpuBatches_[b].blend, canvasVertices_.data(),
                       batchShapes_[b].data(), batchShapes_[b].size());
    bool whole = !onlyChanged;
    if (onlyChanged) {
      // The letterbox bars stay as the last frame left them: nothing is drawn beyond the canvas.
      regions_ = ChangedRegions(lastRecord_, record_, clip);
      drewNothing_ = regions_.empty();
      whole = regions_.size() == 1 && regions_[0].x0 == clip.x0 && regions_[0].y0 == clip.y0 &&
              regions_[0].x1 == clip.x1 && regions_[0].y1 == clip.y1;
      if (whole) regions_.clear();
    }
    if (whole)
      DrawCpuBands(black, clip);
    else if (!regions_.empty())
      DrawCpuRegions(black, clip);
    recordValid_ = true;
    recordedOn_ = surface_;
    recordedWidth_ = surface_->w;
    recordedHeight_ = surface_->h;
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  } else {
    SDL_RenderSetClipRect(target_, nullptr);
  }
  Evict();
  for (auto& [key, sizes] : cache_)
    for (const CachedTexture& entry : sizes) stats_.textures += entry.Made();
}

}  // namespace fl
