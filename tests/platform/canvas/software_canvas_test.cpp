// The CPU canvas on its own: the short cuts it takes (light and piles of smoke gathered at
// a lower resolution, rows of round pictures cut to the ellipse, upright pictures copied
// texel for texel) must look like drawing every pixel the long way, and shapes that share an edge
// must cover its pixels once.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/canvas/SoftwareCanvas.h"

namespace {

using fl::BlendMode;
using fl::CanvasTexture;
using fl::CanvasVertex;
using fl::SoftwareCanvas;

constexpr int kSize = 400;

// A white disc that fades to nothing at its rim, like a glow; the same at every angle.
std::shared_ptr<CanvasTexture> Glow(int size) {
  fl::Pixels p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
      double r = std::sqrt(dx * dx + dy * dy);
      auto a = static_cast<uint8_t>(r >= 1 ? 0 : std::lround(255 * std::pow(1 - r, 1.5)));
      p.Set(x, y, {255, 255, 255, a});
    }
  return CanvasTexture::FromPixels(p);
}

struct Target {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kSize * kSize, 0xFF000000u);
  SoftwareCanvas canvas;
  Target() { canvas.Bind(pixels.data(), kSize, kSize, kSize); }
  int Red(int x, int y) const { return static_cast<int>((pixels[y * kSize + x] >> 16) & 0xFF); }
};

// A quad centred at (cx, cy), `side` pixels, turned by `degrees`; tinted orange unless white.
void Quad(Target& t, const CanvasTexture* texture, BlendMode blend, float cx, float cy, float side,
          float degrees, uint8_t alpha = 255, bool white = false) {
  float c = std::cos(degrees * 3.14159265f / 180), s = std::sin(degrees * 3.14159265f / 180);
  auto corner = [&](float x, float y, float u, float v) {
    float h = side / 2;
    return CanvasVertex{
        cx + (x * c - y * s) * h,           cy + (x * s + y * c) * h,           u,    v, 255,
        white ? uint8_t{255} : uint8_t{64}, white ? uint8_t{255} : uint8_t{32}, alpha};
  };
  CanvasVertex v[4] = {corner(-1, 1, 0, 1), corner(1, 1, 1, 1), corner(1, -1, 1, 0),
                       corner(-1, -1, 0, 0)};
  const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  t.canvas.DrawTriangles(texture, blend, v, idx, 6);
  t.canvas.Finish();
}

TEST(SoftwareCanvas, ShortCutsLookLikeTheLongWay) {
  auto glow = Glow(256);
  ASSERT_TRUE(glow->white);
  ASSERT_TRUE(glow->round);
  struct Case {
    const char* label;
    float side;
    BlendMode blend;
    int tolerance;         // levels of red, anywhere
    double meanTolerance;  // levels of red, on average where there is light
    float degrees = 0;     // turned by
  };
  // Turned by a hair, the same picture takes none of the short cuts.
  const Case cases[] = {
      // Smoothly enlarged, the gathered light is a little softer where the glow peaks.
      {"large light, gathered at a quarter of the resolution", 300, BlendMode::Additive, 8, 0.6},
      {"small glow, rows cut to the ellipse", 90, BlendMode::Additive, 2, 0.2},
      {"round picture blended over", 120, BlendMode::Alpha, 2, 0.2},
      // The same at every angle, turned it is drawn upright: filtered along other lines.
      {"turned glow, drawn upright", 90, BlendMode::Additive, 3, 0.4, 33},
      {"turned round picture blended over, drawn upright", 120, BlendMode::Alpha, 3, 0.4, 61},
  };
  ASSERT_TRUE(glow->radial);
  // The long way: the same texels, not known to be round (nor the same at every angle).
  auto plain = std::make_shared<CanvasTexture>(*glow);
  plain->round = false;
  plain->radial = false;
  for (const Case& c : cases) {
    Target shortCut, longWay;
    for (int i = 0; i < 3; ++i) {  // light that overlaps adds up
      Quad(shortCut, glow.get(), c.blend, 200 + i * 7.3f, 190 + i * 5.1f, c.side, c.degrees);
      Quad(longWay, plain.get(), c.blend, 200 + i * 7.3f, 190 + i * 5.1f, c.side,
           c.degrees + 0.01f);
    }
    int worst = 0, lit = 0;
    double sum = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        int d = std::abs(shortCut.Red(x, y) - longWay.Red(x, y));
        worst = std::max(worst, d);
        if (longWay.Red(x, y) > 8) {
          ++lit;
          sum += d;
        }
      }
    EXPECT_LE(worst, c.tolerance) << c.label;
    EXPECT_LT(sum / std::max(lit, 1), c.meanTolerance) << c.label;
    EXPECT_GT(lit, c.side * c.side / 4) << c.label << ": nothing was drawn";
  }
}

