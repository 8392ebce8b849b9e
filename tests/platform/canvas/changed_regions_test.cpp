// What two frames drawn on the CPU differ in: every pixel a changed shape touched, in its old
// place and its new one, and nothing where the frames are the same or where an unchanged
// opaque panel hides the change; light that did not change counts as changed where something
// blended over changed (it is laid over at another moment then).

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/canvas/ChangedRegions.h"

namespace {

using fl::BlendMode;
using fl::CanvasRect;
using fl::CanvasShape;
using fl::CanvasTexture;
using fl::CanvasVertex;

constexpr CanvasRect kBounds{0, 0, 540, 960};

struct Quad {
  float x, y, w, h;
  uint8_t alpha = 200;
  const CanvasTexture* texture = nullptr;
  BlendMode blend = BlendMode::Alpha;
};

// A frame of upright quads, one batch each, as the renderer records it.
fl::FrameRecord Frame(const std::vector<Quad>& quads) {
  fl::FrameRecord record;
  for (const Quad& q : quads) {
    const CanvasVertex v[4] = {{q.x, q.y, 0, 0, 200, 100, 50, q.alpha},
                               {q.x + q.w, q.y, 1, 0, 200, 100, 50, q.alpha},
                               {q.x + q.w, q.y + q.h, 1, 1, 200, 100, 50, q.alpha},
                               {q.x, q.y + q.h, 0, 1, 200, 100, 50, q.alpha}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::vector<CanvasShape> shapes;
    fl::FindShapes(v, indices, 6, shapes);
    record.AddBatch(q.texture, q.blend, v, shapes.data(), shapes.size());
  }
  return record;
}

bool Inside(const CanvasRect& r, int x, int y) {
  return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

bool Covered(const std::vector<CanvasRect>& regions, int x, int y) {
  for (const CanvasRect& r : regions)
    if (Inside(r, x, y)) return true;
  return false;
}

CanvasTexture Glow() {
  CanvasTexture t;
  t.width = t.height = 256;
  t.white = t.round = t.radial = true;
  t.serial = 1;
  return t;
}

CanvasTexture Panel() {
  CanvasTexture t;
  t.width = t.height = 64;
  t.opaque = true;
  t.serial = 2;
  return t;
}

const CanvasTexture kGlow = Glow(), kPanel = Panel();

struct Case {
  const char* name;
  std::vector<Quad> before, after;
  std::vector<std::pair<int, int>> redrawn;  // pixels that must be drawn again
  std::vector<std::pair<int, int>> kept;     // pixels that must not
};

class Changes : public ::testing::TestWithParam<Case> {};

TEST_P(Changes, CoverWhatChangedAndLeaveTheRest) {
  const Case& c = GetParam();
  const std::vector<CanvasRect> regions =
      fl::ChangedRegions(Frame(c.before), Frame(c.after), kBounds);
  for (auto [x, y] : c.redrawn) EXPECT_TRUE(Covered(regions, x, y)) << x << "," << y;
  for (auto [x, y] : c.kept) EXPECT_FALSE(Covered(regions, x, y)) << x << "," << y;
  for (size_t i = 0; i < regions.size(); ++i) {
    EXPECT_FALSE(regions[i].Empty());
    EXPECT_TRUE(regions[i].x0 >= kBounds.x0 && regions[i].y0 >= kBounds.y0 &&
                regions[i].x1 <= kBounds.x1 && regions[i].y1 <= kBounds.y1);
    for (size_t j = i + 1; j < regions.size(); ++j) {
      const CanvasRect &a = regions[i], &b = regions[j];
      EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
          << "regions " << i << " and " << j << " overlap";
    }
  }
}

const Quad kStar{100, 100, 20, 20}, kStarDimmer{100, 100, 20, 20, 120};
const Quad kBox{300, 600, 40, 40}, kBoxMoved{360, 700, 40, 40};
const Quad kGlowQuad{200, 300, 200, 200, 255, &kGlow, BlendMode::Additive};
const Quad kPanelQuad{50, 50, 200, 200, 255, &kPanel};

INSTANTIATE_TEST_SUITE_P(
    Frames, Changes,
    ::testing::Values(
        Case{"TheSameFrame", {kStar, kBox}, {kStar, kBox}, {}, {{110, 110}, {320, 620}}},
        Case{"AMovedQuad",
             {kStar, kBox},
             {kStar, kBoxMoved},
             {{300, 600}, {339, 639}, {360, 700}, {399, 739}},
             {{110, 110}, {10, 900}}},
        Case{"AFadingStar",
             {kStar, kBox},
             {kStarDimmer, kBox},
             {{100, 100}, {119, 119}},
             {{320, 620}}},
        Case{"AQuadThatCame", {kStar}, {kStar, kBox}, {{300, 600}, {339, 639}}, {{110, 110}}},
        Case{"AQuadThatWent", {kStar, kBox}, {kBox}, {{110, 110}}, {{320, 620}}},
        Case{"AChangeUnderAnOpaquePanel",
             {kStar, kPanelQuad},
             {kStarDimmer, kPanelQuad},
             {},
             {{110, 110}}},
        Case{"AChangeOverAnOpaquePanel",
             {kPanelQuad, kStar},
             {kPanelQuad, kStarDimmer},
             {{110, 110}},
             {{60, 240}}},
        Case{"LightBesideAChangeBlendedOver",
             {kGlowQuad, kStar},
             {kGlowQuad, kStarDimmer},
             {{110, 110}, {300, 400}},
             {{320, 620}}},
        Case{"LightBesideAnotherAddedLight",
             {kGlowQuad, {100, 100, 20, 20, 200, nullptr, BlendMode::Additive}},
             {kGlowQuad, {100, 100, 20, 20, 120, nullptr, BlendMode::Additive}},
             {{110, 110}},
             {{300, 400}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Many small changes all over (every star of a sky twinkling) make many small rectangles,
// not one round them all, and never more than asked for.
TEST(ChangedRegions, ManySmallChangesStaySmallAndFew) {
  std::vector<Quad> before, after;
  for (int i = 0; i < 60; ++i) {
    const Quad q{static_cast<float>((i * 97) % 520), static_cast<float>((i * 61) % 940), 12, 12};
    before.push_back(q);
    after.push_back({q.x, q.y, q.w, q.h, 90});
  }
  const std::vector<CanvasRect> regions =
      fl::ChangedRegions(Frame(before), Frame(after), kBounds, 40);
  ASSERT_FALSE(regions.empty());
  EXPECT_LE(regions.size(), 40u);
  int64_t area = 0;
  for (const CanvasRect& r : regions) area += int64_t{r.x1 - r.x0} * (r.y1 - r.y0);
  EXPECT_LT(area, int64_t{540} * 960 / 5);
  for (const Quad& q : before)
    EXPECT_TRUE(Covered(regions, static_cast<int>(q.x) + 6, static_cast<int>(q.y) + 6));
}

// A frame where everything moved is drawn whole, as one rectangle.
TEST(ChangedRegions, AFrameThatChangedAllOverIsTheWhole) {
  std::vector<Quad> before, after;
  for (int i = 0; i < 40; ++i) {
    before.push_back({static_cast<float>(i * 13), 0, 60, 960});
    after.push_back({static_cast<float>(i * 13 + 1), 0, 60, 960});
  }
  const std::vector<CanvasRect> regions = fl::ChangedRegions(Frame(before), Frame(after), kBounds);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].x0, kBounds.x0);
  EXPECT_EQ(regions[0].x1, kBounds.x1);
  EXPECT_EQ(regions[0].y1, kBounds.y1);
}

}  // namespace
