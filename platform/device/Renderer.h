#pragma once
// Turns the world into pixels: through an SDL renderer where there is a GPU, or on the CPU
// (SoftwareCanvas) into a surface: a window's without a GPU, or an offscreen picture's.
//
// Each Render: every active, enabled component of every active object draws into one draw
// list, in tree order (later on top); the list is mapped from canvas units to pixels by
// the engine's main camera, and consecutive commands with the same texture and blend mode
// go out as one batch of triangles (one SDL_RenderGeometry call on a GPU). The whole target
// is cleared to black first and drawing is clipped to the canvas, so letterbox bars stay
// black; triangles are cut to the canvas before they are drawn (CanvasClip.h), so a picture
// far larger than the screen costs no memory beyond the screen. On the CPU the batches are
// gathered first and the frame is drawn as bands of rows on a few threads at once (WorkCrew),
// each thread drawing its bands with a canvas of its own; the bands are placed where the last
// frame's cost was, so that the rows where a bang is are shared out too. Drawing into the
// target that still shows the last frame, the CPU draws again only the rectangles where the
// two frames differ (ChangedRegions.h), each whole on one thread: a screen where an emblem
// turns and stars twinkle redraws those and leaves the rest, with the same pixels.
//
// Textures are rasterised from their TextureSource at the size they appear on screen (the
// first one of a picture exactly, later ones rounded up to a size bucket at most 1/16
// larger); a texture up to 1/8 larger than needed is reused, so small changes of size do
// not rasterise again. On a device of lower quality (Engine::GetQuality) pictures other
// than text and backdrops are rasterised at that share of their size. On the CPU a
// picture that keeps a size for a while gets a texture of exactly that size (copied, not
// filtered). Light (additive) never seen before shows a small stand-in, enlarged, for the
// frames the worker takes to make it. A label whose words changed (a count running up) shows
// the newest picture made of it until Prepare has made the new words; only the newest words of
// a label are made. Sizes are capped at the
// renderer's largest texture. A source that gives no pixels is drawn with a placeholder (magenta
// and dark checks with a cross). Textures not drawn for a while are released.
//
// The renderer does not present and does not change the camera: the caller keeps the
// camera's screen size equal to the target's pixel size.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/DrawList.h"

#include <unordered_set>

#include "platform/base/WorkCrew.h"
#include "platform/canvas/ChangedRegions.h"
#include "platform/canvas/RasterWorker.h"
#include "platform/canvas/SoftwareCanvas.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;

namespace fl {

class Camera;
class Engine;

struct RenderStats {
  int commands = 0;   // draw-list commands of the last frame
  int drawCalls = 0;  // batches of the last frame (SDL_RenderGeometry calls on a GPU)
  int triangles = 0;
  int rasterized = 0;       // textures made from their sources during the last frame
  int textures = 0;         // textures held in the cache after the last frame
  int64_t pixelsDrawn = 0;  // of the target, in the last frame (a part, when little changed)
};

class Renderer {
 public:
  // Draws through `target` (a GPU's), which must outlive this renderer.
  explicit Renderer(SDL_Renderer* target);
  // Draws on the CPU into `target`, a 32-bit surface with 8-bit red, green and blue in the
  // low three bytes (ARGB8888 or RGB888); SetTarget changes it (a window's surface is made
  // anew when the window is resized).
  explicit Renderer(SDL_Surface* target);
  void SetTarget(SDL_Surface* target) { surface_ = target; }
  // On the CPU a frame is drawn as bands of rows on this many threads at once (the same
  // pixels however many); by default as many as WorkCrew::ForThisMachine gives.
  void SetDrawingThreads(int threads);
  int DrawingThreads() const;
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears and draws the engine's world with its main camera; does not present.
  void Render(Engine& engine);
  // As Render(engine), unless the picture would be the one this renderer drew last (the
  // same draw list at the same screen size) and `force` is false; true when it drew.
  // On the CPU, into the target it drew the last frame in, only what changed since that
  // frame is drawn again (Redrawn() says where): the target must still hold that frame.
  bool RenderIfChanged(Engine& engine, bool force = false);
  // The rectangles of the target the last frame drew, in pixels; empty: all of it.
  const std::vector<CanvasRect>& Redrawn() const { return regions_; }
  // Clears and draws a list that was already filled.
  void Render(const DrawList& list, const Camera& camera);