// The heart of a big burst: so much light piled on one place in one batch that it is
// white there, the short cut as much as the long way (it must not wrap round to dark).
TEST(SoftwareCanvas, LightPiledUpPastWhiteStaysWhite) {
  auto glow = Glow(256);
  auto plain = std::make_shared<CanvasTexture>(*glow);
  plain->round = false;
  plain->radial = false;
  auto pile = [](const CanvasTexture* texture, float turn) {
    Target t;
    std::vector<CanvasVertex> vertices;
    std::vector<uint32_t> indices;
    const float c = std::cos(turn), s = std::sin(turn), h = 150;
    for (int i = 0; i < 40; ++i) {
      auto base = static_cast<uint32_t>(vertices.size());
      for (auto [x, y, u, v] : {std::array{-1.f, 1.f, 0.f, 1.f}, std::array{1.f, 1.f, 1.f, 1.f},
                                std::array{1.f, -1.f, 1.f, 0.f}, std::array{-1.f, -1.f, 0.f, 0.f}})
        vertices.push_back(
            {200 + (x * c - y * s) * h, 200 + (x * s + y * c) * h, u, v, 255, 255, 255, 255});
      for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
    }
    t.canvas.DrawTriangles(texture, BlendMode::Additive, vertices.data(), indices.data(),
                           indices.size());
    t.canvas.Finish();
    return t;
  };
  const Target shortCut = pile(glow.get(), 0), longWay = pile(plain.get(), 0.0002f);
  ASSERT_EQ(longWay.Red(200, 200), 255);
  int darker = 0;
  for (int y = 120; y < 280; ++y)
    for (int x = 120; x < 280; ++x) darker += shortCut.Red(x, y) + 8 < longWay.Red(x, y);
  EXPECT_EQ(darker, 0) << "pixels of the burst's heart drawn darker than they are";
}

// Smoke: a batch of soft puffs blended over one another is composed at half the
// resolution and laid over the picture at once; it must look like blending each puff.
TEST(SoftwareCanvas, APileOfSoftPuffsLooksLikeBlendingEachOne) {
  auto soft = Glow(128);
  auto sharp = std::make_shared<CanvasTexture>(*soft);
  soft->soft = true;
  constexpr int kPuffs = 12;
  std::vector<CanvasVertex> vertices;
  std::vector<uint32_t> indices;
  for (int i = 0; i < kPuffs; ++i) {
    float cx = 120 + 13.0f * i, cy = 150 + 9.0f * (i % 5), side = 60 + 11.0f * i;
    float a = i * 0.7f, c = std::cos(a), s = std::sin(a);
    auto corner = [&](float x, float y, float u, float v) {
      float h = side / 2;
      return CanvasVertex{cx + (x * c - y * s) * h,
                          cy + (x * s + y * c) * h,
                          u,
                          v,
                          static_cast<uint8_t>(90 + 12 * i),
                          120,
                          140,
                          90};
    };
    auto base = static_cast<uint32_t>(vertices.size());
    for (CanvasVertex v :
         {corner(-1, 1, 0, 1), corner(1, 1, 1, 1), corner(1, -1, 1, 0), corner(-1, -1, 0, 0)})
      vertices.push_back(v);
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
  }
  Target layered, each;
  // A backdrop with detail, which the puffs must not blur.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      layered.pixels[y * kSize + x] = each.pixels[y * kSize + x] =
          0xFF000000u | static_cast<uint32_t>(((x / 3 + y / 5) % 2) * 200) << 16;
  layered.canvas.DrawTriangles(soft.get(), BlendMode::Alpha, vertices.data(), indices.data(),
                               indices.size());
  each.canvas.DrawTriangles(sharp.get(), BlendMode::Alpha, vertices.data(), indices.data(),
                            indices.size());
  int worst = 0, changed = 0;
  double sum = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      int d = std::abs(layered.Red(x, y) - each.Red(x, y));
      worst = std::max(worst, d);
      sum += d;
      changed += each.pixels[y * kSize + x] !=
                 (0xFF000000u | static_cast<uint32_t>(((x / 3 + y / 5) % 2) * 200) << 16);
    }
  EXPECT_GT(changed, kSize * kSize / 8) << "the puffs drew nothing";
  EXPECT_LE(worst, 12);
  EXPECT_LT(sum / (kSize * kSize), 0.8);
}

