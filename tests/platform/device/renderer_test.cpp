// The renderer drawing on the CPU, as offscreen pictures do: blending, letterboxing, batching, the
// texture cache (sizes, buckets, caps, release) and the placeholder for failed sources.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Camera.h"
#include "platform/device/Renderer.h"
#include "platform/device/Screenshot.h"
#include "platform/render/DrawList.h"
#include "platform/render/Text.h"
#include "tests/support/RenderWorld.h"

namespace {

using fl::BlendMode;
using fl::Color;
using fl::DrawList;
using fl::Vec2;

// A plain-colour picture that records the sizes it was asked for.
class CountingSource : public fl::TextureSource {
 public:
  // The defaults describe a picture that can be made at any size and succeeds; `fixed` stands for
  // a bitmap with only its native resolution, and `fails` makes each Rasterize call come back
  // empty.
  explicit CountingSource(std::string key, Vec2 native = {100, 100}, bool fixed = false,
                          bool fails = false)
      : key_(std::move(key)), native_(native), fixed_(fixed), fails_(fails) {}
  const std::string& Key() const override { return key_; }
  Vec2 NativeSize() const override { return native_; }
  bool FixedResolution() const override { return fixed_; }
  // The request is logged before the failure check, so a failing source's attempts are counted as
  // well. On success all bytes are 255, which is opaque white, so a quad drawn with this texture
  // shows exactly its tint.
  fl::Pixels Rasterize(int w, int h) const override {
    asked.push_back({w, h});
    if (fails_) return {};
    fl::Pixels s(w, h);
    std::fill(s.rgba.begin(), s.rgba.end(), 255);
    return s;
  }
  // Mutable because Rasterize is const. Tests read it to see how often and at what size the
  // renderer wanted pixels, and clear it between steps when one source serves several of them.
  mutable std::vector<std::pair<int, int>> asked;