  // Every active, enabled component's Draw, in tree order, into `list` (cleared first).
  static void Collect(Engine& engine, DrawList& list);

  // Pixel size a source shown at `pixels` is rasterised at: bucketed and capped.
  static void BucketSize(float pixelsWide, float pixelsHigh, int maxTexture, int& width,
                         int& height);

  // Makes ready, a few at a time, the textures the world can show but is not showing yet
  // (hidden objects: the well-done panel, a burst waiting for its bang, at the size they
  // would have now) and the exact sizes of pictures that changed size (shown meanwhile
  // with the nearest texture there is): at most `budget` rasterisations. Textures that
  // something hidden can show are kept. Call it after Render, where the frame has time.
  // Returns how many it made (counted in Stats().rasterized too).
  int Prepare(Engine& engine, int budget = 1);

  const RenderStats& Stats() const { return stats_; }
  bool Software() const { return surface_ != nullptr || target_ == nullptr; }
  // Steady: Prepare waits for every picture it gave the worker before, so that the frames of a
  // world depend on nothing but the world, however quick the worker is (a recorded clip is the
  // same on every run). A player's screen does not wait: it shows a stand-in meanwhile.
  void SetSteady(bool steady) { waitForWorker_ = steady; }

  // Frees every cached texture (the next frame rasterises again).
  void DropTextures();

 private:
  // One picture at one size, in the form the target draws: an SDL texture on a GPU,
  // canvas texels on the CPU. Neither: the source gave nothing; the placeholder shows.
  struct CachedTexture {
    int width = 0;
    int height = 0;
    SDL_Texture* gpu = nullptr;
    std::shared_ptr<CanvasTexture> cpu;
    uint64_t lastUsed = 0;
    bool standIn = false;  // small, shown enlarged until the real size is made
    bool Made() const { return gpu || cpu; }
  };
  // What a batch draws with: stays valid while the cache grows (its entries move).
  struct TextureRef {
    SDL_Texture* gpu = nullptr;
    const CanvasTexture* cpu = nullptr;
    bool operator==(const TextureRef&) const = default;
  };
  static TextureRef RefTo(const CachedTexture& entry) { return {entry.gpu, entry.cpu.get()}; }
  TextureRef TextureFor(const std::shared_ptr<const TextureSource>& source, Vec2 rasterSize,
                        float cameraScale, BlendMode blend);
  void NeedSize(const TextureSource& source, Vec2 rasterSize, float cameraScale, int& needW,
                int& needH) const;
  static CachedTexture* Fitting(std::vector<CachedTexture>& sizes, int needW, int needH, bool near);
  static bool HasAsTight(std::vector<CachedTexture>& sizes, int w, int h);
  void Want(const std::shared_ptr<const TextureSource>& source, int w, int h);
  void WantExactWhenSteady(const std::shared_ptr<const TextureSource>& source, int w, int h);
  TextureRef Placeholder();
  // Notes that a picture of `source`'s lineage was made (or shown as its own).
  void NoteNewest(const TextureSource& source);
  // The newest picture made of `source`'s lineage, at the size nearest to the one asked.
  CachedTexture* NewestOfLineage(const TextureSource& source, int needW, int needH);
  CachedTexture Make(const Pixels& pixels, int width, int height, const std::string& key,
                     bool soft = false);
  void Release(CachedTexture& entry);
  void Evict();
  void DropSuperseded(const std::string& key, std::vector<CachedTexture>& sizes);
  void DrawGpu(TextureRef texture, BlendMode blend, uint32_t begin, uint32_t count);
  // The frame's batches, gathered in order, drawn band by band on the crew.
  void DrawCpuBands(bool black, const CanvasRect& clip);
  // The same, only inside regions_.
  void DrawCpuRegions(bool black, const CanvasRect& clip);
  // Each batch's shapes (FindShapes), on the crew when there are many.
  void FindBatchShapes();
  // This frame's band edges, from what the last frame's bands took.
  void PlaceBands(int bands, int height);
  // The last command that hides everything before it inside the canvas rectangle (an
  // opaque upright picture that covers it), or 0.
  size_t CoveredUpTo(const DrawList& list, float scale, int x0, int y0, int x1, int y1);