// Every byte of two targets, the most they differ by.
int WorstByte(const Target& a, const Target& b) {
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                                       static_cast<int>((b.pixels[i] >> shift) & 0xFF)));
  return worst;
}

// A backdrop with a different value in every channel, so that a blend that mixes up the
// channels, or pixels, shows.
void Backdrop(Target& t) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      t.pixels[y * kSize + x] = 0xFF000000u | static_cast<uint32_t>(x * 5 % 256) << 16 |
                                static_cast<uint32_t>(y * 3 % 256) << 8 |
                                static_cast<uint32_t>((x + y) % 7 * 36);
}

// A big soft picture over the sky is the busiest thing a frame draws: blended over many
// pixels at once, turned or not, part of it or all, in any colour, it must look like
// blending each pixel the long way, in every channel.
TEST(SoftwareCanvas, AGlowBlendedOverLooksLikeBlendingEachPixel) {
  auto glow = Glow(200);
  ASSERT_TRUE(glow->radial);
  auto plain = std::make_shared<CanvasTexture>(*glow);
  plain->round = false;
  plain->radial = false;
  struct Case {
    const char* label;
    float cx, cy, side, degrees;
    float u1;  // the part of the picture shown across: 1 all of it
    uint8_t r, g, b, a;
    BlendMode blend = BlendMode::Alpha;
  };
  const Case cases[] = {
      {"upright, an odd width", 201.3f, 198.6f, 333, 0, 1, 255, 120, 40, 200},
      {"turned, all of it", 190, 210, 290, 27, 1, 60, 200, 255, 140},
      {"turned, half of it", 190, 210, 290, 27, 0.5f, 255, 255, 255, 255},
      {"turned, far larger than the target", 150, 260, 1500, 71, 1, 30, 90, 250, 90},
      // Smaller than what is gathered as light.
      {"upright light, an odd width", 201.3f, 198.6f, 101, 0, 1, 250, 140, 60, 220,
       BlendMode::Additive},
  };
  for (const Case& c : cases) {
    Target fast, slow;
    Backdrop(fast);
    Backdrop(slow);
    for (auto [target, texture] : {std::pair{&fast, glow.get()}, {&slow, plain.get()}}) {
      float co = std::cos(c.degrees * 3.14159265f / 180),
            si = std::sin(c.degrees * 3.14159265f / 180);
      auto corner = [&](float x, float y, float u, float v) {
        float h = c.side / 2;
        return CanvasVertex{
            c.cx + (x * co - y * si) * h, c.cy + (x * si + y * co) * h, u, v, c.r, c.g, c.b, c.a};
      };
      // Upright, the long way is turned by a hair: it takes none of the short cuts (turned,
      // the same corners keep the same pixels in).
      if (texture == plain.get() && c.degrees == 0) {
        co = std::cos((c.degrees + 0.01f) * 3.14159265f / 180);
        si = std::sin((c.degrees + 0.01f) * 3.14159265f / 180);
      }
      float right = 2 * c.u1 - 1;
      CanvasVertex v[4] = {corner(-1, 1, 0, 1), corner(right, 1, c.u1, 1),
                           corner(right, -1, c.u1, 0), corner(-1, -1, 0, 0)};
      const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
      target->canvas.DrawTriangles(texture, c.blend, v, idx, 6);
      target->canvas.Finish();
    }
    Target untouched;
    Backdrop(untouched);
    EXPECT_GT(WorstByte(slow, untouched), 30) << c.label << ": nothing was drawn";
    EXPECT_LE(WorstByte(fast, slow), 3) << c.label;
  }
}