 private:
  std::string key_;
  Vec2 native_;
  bool fixed_;
  bool fails_;
};

// Draws lists straight through a screenshot's renderer.
class Rendering : public ::testing::Test {
 protected:
  // The camera takes the shot's own size, so world (0, 0) lands in the middle of the picture.
  // Textures stay in the shot's renderer from one call to the next, which the cache tests depend
  // on.
  void Draw(fl::Screenshot& shot, const DrawList& list) {
    fl::Camera camera;
    camera.SetScreenSize(shot.Width(), shot.Height());
    shot.GetRenderer().Render(list, camera);
  }
  // Looks up the pixel under a world position, using the same camera set-up as Draw, so the two
  // must change together. On a 270x480 shot the scale is 0.25, so world (-300, 0) becomes pixel
  // (60, 240).
  static fl::Rgba At(fl::Screenshot& shot, Vec2 world) {
    fl::Camera camera;
    camera.SetScreenSize(shot.Width(), shot.Height());
    Vec2 p = camera.WorldToScreen(world);
    return shot.At(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  // The corners are half the size either way from the centre: size 300 at x = -200 covers -350 to
  // -50. A null texture gives a flat-coloured quad.
  static void Square(DrawList& list, Vec2 centre, float size, Color color,
                     BlendMode blend = BlendMode::Alpha,
                     const std::shared_ptr<const fl::TextureSource>& texture = nullptr) {
    fl::Affine at = fl::Affine::Trs(centre, 0, {1, 1});
    list.AddQuad(texture, at, {-size / 2, -size / 2}, {size / 2, size / 2}, color, blend);
  }
};

// The shot is a quarter of the 1080x1920 canvas. Sample points are kept well away from quad edges,
// so rounding to pixels cannot move a sample into the wrong region.
TEST_F(Rendering, AdditiveQuadsAddUpAndAlphaQuadsCover) {
  fl::Screenshot shot(270, 480);
  DrawList list;
  // Additive: two overlapping dim red quads are twice as bright where they overlap.
  Square(list, {-200, 0}, 300, Color{0.4f, 0, 0, 1}, BlendMode::Additive);
  // The two quads cover x from -350 to -50 and from -250 to 50, so they overlap between -250 and
  // -50. The sample at -300 sees only the first, the one at -150 sees both.
  Square(list, {-100, 0}, 300, Color{0.4f, 0, 0, 1}, BlendMode::Additive);
  // Alpha: a half-transparent quad over another one mixes, it does not add.
  Square(list, {200, 400}, 300, Color{0.4f, 0, 0, 1});
  // Where the quads overlap, at x = 250, half of 102 plus half of 102 is 102 again; adding would
  // give more. At x = 420 only this quad lies over black, which leaves 0.5 * 102 = 51.
  Square(list, {300, 400}, 300, Color{0.4f, 0, 0, 0.5f});
  Draw(shot, list);
  int one = At(shot, {-300, 0}).r, both = At(shot, {-150, 0}).r;
  EXPECT_NEAR(one, 102, 3);
  EXPECT_NEAR(both, 204, 4);
  EXPECT_NEAR(At(shot, {250, 400}).r, 102, 3);
  EXPECT_NEAR(At(shot, {420, 400}).r, 51, 3);
  // Additive textured quads add too.
  auto glow = std::make_shared<CountingSource>("glow");
  // The glow texture is plain white, so the expected values come from the tint alone: 0.3 * 255 is
  // about 77 for one quad and 153 for two. Only the first quad reaches x = -120, while both cover
  // x = 20.
  DrawList textured;
  Square(textured, {0, 0}, 300, Color{0, 0.3f, 0, 1}, BlendMode::Additive, glow);
  Square(textured, {50, 0}, 300, Color{0, 0.3f, 0, 1}, BlendMode::Additive, glow);
  Draw(shot, textured);
  EXPECT_NEAR(At(shot, {-120, 0}).g, 77, 3);
  EXPECT_NEAR(At(shot, {20, 0}).g, 153, 4);
}

// The scale is the smaller of width / 1080 and height / 1920. For 800x400 that is 400 / 1920,
// giving a canvas 225 pixels wide that starts at (800 - 225) / 2 = 287.5, listed as 288. For
// 540x1200 it is 0.5, giving 960 rows with 120 left over at each end.
TEST_F(Rendering, LetterboxKeepsTheCanvasCentredBetweenBlackBars) {
  struct Case {
    int w, h;
    struct {
      int x, y, w, h;
    } canvas;  // where the canvas must land, in pixels
  };
  const Case cases[] = {
      {800, 400, {288, 0, 225, 400}},   // landscape: bars left and right
      {540, 1200, {0, 120, 540, 960}},  // tall: bars above and below
      {270, 480, {0, 0, 270, 480}},     // exact fit
  };
  for (const Case& c : cases) {
    fl::Screenshot shot(c.w, c.h);
    DrawList list;
    // Even at the smallest scale here the square is about 833 pixels wide, more than the 800 of
    // the shot. Bars can therefore be black only if drawing is held to the canvas.
    Square(list, {0, 0}, 4000, Color::White());  // far larger than the canvas
    Draw(shot, list);
    const auto& r = c.canvas;
    auto white = [&](int x, int y) { return shot.At(x, y) == fl::Rgba{255, 255, 255, 255}; };
    auto black = [&](int x, int y) { return shot.At(x, y) == fl::Rgba{0, 0, 0, 255}; };
    // Probes stay a pixel or two off the canvas edge on both sides, because that edge can fall
    // between pixels, as 287.5 does in the landscape case.
    EXPECT_TRUE(white(r.x + 1, r.y + 1)) << c.w << "x" << c.h;
    EXPECT_TRUE(white(r.x + r.w - 2, r.y + r.h - 2)) << c.w << "x" << c.h;
    EXPECT_TRUE(white(c.w / 2, c.h / 2));
    // The exact fit has neither offset, so it skips both bar checks and only tests the canvas
    // itself.
    if (r.x > 0) {
      EXPECT_TRUE(black(r.x - 2, c.h / 2)) << "left bar " << c.w;
      EXPECT_TRUE(black(r.x + r.w + 1, c.h / 2)) << "right bar " << c.w;
      EXPECT_TRUE(black(0, 0));
      EXPECT_TRUE(black(c.w - 1, c.h - 1));
    }
    if (r.y > 0) {
      EXPECT_TRUE(black(c.w / 2, r.y - 2)) << "top bar " << c.h;
      EXPECT_TRUE(black(c.w / 2, r.y + r.h + 1)) << "bottom bar " << c.h;
    }
  }
}

// Only quads next to each other in the list may be joined. Painting order decides what ends up on
// top, so the alternating case must stay at three calls rather than gather both uses of `a` into
// one.
TEST_F(Rendering, NeighboursWithTheSameTextureAndBlendShareADrawCall) {
  fl::Screenshot shot(270, 480);
  auto a = std::make_shared<CountingSource>("a");
  auto b = std::make_shared<CountingSource>("b");
  struct Case {
    const char* label;
    std::vector<std::pair<std::shared_ptr<const fl::TextureSource>, BlendMode>> quads;
    int calls;
  };
  const Case cases[] = {
      {"one texture", {{a, BlendMode::Alpha}, {a, BlendMode::Alpha}, {a, BlendMode::Alpha}}, 1},
      {"alternating", {{a, BlendMode::Alpha}, {b, BlendMode::Alpha}, {a, BlendMode::Alpha}}, 3},
      {"blend splits", {{a, BlendMode::Alpha}, {a, BlendMode::Additive}, {a, BlendMode::Alpha}}, 3},
      {"flat colour", {{nullptr, BlendMode::Alpha}, {nullptr, BlendMode::Alpha}}, 1},
  };
  for (const Case& c : cases) {
    DrawList list;
    float x = -300;
    // Slightly different sizes make separate commands but are served by one texture.
    float size = 100;
    for (auto& [texture, blend] : c.quads) {
      Square(list, {x, 0}, size, Color::White(), blend, texture);
      // Positions step by 200 while sizes are at most 100, so the quads never overlap. The
      // expected counts thus hold even where reordering would not change the picture.
      x += 200;
      size -= 1;
    }
    Draw(shot, list);
    // One shot serves all the cases, so this check also needs the count to start again with each
    // Render.
    EXPECT_EQ(shot.GetRenderer().Stats().drawCalls, c.calls) << c.label;
  }
}

// Covers three rules of the cache: a picture's first texture in a renderer has its exact screen
// size, a slightly smaller showing reuses it, and a larger one is made with some room to spare.
TEST_F(Rendering, TexturesAreMadeAtTheirScreenSizeThenInBuckets) {
  auto source = std::make_shared<CountingSource>("sized");
  auto draw = [&](fl::Screenshot& shot, float size) {
    DrawList list;
    Square(list, {}, size, Color::White(), BlendMode::Alpha, source);
    Draw(shot, list);
  };
  // Each shot has its own renderer and its own textures, so the shared source is asked once by
  // each of them.
  fl::Screenshot half(540, 960), full(1080, 1920);
  draw(half, 200);  // 100 pixels on a half-size screen
  draw(full, 200);  // 200 pixels on a full-size one
  ASSERT_EQ(source->asked.size(), 2u);
  EXPECT_EQ(source->asked[0], std::make_pair(100, 100));
  EXPECT_EQ(source->asked[1], std::make_pair(200, 200));

  // Small changes of size are served by the texture already made; the bucket is never
  // more than a sixteenth bigger than the screen size.
  source->asked.clear();
  // Eleven draws from 200 down to 190 pixels all fit within the 200-pixel texture, so none of them
  // may reach the source.
  for (float s = 200; s >= 190; s -= 1) draw(full, s);
  EXPECT_TRUE(source->asked.empty());
  // 541 is too big for the 200-pixel texture, and as this renderer already knows the picture, the
  // new one is rounded up. The accepted range is 542 to 574, since 541 / 16 is 33 in whole
  // numbers.
  draw(full, 541);
  ASSERT_EQ(source->asked.size(), 1u);
  EXPECT_GT(source->asked[0].first, 541);
  EXPECT_LE(source->asked[0].first, 541 + 541 / 16);
  EXPECT_EQ(full.GetRenderer().Stats().rasterized, 1);

  // The first texture of a picture is exact: shown at its size, it is copied texel for
  // texel.
  fl::Screenshot fresh(1080, 1920);
  source->asked.clear();
  draw(fresh, 541);
  ASSERT_EQ(source->asked.size(), 1u);
  EXPECT_EQ(source->asked[0], std::make_pair(541, 541));
}

// How much the process's peak resident memory grows while `work` runs, in MB. The kernel's
// high-water mark is reset first where it can be, so an earlier peak cannot hide this one;
// elsewhere the growth of the peak since the start is all there is to compare.
template <class Work>
double PeakGrowthMb(Work work) {
  auto field = [](const char* name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(name, 0) == 0) return std::stol(line.substr(std::strlen(name))) / 1024.0;
    return -1.0;
  };
  auto peak = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
  };
  bool reset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush);
  double before = reset ? field("VmRSS:") : peak();
  work();
  double after = reset ? field("VmHWM:") : peak();
  return after - before;
}