  SDL_Renderer* target_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  int maxTexture_ = 4096;
  float textureScale_ = 1.0f;  // the engine's Quality::textures
  uint64_t frame_ = 0;
  std::unique_ptr<CachedTexture> placeholder_;
  std::unordered_map<std::string, std::vector<CachedTexture>> cache_;
  DrawList list_;
  DrawList shown_;  // what the last Render(engine) drew
  struct Wanted {
    std::shared_ptr<const TextureSource> source;
    int w, h;
    bool words = false;  // a label's new words: ahead of the rest
  };
  std::vector<Wanted> wanted_;                        // textures Prepare is to make, oldest first
  std::unordered_set<std::string> asked_;             // "key@WxH" ever wanted
  std::unordered_map<uint64_t, std::string> newest_;  // lineage: key of its newest picture
  // The size each picture shown through an inexact texture has kept, since which frame.
  struct Steady {
    int w = 0, h = 0;
    uint64_t since = 0;
  };
  std::unordered_map<std::string, Steady> steady_;
  static constexpr uint64_t kSteadyFrames = 20;
  static constexpr int kStandInEdge = 128;
  static constexpr int kExactArea = 128 * 128;  // smaller pictures cost little filtered
  std::unique_ptr<RasterWorker> worker_;
  bool waitForWorker_ = false;
  DrawList hidden_;  // what every object would draw, shown or not
  static constexpr int kPrepareEvery = 10;
  int prepareCountdown_ = 0;
  int shownWidth_ = 0, shownHeight_ = 0;
  bool shownValid_ = false;
  std::vector<SDL_Vertex> vertices_;
  std::vector<uint32_t> indices_;  // of this frame's triangles, cut to the canvas
  struct Span {
    uint32_t begin = 0, count = 0;
  };
  std::vector<Span> spans_;  // each command's triangles in indices_
  struct CpuBatch {
    const CanvasTexture* texture;
    BlendMode blend;
    uint32_t begin, count;  // in indices_
  };
  std::vector<CpuBatch> cpuBatches_;
  std::vector<std::vector<CanvasShape>> batchShapes_;  // each batch's, found on the crew
  size_t shapesFound_ = 0;                             // in this frame's batches
  // Vertices or indices from which a frame's preparing is shared among the crew too.
  static constexpr size_t kShareFrom = 8000;
  std::unique_ptr<WorkCrew> crew_;
  std::vector<SoftwareCanvas> canvases_;  // one per thread, drawing a band at a time
  std::vector<int> bandEdges_;            // band i draws rows [edge i, edge i + 1)
  std::vector<double> bandCost_;          // seconds each band took in the last frame
  std::vector<double> bandRowCost_;
  static constexpr int kBandsPerThread = 4;
  static constexpr double kAloneBelow = 0.0015;  // seconds of drawing
  static constexpr size_t kFewMoreShapes = 32;
  size_t lastShapes_ = 0;        // in the last frame drawn on the CPU
  bool cpuCoveredFrom_ = false;  // the last frame found a command that covers the canvas
  std::vector<CanvasVertex> canvasVertices_;
  // What the CPU drew, piece by piece, in the last frame and in this one; where (and whether)
  // the last frame's picture is still in the target.
  FrameRecord record_, lastRecord_;
  bool redrawChanged_ = false;  // this Render may draw only what changed
  bool recordValid_ = false;
  SDL_Surface* recordedOn_ = nullptr;
  int recordedWidth_ = 0, recordedHeight_ = 0;
  std::vector<CanvasRect> regions_;  // drawn this frame; empty: everything
  bool drewNothing_ = false;         // this frame's pixels are the last one's
  RenderStats stats_;
};

}  // namespace fl