// A flat light over the whole scene adds to every channel and stops at white.
TEST(SoftwareCanvas, AFlatLightAddsToEveryPixelAndSaturates) {
  Target t, before;
  Backdrop(t);
  Backdrop(before);
  const uint8_t r = 40, g = 100, b = 250, a = 128;
  CanvasVertex v[4] = {{10, 390, 0, 0, r, g, b, a},
                       {397, 390, 0, 0, r, g, b, a},
                       {397, 10, 0, 0, r, g, b, a},
                       {10, 10, 0, 0, r, g, b, a}};
  const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  t.canvas.DrawTriangles(nullptr, BlendMode::Additive, v, idx, 6);
  t.canvas.Finish();
  auto premultiplied = [&](uint8_t c) { return (c * a + 127) / 255; };
  int wrong = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint32_t was = before.pixels[y * kSize + x], now = t.pixels[y * kSize + x];
      const bool inside = x >= 10 && x < 397 && y >= 10 && y < 390;
      uint32_t want = was;
      if (inside) {
        auto add = [&](int shift, uint8_t c) {
          return std::min(255u, ((was >> shift) & 0xFF) + premultiplied(c)) << shift;
        };
        want = 0xFF000000u | add(16, r) | add(8, g) | add(0, b);
      }
      wrong += now != want;
    }
  EXPECT_EQ(wrong, 0);
}

// An upright picture shown larger than its texture (a backdrop zoomed as the view rises)
// is blended down once per texel row: it must look like filtering every pixel.
TEST(SoftwareCanvas, AnEnlargedUprightPictureLooksLikeFilteringEachPixel) {
  fl::Pixels p(90, 90);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 90; ++x)
      p.Set(x, y,
            {static_cast<uint8_t>((x + 2 * y) * 9 / 10),
             static_cast<uint8_t>((x / 7 + y / 5) % 2 * 200), static_cast<uint8_t>(y * 2),
             static_cast<uint8_t>(y < 45 ? 255 : 160)});
  auto picture = CanvasTexture::FromPixels(p);
  ASSERT_FALSE(picture->white);
  for (uint8_t alpha : {uint8_t{255}, uint8_t{200}}) {
    Target upright, turned;
    Quad(upright, picture.get(), BlendMode::Alpha, 200, 200, 90 * 1.12f, 0, alpha);
    Quad(turned, picture.get(), BlendMode::Alpha, 200, 200, 90 * 1.12f, 0.01f, alpha);
    int worst = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        worst = std::max(worst, std::abs(upright.Red(x, y) - turned.Red(x, y)));
    EXPECT_LE(worst, 3) << int{alpha};
    EXPECT_GT(upright.Red(200, 200), 30) << "nothing was drawn";
  }
  // An opaque one (the backdrop itself), larger and smaller than its texture, in every
  // channel: it covers what was there.
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 90; ++x) p.Set(x, y, {p.At(x, y).r, p.At(x, y).g, p.At(x, y).b, 255});
  auto opaque = CanvasTexture::FromPixels(p);
  ASSERT_TRUE(opaque->opaque);
  for (float scale : {1.37f, 0.83f}) {
    Target upright, turned;
    Backdrop(upright);
    Backdrop(turned);
    Quad(upright, opaque.get(), BlendMode::Alpha, 200.3f, 199.6f, 90 * scale, 0, 255, true);
    Quad(turned, opaque.get(), BlendMode::Alpha, 200.3f, 199.6f, 90 * scale, 0.01f, 255, true);
    Target untouched;
    Backdrop(untouched);
    EXPECT_GT(WorstByte(upright, untouched), 100) << scale << ": nothing was drawn";
    EXPECT_LE(WorstByte(upright, turned), 3) << scale;
  }
}