// A picture far larger than the screen crossing its edge: no drawing path may make a copy of
// it at the size it is shown (50000 pixels square would be 10 GB), on the CPU canvas or
// through the triangle batches a GPU gets (SDL's software renderer copies a stretched
// picture that crosses the target's edge into a scratch picture as large as itself).
TEST_F(Rendering, HugeAndFixedSizesAreCapped) {
  struct Case {
    const char* label;
    Vec2 native;
    bool fixed;
    float shown;
    Vec2 centre;
    int maxSide;
  };
  const Case cases[] = {
      {"huge vector picture", {100, 100}, false, 50000, {0, 0}, 4096},
      {"huge picture off centre", {100, 100}, false, 50000, {20000, -24000}, 4096},
      {"bitmap shown larger than it is", {64, 64}, true, 1000, {0, 0}, 64},
  };
  // Making the largest texture (4096 pixels square) takes 64 MB a copy, a few times that under
  // the sanitizers, whose shadow memory grows with it; drawing takes nothing that grows with
  // the size a picture is shown at. A scratch copy of what is shown would be 10 GB.
  constexpr double kMakingMb = 1024, kDrawingMb = 64;
  for (fl::ScreenshotPath path : {fl::ScreenshotPath::Canvas, fl::ScreenshotPath::Geometry})
    for (const Case& c : cases) {
      const std::string label =
          std::string(c.label) +
          (path == fl::ScreenshotPath::Canvas ? " on the canvas" : " via SDL");
      fl::Screenshot shot(1080, 1920, path);
      ASSERT_TRUE(shot.Ok()) << shot.Error();
      auto source = std::make_shared<CountingSource>(c.label, c.native, c.fixed);
      DrawList list;
      Square(list, c.centre, c.shown, Color::White(), BlendMode::Alpha, source);
      double first = PeakGrowthMb([&] {
        Draw(shot, list);
        (void)shot.At(0, 0);
      });
      // Drawn again from the texture made the first time: the drawing alone.
      double again = PeakGrowthMb([&] {
        Draw(shot, list);
        (void)shot.At(0, 0);
      });
      std::printf("%s: %.1f MB the first time, %.1f MB again\n", label.c_str(), first, again);
      EXPECT_LT(first, kMakingMb) << label;
      EXPECT_LT(again, kDrawingMb) << label;
      ASSERT_EQ(source->asked.size(), 1u) << label;
      EXPECT_EQ(source->asked[0].first, c.maxSide) << label;
      EXPECT_EQ(source->asked[0].second, c.maxSide) << label;
      // The square covers the canvas wherever it reaches.
      EXPECT_EQ(At(shot, {-260, 470}), (fl::Rgba{255, 255, 255, 255})) << label;
      EXPECT_EQ(At(shot, {260, -470}), (fl::Rgba{255, 255, 255, 255})) << label;
    }
}

// A picture whose texels follow a function of the texture coordinates (0..1, v down).
class FunctionSource : public fl::TextureSource {
 public:
  FunctionSource(std::string key, std::function<fl::Rgba(float u, float v)> texel)
      : key_(std::move(key)), texel_(std::move(texel)) {}
  const std::string& Key() const override { return key_; }
  fl::Vec2 NativeSize() const override { return {256, 256}; }
  fl::Pixels Rasterize(int w, int h) const override {
    fl::Pixels s(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s.Set(x, y, texel_((x + 0.5f) / w, (y + 0.5f) / h));
    return s;
  }

 private:
  std::string key_;
  std::function<fl::Rgba(float, float)> texel_;
};

// Pictures that reach far beyond the canvas are cut to it before drawing: what shows must be
// the picture where it was, on either path, turned or not, and a big soft light keeps its
// own round shape rather than one fitted to the part left after the cut.
TEST_F(Rendering, PicturesCutAtTheCanvasEdgeShowWhatTheyShowedThere) {
  auto ramp = std::make_shared<FunctionSource>("ramp", [](float u, float) {
    auto r = static_cast<uint8_t>(std::lround(u * 255));
    return fl::Rgba{r, 0, 0, 255};
  });
  // Brightest in the middle, nothing beyond the inscribed circle.
  auto glow = [](float u, float v) {
    float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
    auto a = static_cast<uint8_t>(std::lround(std::clamp(1 - d, 0.0f, 1.0f) * 255));
    return fl::Rgba{255, 255, 255, a};
  };
  auto light = std::make_shared<FunctionSource>("light", glow);
  struct Case {
    const char* label;
    std::shared_ptr<FunctionSource> source;
    Vec2 centre;
    float degrees;
    Vec2 size;
    BlendMode blend;
    // The colour expected at a canvas point, from where it lies on the picture (0..1 across
    // the picture's own width and height, y down).
    std::function<int(float across, float down)> red;
  };
  auto rampRed = [](float across, float) { return static_cast<int>(std::lround(across * 255)); };
  auto lightRed = [&](float across, float down) { return static_cast<int>(glow(across, down).a); };
  const Case cases[] = {
      {"upright ramp", ramp, {1500, 0}, 0, {4000, 600}, BlendMode::Alpha, rampRed},
      {"turned ramp", ramp, {0, -1800}, 90, {5000, 600}, BlendMode::Alpha, rampRed},
      {"light past the edge", light, {900, 300}, 0, {2400, 2400}, BlendMode::Additive, lightRed},
      {"round picture past the edge",
       light,
       {700, -200},
       0,
       {1800, 1800},
       BlendMode::Alpha,
       lightRed},
  };
  for (fl::ScreenshotPath path : {fl::ScreenshotPath::Canvas, fl::ScreenshotPath::Geometry})
    for (const Case& c : cases) {
      const std::string label =
          std::string(c.label) +
          (path == fl::ScreenshotPath::Canvas ? " on the canvas" : " via SDL");
      fl::Screenshot shot(540, 960, path);
      ASSERT_TRUE(shot.Ok()) << shot.Error();
      DrawList list;
      fl::Affine at = fl::Affine::Trs(c.centre, c.degrees, {1, 1});
      list.AddQuad(c.source, at, c.size * -0.5f, c.size * 0.5f, Color::White(), c.blend);
      Draw(shot, list);
      const float turn = c.degrees * 3.14159265f / 180;
      for (Vec2 p : {Vec2{-400, 0}, Vec2{0, 0}, Vec2{400, 100}, Vec2{-100, -250}, Vec2{300, 250},
                     Vec2{520, 280}, Vec2{0, -900}}) {
        // Back into the picture: undo the turn about its centre (y up), then its size.
        Vec2 d = p - c.centre;
        float x = d.x * std::cos(turn) + d.y * std::sin(turn);
        float y = -d.x * std::sin(turn) + d.y * std::cos(turn);
        float across = x / c.size.x + 0.5f, down = 0.5f - y / c.size.y;
        if (across < 0.02f || across > 0.98f || down < 0.02f || down > 0.98f) continue;
        EXPECT_NEAR(At(shot, p).r, c.red(across, down), 6) << label << " at " << p.x << "," << p.y;
      }
    }
}

// A failure has to be remembered like a success, otherwise a broken picture would be rasterized
// again in each frame it is shown. Three frames must leave a single request in the log.
TEST_F(Rendering, FailedSourcesShowThePlaceholderOnce) {
  fl::Screenshot shot(540, 960);
  auto broken = std::make_shared<CountingSource>("broken", Vec2{100, 100}, false, true);
  for (int frame = 0; frame < 3; ++frame) {
    DrawList list;
    Square(list, {}, 600, Color::White(), BlendMode::Alpha, broken);
    Draw(shot, list);
  }
  EXPECT_EQ(broken->asked.size(), 1u);  // not asked again every frame
  // The loops probe 15 by 15 points, 225 in all, inside the 600-unit square. Both placeholder
  // colours must match exactly and turn up more than 20 times, so one flat colour would not pass.
  int magenta = 0, dark = 0;
  for (int y = -280; y <= 280; y += 40)
    for (int x = -280; x <= 280; x += 40) {
      fl::Rgba c = At(shot, {static_cast<float>(x), static_cast<float>(y)});
      magenta += c == fl::Rgba{255, 0, 255, 255};
      dark += c == fl::Rgba{40, 40, 40, 255};
    }
  EXPECT_GT(magenta, 20);
  EXPECT_GT(dark, 20);
}

// The tiny shot keeps several hundred renders cheap. At its scale of 0.05 the 500-unit square is
// only 25 pixels wide.
TEST_F(Rendering, TexturesNotDrawnForAWhileAreReleased) {
  fl::Screenshot shot(54, 96);
  auto source = std::make_shared<CountingSource>("once");
  DrawList list;
  Square(list, {}, 500, Color::White(), BlendMode::Alpha, source);
  Draw(shot, list);
  EXPECT_EQ(shot.GetRenderer().Stats().textures, 1);
  DrawList empty;
  // Renders without the picture are what let its texture go. If the renderer kept unused textures
  // for more than 400 frames, this loop would have to grow with it.
  for (int i = 0; i < 400; ++i) Draw(shot, empty);
  EXPECT_EQ(shot.GetRenderer().Stats().textures, 0);
  Draw(shot, list);  // and made again when it is back
  EXPECT_EQ(source->asked.size(), 2u);
}

// One-texel black and white columns.
class StripeSource : public fl::TextureSource {
 public:
  const std::string& Key() const override { return key_; }
  fl::Vec2 NativeSize() const override { return {100, 100}; }
  // Stripes are one texel wide whatever size is asked for. Shown at its made size the picture has
  // only black and white, so any grey on screen comes from mixing texels.
  fl::Pixels Rasterize(int w, int h) const override {
    fl::Pixels s(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t v = x % 2 ? 255 : 0;
        s.Set(x, y, {v, v, v, 255});
      }
    return s;
  }