TEST(SoftwareCanvas, ShapesThatShareAnEdgeCoverItOnce) {
  // A fan of half-transparent triangles round a centre, and a grid of quads: any pixel
  // covered twice would be darker than its neighbours.
  Target t;
  std::vector<CanvasVertex> v;
  std::vector<uint32_t> idx;
  const int n = 13;
  v.push_back({100.3f, 100.7f, 0, 0, 255, 255, 255, 128});
  for (int i = 0; i <= n; ++i) {
    float a = 6.2831853f * i / n;
    v.push_back({100.3f + 90 * std::cos(a), 100.7f + 90 * std::sin(a), 0, 0, 255, 255, 255, 128});
  }
  for (uint32_t i = 1; i <= n; ++i) idx.insert(idx.end(), {0, i, i + 1});
  for (int gy = 0; gy < 4; ++gy)
    for (int gx = 0; gx < 4; ++gx) {
      auto base = static_cast<uint32_t>(v.size());
      float x0 = 220 + gx * 37.5f, y0 = 220 + gy * 37.5f, x1 = x0 + 37.5f, y1 = y0 + 37.5f;
      for (auto [x, y] : {std::pair{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}})
        v.push_back({x, y, 0, 0, 255, 255, 255, 128});
      for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + k);
    }
  t.pixels.assign(kSize * kSize, 0xFF000000u);
  t.canvas.DrawTriangles(nullptr, BlendMode::Alpha, v.data(), idx.data(), idx.size());
  int once = 0, twice = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      int r = t.Red(x, y);
      once += r == 128;
      twice += r > 140;
    }
  EXPECT_GT(once, 20000);
  EXPECT_EQ(twice, 0);
}

TEST(SoftwareCanvas, NothingIsDrawnOutsideTheClip) {
  Target t;
  t.canvas.SetClip({100, 120, 300, 280});
  auto glow = Glow(64);
  // Far larger than the target, turned, and a light.
  Quad(t, nullptr, BlendMode::Alpha, 200, 200, 50000, 0);
  Quad(t, glow.get(), BlendMode::Additive, 200, 200, 9000, 33);
  Quad(t, glow.get(), BlendMode::Additive, 200, 200, 1000, 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      bool inside = x >= 100 && x < 300 && y >= 120 && y < 280;
      EXPECT_EQ(t.Red(x, y) > 0, inside) << x << "," << y;
      if ((t.Red(x, y) > 0) != inside) return;
    }
}

// A frame shared among threads is drawn band by band, each band by a canvas of its own that
// sees every shape: the bands together must be the picture drawn whole, to the bit, light and
// smoke gathered across a band's edge included. Scenes and bands at random (seeded): big light,
// small round pictures, smoke and flat shapes, turned or upright, partly off the target; bands
// of any height, a canvas drawing another band each frame, as the renderer's do.
// A frame of random batches: glows, dots, smoke and flat shapes, turned or upright, many of
// them reaching past the target's edges.
struct Batch {
  const CanvasTexture* texture;
  BlendMode blend;
  std::vector<CanvasVertex> vertices;
  std::vector<uint32_t> indices;
};

struct RandomScenes {
  static constexpr int kW = 270, kH = 480;
  std::shared_ptr<CanvasTexture> glow = Glow(128), dot = Glow(16), smoke = Glow(64);
  std::mt19937 random{7};
  RandomScenes() { smoke->soft = true; }
  float Uniform(float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  }

  std::vector<Batch> Next() {
    const CanvasTexture* pictures[] = {glow.get(), dot.get(), smoke.get(), nullptr};
    std::vector<Batch> batches(1 + random() % 8);
    for (Batch& b : batches) {
      const int kind = static_cast<int>(random() % 4);
      b.texture = pictures[kind];
      // Smoke and flat shapes are blended over; the rest either way.
      b.blend = kind < 2 && random() % 2 ? BlendMode::Additive : BlendMode::Alpha;
      for (int n = 1 + static_cast<int>(random() % 30); n > 0; --n) {
        const float cx = Uniform(-50, kW + 50), cy = Uniform(-50, kH + 50);
        const float h = Uniform(1, 150), turn = random() % 3 ? Uniform(0, 6.2832f) : 0.0f;
        const float c = std::cos(turn), s = std::sin(turn);
        const auto alpha = static_cast<uint8_t>(40 + random() % 215);
        const auto base = static_cast<uint32_t>(b.vertices.size());
        for (auto [x, y, u, v] : {std::array{-1.f, 1.f, 0.f, 1.f},
                                  {1.f, 1.f, 1.f, 1.f},
                                  {1.f, -1.f, 1.f, 0.f},
                                  {-1.f, -1.f, 0.f, 0.f}})
          b.vertices.push_back(
              {cx + (x * c - y * s) * h, cy + (x * s + y * c) * h, u, v, 250, 180, 90, alpha});
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) b.indices.push_back(base + k);
      }
    }
    return batches;
  }

  static void Draw(SoftwareCanvas& canvas, const std::vector<Batch>& batches) {
    for (const Batch& b : batches)
      canvas.DrawTriangles(b.texture, b.blend, b.vertices.data(), b.indices.data(),
                           b.indices.size());
    canvas.Finish();
  }
};