 private:
  std::string key_ = "stripes";
};

// The second draw has to fit 100 texels into 92 pixels, so sample points drift across the stripes.
TEST_F(Rendering, ATextureShownSmallerThanMadeIsFiltered) {
  fl::Screenshot shot(1080, 1920);
  auto stripes = std::make_shared<StripeSource>();
  DrawList first, smaller;
  Square(first, {}, 100, Color::White(), BlendMode::Alpha, stripes);
  Square(smaller, {}, 92, Color::White(), BlendMode::Alpha, stripes);
  Draw(shot, first);
  Draw(shot, smaller);  // the 100-pixel texture serves, a little scaled down
  // Guards the rest of the test: had a new 92-pixel texture been made, its stripes would match the
  // pixels one to one and the grey count would say nothing about filtering.
  EXPECT_EQ(shot.GetRenderer().Stats().rasterized, 0);
  // Filtering mixes neighbouring columns into greys; unfiltered sampling would only ever
  // pick black or white and drop columns.
  int grey = 0;
  // The square covers x from 494 to 586, so these 80 pixels of the middle row lie wholly inside
  // it.
  for (int x = 540 - 40; x < 540 + 40; ++x) {
    int v = shot.At(x, 960).r;
    grey += v > 40 && v < 215;
  }
  EXPECT_GT(grey, 20);
}

// Turned and mirrored quads cannot be copied row by row like upright ones, so filtering is checked
// for them separately.
TEST_F(Rendering, TurnedPicturesAreFilteredToo) {
  fl::Screenshot shot(1080, 1920);
  auto stripes = std::make_shared<StripeSource>();
  struct Case {
    float degrees;
    float scaleX;  // -1: mirrored
  };
  for (Case c : {Case{30, 1}, Case{-50, 1}, Case{30, -1}}) {
    DrawList list;
    list.AddQuad(stripes, fl::Affine::Trs({}, c.degrees, {c.scaleX, 1}), {-200, -200}, {200, 200},
                 Color::White());
    Draw(shot, list);
    int grey = 0, sampled = 0;
    // The sampled block reaches at most 85 pixels from the centre and the quad at least 200, so
    // each sample falls on the picture at any angle. That gives 40 by 40 samples, of which more
    // than 400 must be grey.
    for (int y = 960 - 60; y < 960 + 60; y += 3)
      for (int x = 540 - 60; x < 540 + 60; x += 3) {
        int v = shot.At(x, y).r;
        grey += v > 40 && v < 215;
        ++sampled;
      }
    EXPECT_GT(grey, sampled / 4) << c.degrees << " degrees, scale " << c.scaleX;
  }
}

// The white square comes last on purpose: a tint left behind by the red, green or blue draw would
// colour it. As the texture is white too, the results can be compared exactly.
TEST_F(Rendering, TintsDoNotCarryOverBetweenDrawsOfOnePicture) {
  fl::Screenshot shot(540, 960);
  auto white = std::make_shared<CountingSource>("white");
  DrawList list;
  // Straight, turned and fanned draws of one texture in different colours, in one call.
  Square(list, {-300, 400}, 200, Color{1, 0, 0, 1}, BlendMode::Alpha, white);
  list.AddQuad(white, fl::Affine::Trs({300, 400}, 30, {1, 1}), {-100, -100}, {100, 100},
               Color{0, 1, 0, 1});
  fl::Vertex fan[3] = {{{-400, -500}, Color{0, 0, 1, 1}, {0, 0}},
                       {{-100, -500}, Color{0, 0, 1, 1}, {1, 0}},
                       {{-400, -200}, Color{0, 0, 1, 1}, {0, 1}}};
  const uint32_t tri[3] = {0, 1, 2};
  // The fan is a single right triangle with legs of 300 units, matching the size passed here. The
  // probe at (-350, -450) is 50 units in from both legs, well short of the slanted side.
  list.AddTriangles(white, {300, 300}, BlendMode::Alpha, fan, 3, tri, 3);
  Square(list, {300, -400}, 200, Color::White(), BlendMode::Alpha, white);
  Draw(shot, list);
  EXPECT_EQ(At(shot, {-300, 400}), (fl::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(shot, {300, 400}), (fl::Rgba{0, 255, 0, 255}));
  EXPECT_EQ(At(shot, {-350, -450}), (fl::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(At(shot, {300, -400}), (fl::Rgba{255, 255, 255, 255}));
}

class RendererWorld : public fltest::RenderWorld {};

// Two separate switches are tested, the object's active flag and the component's enabled flag;
// either one must keep an image out of the list.
TEST_F(RendererWorld, CollectsActiveEnabledComponentsInTreeOrder) {
  fl::Object* a = engine->CreateObject("A");
  AddImage("A1", {}, {10, 10}, Color::White(), "", a);
  fl::Image* a2 = AddImage("A2", {}, {10, 10}, Color{1, 0, 0, 1}, "", a);
  AddImage("B", {}, {10, 10}, Color{0, 1, 0, 1});
  fl::Image* hidden = AddImage("Hidden", {}, {10, 10}, Color{0, 0, 1, 1});
  hidden->Owner().SetActive(false);
  a2->SetEnabled(false);
  DrawList list;
  // Collect only fills the list and draws nothing, so the result can be read from the vertices.
  // Each image gives four of them: 0 to 3 belong to A1, and index 4 is the first of B.
  fl::Renderer::Collect(*engine, list);
  // A1 (white) then B (green); A2 is disabled and Hidden inactive.
  ASSERT_EQ(list.Vertices().size(), 8u);
  EXPECT_EQ(list.Vertices()[0].color, Color::White());
  EXPECT_EQ(list.Vertices()[4].color, (Color{0, 1, 0, 1}));
}

// A device of lower quality: pictures are made at that share of their size, but not those
// that keep their resolution (text) and not a backdrop (copied as it is on the CPU, where
// an enlarged one costs far more).
TEST_F(RendererWorld, LowerQualityMakesSmallerPicturesButNotTextOrBackdrops) {
  class Lettering : public CountingSource {
   public:
    using CountingSource::CountingSource;
    bool KeepsResolution() const override { return true; }
  };
  auto sprite = std::make_shared<CountingSource>("sprite");
  auto lettering = std::make_shared<Lettering>("lettering");
  auto backdrop = std::make_shared<CountingSource>("backdrop", Vec2{1080, 1920});
  DrawList list;
  list.AddQuad(backdrop, fl::Affine{}, {-540, -960}, {540, 960}, Color::White());
  list.AddQuad(sprite, fl::Affine{}, {-100, -100}, {100, 100}, Color::White());
  list.AddQuad(lettering, fl::Affine{}, {-100, -100}, {100, 100}, Color::White());
  engine->SetQuality({1.0f, 1.0f, 0.5f});
  fl::Screenshot shot(540, 960);
  shot.Render(*engine);  // the renderer takes the engine's quality
  fl::Camera camera;
  camera.SetScreenSize(shot.Width(), shot.Height());
  shot.GetRenderer().Render(list, camera);
  ASSERT_EQ(sprite->asked.size(), 1u);
  EXPECT_EQ(sprite->asked[0], std::make_pair(50, 50));  // 100 pixels on screen
  ASSERT_EQ(lettering->asked.size(), 1u);
  EXPECT_EQ(lettering->asked[0], std::make_pair(100, 100));
  ASSERT_EQ(backdrop->asked.size(), 1u);
  EXPECT_EQ(backdrop->asked[0], std::make_pair(540, 960));
}

// Four coloured quadrants: red top-left, green top-right, blue bottom-left, white
// bottom-right (as the picture is seen).
std::string Quadrants(int w, int h) {
  // The halves use whole-number division, so width and height should be even for the four
  // rectangles to fill the picture. SVG counts y downwards, which puts the rectangles without a y
  // at the top.
  std::string hw = std::to_string(w / 2), hh = std::to_string(h / 2);
  return fltest::Svg(w, h,
                     "<rect width=\"" + hw + "\" height=\"" + hh +
                         "\" fill=\"#ff0000\"/>"
                         "<rect x=\"" +
                         hw + "\" width=\"" + hw + "\" height=\"" + hh +
                         "\" fill=\"#00ff00\"/>"
                         "<rect y=\"" +
                         hh + "\" width=\"" + hw + "\" height=\"" + hh +
                         "\" fill=\"#0000ff\"/>"
                         "<rect x=\"" +
                         hw + "\" y=\"" + hh + "\" width=\"" + hw + "\" height=\"" + hh +
                         "\" fill=\"#ffffff\"/>");
}

// Probes are given as fractions of the picture, so the same eight points and colours serve all
// placements, mirrored and turned ones included.
TEST_F(RendererWorld, LargePicturesKeepTheirTexelsWhateverTheirPlacement) {
  // Full-screen, mirrored and turned pictures at full resolution: the sizes at which a
  // software triangle filler's fixed point runs out, and placements a rectangle copy
  // cannot show.
  WriteSvg("test/quadrants", Quadrants(1080, 1920));
  WriteSvg("test/square", Quadrants(1000, 1000));
  struct Case {
    const char* label;
    const char* sprite;
    fl::Vec2 size;
    float rotation;
    float scaleX;
    fl::FillMethod fill;
    float amount;
  };
  const Case cases[] = {
      {"full screen", "test/quadrants", {1080, 1920}, 0, 1, fl::FillMethod::Horizontal, 1},
      {"full screen, radial fill",
       "test/quadrants",
       {1080, 1920},
       0,
       1,
       fl::FillMethod::Radial360,
       0.999f},
      {"mirrored", "test/quadrants", {1080, 1920}, 0, -1, fl::FillMethod::Horizontal, 1},
      {"rotated", "test/square", {1000, 1000}, 10, 1, fl::FillMethod::Horizontal, 1},
      {"a quarter turn", "test/square", {1000, 1000}, 90, 1, fl::FillMethod::Horizontal, 1},
      {"three quarter turns", "test/square", {1000, 1000}, 270, 1, fl::FillMethod::Horizontal, 1},
      {"half a turn, mirrored",
       "test/square",
       {1000, 1000},
       180,
       -1,
       fl::FillMethod::Horizontal,
       1},
      {"rotated radial fill",
       "test/square",
       {1000, 1000},
       30,
       1,
       fl::FillMethod::Radial360,
       0.999f},
  };
  for (const Case& c : cases) {
    fl::Image* image = AddImage("Picture", {}, c.size, Color::White(), c.sprite);
    image->Owner().transform.rotation = c.rotation;
    image->Owner().transform.localScale = {c.scaleX, 1, 1};
    image->type = fl::ImageType::Filled;
    image->fillMethod = c.fill;
    // A radial amount of 0.999 leaves out 0.36 degrees of the circle, so the picture looks whole
    // while the fill is still not complete.
    image->SetFillAmount(c.amount);
    auto shot = Shoot(1080, 1920);
    // Sample each quadrant near its middle, in the picture's own (rotated) frame.
    fl::Affine frame = image->Owner().transform.WorldMatrix();
    struct Probe {
      fl::Vec2 at;  // fraction of the picture, x right, y up
      int r, g, b;
    };
    for (Probe p : {Probe{{0.25f, 0.75f}, 255, 0, 0}, Probe{{0.75f, 0.75f}, 0, 255, 0},
                    Probe{{0.25f, 0.25f}, 0, 0, 255}, Probe{{0.75f, 0.25f}, 255, 255, 255},
                    Probe{{0.2f, 0.8f}, 255, 0, 0}, Probe{{0.8f, 0.2f}, 255, 255, 255},
                    Probe{{0.45f, 0.2f}, 0, 0, 255}, Probe{{0.55f, 0.8f}, 0, 255, 0}}) {
      // Moves the origin to the picture's middle: (0.25, 0.75) of a 1080x1920 picture becomes
      // (-270, 480). For the square, the farthest probe is about 424 units from the centre, so no
      // turn can push it off the 1080-wide screen.
      fl::Vec2 local{(p.at.x - 0.5f) * c.size.x, (p.at.y - 0.5f) * c.size.y};
      fl::Rgba got = AtWorld(*shot, frame.Apply(local));
      EXPECT_TRUE(Near(got, p.r, p.g, p.b, 24))
          << c.label << " at (" << p.at.x << ", " << p.at.y << "): " << got;
    }
    // Without this, pictures of earlier cases would stay in the tree and be drawn along with the
    // next one.
    engine->Destroy(&image->Owner());
    Frames(1);
  }
}

}  // namespace

namespace {

class Preparing : public fltest::RenderWorld {
 protected:
  // Prepares for a while: enough calls for the one-a-call pictures, time for the worker.
  void PrepareAll(fl::Screenshot& shot) {
    // Eighty rounds with a 5 ms pause give the worker at least 400 ms. Nothing here checks whether
    // work is left, so a test with more than 80 text pictures would need more rounds.
    for (int i = 0; i < 80; ++i) {
      shot.Prepare(*engine);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST_F(Preparing, HiddenPicturesAreReadyBeforeTheyShow) {
  WriteSvg("test/panel",
           fltest::Svg(400, 300, "<rect width=\"400\" height=\"300\" fill=\"#3050ff\"/>"));
  fl::Image* panel = AddImage("Panel", {}, {800, 600}, Color::White(), "test/panel");
  std::vector<fl::Text*> labels;
  for (int i = 0; i < 3; ++i) {
    fl::Object* o = engine->CreateObject("Label" + std::to_string(i), &panel->Owner());
    o->transform.size = {600, 100};
    o->transform.anchoredPosition = {0, 100.0f * i};
    labels.push_back(o->AddComponent<fl::Text>());
    labels.back()->SetText("Well done " + std::to_string(i));
  }
  // Hiding the panel hides its labels too, and it happens before the first render, so none of
  // these pictures can have been made by drawing them.
  panel->Owner().SetActive(false);
  fl::Screenshot shot(540, 960);
  shot.Render(*engine);
  // Pictures that only the main thread can make (text) come one per call.
  EXPECT_LE(shot.Prepare(*engine), 1);
  PrepareAll(shot);
  panel->Owner().SetActive(true);
  // All the work has to be done by now. The count checked next covers this render alone and must
  // be zero for the panel and its three labels together.
  shot.Render(*engine);
  EXPECT_EQ(shot.GetRenderer().Stats().rasterized, 0) << "the panel's arrival made pictures";
  EXPECT_TRUE(Near(AtWorld(shot, {-300, -250}), 0x30, 0x50, 0xff));
}

// The rupees counted up on the well-done panel, and the coins beside them: new words every
// frame. The frames themselves make none of their pictures (the newest made shows meanwhile),
// Prepare makes only the newest words, one a call, and once the counts stop the labels show
// their last words exactly.
TEST_F(Preparing, CountsRunningUpShowTheirNewestPicturesAndEndOnTheirLastWords) {
  WriteSvg("test/panel",
           fltest::Svg(400, 300, "<rect width=\"400\" height=\"300\" fill=\"#3050ff\"/>"));
  fl::Image* panel = AddImage("Panel", {}, {800, 600}, Color::White(), "test/panel");
  std::vector<fl::Text*> counts;
  for (int i = 0; i < 2; ++i) {
    fl::Object* o = engine->CreateObject("Count" + std::to_string(i), &panel->Owner());
    o->transform.size = {600, 100};
    o->transform.anchoredPosition = {0, 100.0f * i};
    counts.push_back(o->AddComponent<fl::Text>());
  }
  counts[0]->SetText("₹ 0");
  counts[1]->SetText("0 coins");
  // And meanwhile the panel's title popping in (new sizes wanted now and then) and a page of
  // hidden labels waiting to be made ahead of need.
  fl::Object* title = engine->CreateObject("Title", &panel->Owner());
  title->transform.size = {600, 100};
  title->transform.anchoredPosition = {0, -200};
  title->AddComponent<fl::Text>()->SetText("Well Done!");
  fl::Object* page = engine->CreateObject("Page");
  for (int i = 0; i < 40; ++i) {
    fl::Object* o = engine->CreateObject("Line" + std::to_string(i), page);
    o->transform.size = {600, 100};
    o->AddComponent<fl::Text>()->SetText("Line " + std::to_string(i));
  }
  page->SetActive(false);
  fl::Screenshot shot(540, 960);
  shot.Render(*engine);
  int madeByFrames = 0, mostPrepared = 0;
  for (int rupees = 5; rupees <= 100; rupees += 5) {
    const float grown = 1.0f + 0.006f * static_cast<float>(rupees);  // to 1.6 times
    title->transform.localScale = {grown, grown, 1};
    counts[0]->SetText("₹ " + std::to_string(rupees));
    counts[1]->SetText(std::to_string(rupees / 5) + " coins");
    shot.Render(*engine);
    madeByFrames += shot.GetRenderer().Stats().rasterized;
    mostPrepared = std::max(mostPrepared, shot.Prepare(*engine));
  }
  EXPECT_EQ(madeByFrames, 0);
  EXPECT_EQ(mostPrepared, 1);
  // Stopped at 100: the next two calls make the last words of both, before anything else.
  for (int i = 0; i < 2; ++i) {
    shot.Render(*engine);
    shot.Prepare(*engine);
  }
  shot.Render(*engine);
  EXPECT_EQ(shot.GetRenderer().Stats().rasterized, 0);
  // The title is left out of the comparison: grown, it has a texture of a size bucket.
  engine->Destroy(title);
  engine->Frame(1.0f / 60.0f);
  shot.Render(*engine);
  const fl::Pixels shown = shot.Picture();
  fl::Screenshot fresh(540, 960);
  fresh.Render(*engine);
  EXPECT_TRUE(shown.rgba == fresh.Picture().rgba) << "the count shows other words than its last";
  // A new label in the place of a dropped one shows nothing of the dropped one's words.
  for (fl::Text* c : counts) engine->Destroy(&c->Owner());
  engine->Frame(1.0f / 60.0f);  // destroyed at the end of the frame
  fl::Object* next = engine->CreateObject("Next", &panel->Owner());
  next->transform.size = {600, 100};
  next->AddComponent<fl::Text>()->SetText("Next");
  shot.Render(*engine);
  EXPECT_EQ(shot.GetRenderer().Stats().rasterized, 1) << "its own words, made at once";
}

// Making a texture in the middle of an animation would cost time in that frame, so the old one is
// stretched instead and the sharper one is left to Prepare.
TEST_F(Preparing, APictureThatGrowsShowsWhatItHasUntilTheNewSizeIsMade) {
  WriteSvg("test/dot",
           fltest::Svg(100, 100, "<circle cx=\"50\" cy=\"50\" r=\"50\" fill=\"#ff0000\"/>"));
  fl::Image* dot = AddImage("Dot", {}, {200, 200}, Color::White(), "test/dot");
  fl::Screenshot shot(540, 960);
  shot.Render(*engine);
  EXPECT_EQ(shot.GetRenderer().Stats().rasterized, 1);  // never seen: made at once
  // Popping in: every frame a little bigger.
  int madeWhileShown = 0;
  // At scale 0.5 the dot starts at 100 pixels and grows from 110 to about 180, so each step is
  // larger than the texture at hand. Its centre must still be red each time, which rules out
  // skipping the picture while it waits.
  for (float s = 1.1f; s < 1.9f; s += 0.1f) {
    dot->Owner().transform.localScale = {s, s, 1};
    shot.Render(*engine);
    madeWhileShown += shot.GetRenderer().Stats().rasterized;
    EXPECT_TRUE(Near(AtWorld(shot, {0, 0}), 255, 0, 0)) << s;
  }
  EXPECT_EQ(madeWhileShown, 0);
  PrepareAll(shot);
  shot.Render(*engine);
  // Prepare has run since the dot last grew, so the final size must be ready and this render has
  // nothing to make.
  EXPECT_EQ(shot.GetRenderer().Stats().rasterized, 0);
}

}  // namespace

namespace {

// Records the sizes asked for from any thread, as the worker asks.
class SharedSource : public fl::TextureSource {
 public:
  explicit SharedSource(std::string key) : key_(std::move(key)) {}
  const std::string& Key() const override { return key_; }
  Vec2 NativeSize() const override { return {100, 100}; }
  bool RasterizesAnywhere() const override { return true; }
  fl::Pixels Rasterize(int w, int h) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_.push_back({w, h});
    fl::Pixels s(w, h);
    std::fill(s.rgba.begin(), s.rgba.end(), 255);
    return s;
  }
  std::vector<std::pair<int, int>> Asked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }

 private:
  std::string key_;
  mutable std::mutex mutex_;
  mutable std::vector<std::pair<int, int>> asked_;
};

class Sizing : public Preparing {
 protected:
  // One frame as the window draws it: the list, then the renderer's preparations.
  void Frame(fl::Screenshot& shot, const std::shared_ptr<const fl::TextureSource>& source,
             float pixels, BlendMode blend) {
    DrawList list;
    list.AddQuad(source, fl::Affine{}, {-pixels, -pixels}, {pixels, pixels}, Color::White(),
                 blend);  // 2 * pixels units: `pixels` on a half-size screen
    fl::Camera camera;
    camera.SetScreenSize(shot.Width(), shot.Height());
    shot.GetRenderer().Render(list, camera);
    shot.Prepare(*engine);
  }
  static bool Has(const std::vector<std::pair<int, int>>& asked, int w, int h) {
    return std::find(asked.begin(), asked.end(), std::make_pair(w, h)) != asked.end();
  }
};

// On the CPU a picture that keeps a size its texture only roughly fits gets one of exactly
// that size (copied, not filtered); one that keeps changing size does not, frame by frame.
TEST_F(Sizing, APictureThatKeepsItsSizeGetsAnExactTextureAndAGrowingOneDoesNot) {
  auto source = std::make_shared<SharedSource>("steady");
  fl::Screenshot shot(540, 960);
  Frame(shot, source, 200, BlendMode::Alpha);
  for (int i = 0; i < 5; ++i) Frame(shot, source, 212, BlendMode::Alpha);
  PrepareAll(shot);  // the bucket for 212 (216) is made
  auto before = source->Asked().size();
  for (float p = 212; p < 222; p += 0.5f) Frame(shot, source, p, BlendMode::Alpha);
  // 20 sizes, one new bucket (224) among them.
  EXPECT_LE(source->Asked().size(), before + 1) << "a growing picture was made at every size";
  for (int i = 0; i < 40; ++i) Frame(shot, source, 213, BlendMode::Alpha);
  PrepareAll(shot);
  EXPECT_TRUE(Has(source->Asked(), 213, 213));
}

// Light never seen before shows a small stand-in at once; the worker makes the real size.
TEST_F(Sizing, NewLightShowsASmallStandInWhileItsRealSizeIsMade) {
  auto light = std::make_shared<SharedSource>("light");
  auto sprite = std::make_shared<SharedSource>("sprite");
  fl::Screenshot shot(540, 960);
  Frame(shot, light, 600, BlendMode::Additive);
  Frame(shot, sprite, 600, BlendMode::Alpha);
  ASSERT_FALSE(light->Asked().empty());
  EXPECT_LE(std::max(light->Asked()[0].first, light->Asked()[0].second), 128);
  EXPECT_TRUE(Near(AtWorld(shot, {0, 0}), 255, 255, 255)) << "the stand-in shows";
  EXPECT_EQ(sprite->Asked().at(0), std::make_pair(600, 600)) << "pictures are made whole";
  PrepareAll(shot);
  EXPECT_TRUE(Has(light->Asked(), 600, 600));
}

}  // namespace