TEST(SoftwareCanvas, BandsOfRowsDrawTheSamePictureAsTheWhole) {
  constexpr int kW = RandomScenes::kW, kH = RandomScenes::kH;
  RandomScenes scenes;
  auto& random = scenes.random;
  std::vector<SoftwareCanvas> bands(16);
  int differingFrames = 0, drawn = 0;
  for (int frame = 0; frame < 120; ++frame) {
    const std::vector<Batch> batches = scenes.Next();
    std::vector<uint32_t> whole(kW * kH, 0xFF102030u), banded = whole;
    SoftwareCanvas one;
    one.Bind(whole.data(), kW, kH, kW);
    RandomScenes::Draw(one, batches);
    std::vector<int> edges = {0, kH};
    for (int n = static_cast<int>(random() % 16); n > 0; --n)
      edges.push_back(static_cast<int>(random() % kH));
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
      bands[i].Bind(banded.data(), kW, kH, kW, edges[i], edges[i + 1]);
      RandomScenes::Draw(bands[i], batches);
    }
    differingFrames += whole != banded;
    drawn += std::count_if(whole.begin(), whole.end(), [](uint32_t p) { return p != 0xFF102030u; });
  }
  EXPECT_EQ(differingFrames, 0);
  EXPECT_GT(drawn, 120 * kW * kH / 4) << "the scenes drew little";
}

// A frame drawn again only where it changed: rectangles of any size and place, each drawn
// alone over what was there, must give the pixels drawing the whole gives, however a shape's
// rows are cut at their left and right edges.
TEST(SoftwareCanvas, RectanglesOfTheTargetDrawTheSamePixelsAsTheWhole) {
  constexpr int kW = RandomScenes::kW, kH = RandomScenes::kH;
  RandomScenes scenes;
  auto& random = scenes.random;
  int differingFrames = 0, redrawn = 0;
  for (int frame = 0; frame < 120; ++frame) {
    const std::vector<Batch> batches = scenes.Next();
    std::vector<uint32_t> whole(kW * kH, 0xFF102030u);
    SoftwareCanvas one;
    one.Bind(whole.data(), kW, kH, kW);
    RandomScenes::Draw(one, batches);
    // Every rectangle starts out garbled, so that a pixel it leaves undrawn shows.
    std::vector<uint32_t> parts = whole;
    for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n) {
      const int x0 = static_cast<int>(random() % kW), y0 = static_cast<int>(random() % kH);
      const fl::CanvasRect r{x0, y0, x0 + 1 + static_cast<int>(random() % (kW - x0)),
                             y0 + 1 + static_cast<int>(random() % (kH - y0))};
      for (int y = r.y0; y < r.y1; ++y)
        std::fill(parts.begin() + y * kW + r.x0, parts.begin() + y * kW + r.x1, 0xFF10E030u);
      SoftwareCanvas canvas;
      canvas.Bind(parts.data(), kW, kH, kW, r);
      canvas.Fill(0xFF102030u);
      RandomScenes::Draw(canvas, batches);
      redrawn += (r.x1 - r.x0) * (r.y1 - r.y0);
    }
    differingFrames += whole != parts;
  }
  EXPECT_EQ(differingFrames, 0);
  EXPECT_GT(redrawn, 120 * kW * kH / 8) << "the rectangles were small";
}

}  // namespace
