// Sprites: sizes read from SVG headers, loading once per name, broken and missing files
// (one error line, a visible placeholder, the game goes on), exact-size rasterising,
// anti-aliased edges at both screen sizes, and sprite fields in documents.

#include <cmath>
#include <string>
#include <vector>

#include "platform/device/SdlSvg.h"
#include "platform/documents/Describe.h"
#include "platform/render/Sprite.h"
#include "tests/support/RenderWorld.h"

namespace {

using fl::Color;
using fl::LogLevel;
using fl::Sprite;
using fl::SpriteAsset;
using fl::Vec2;
using nlohmann::json;

// Gives the document tests one component with both a list of sprites and a single sprite, so that
// both kinds of field are read from JSON.
class SpriteList : public fl::Component {
  FL_COMPONENT(SpriteList)
 public:
  std::vector<Sprite> frames;
  Sprite still;
};

// The names given here are the keys that the JSON in DocumentListsOfSpritesAreRead uses and that
// its expected error text repeats.
FL_COMPONENT_TYPE(SpriteList) {
  type.Field("frames", &SpriteList::frames).Field("still", &SpriteList::still);
}

class Sprites : public fltest::RenderWorld {
 protected:
  // gtest constructs the fixture before it calls SetUp, so the extra component type is already
  // listed when set-up begins.
  Sprites() {
    testTypes = {[](fl::ComponentRegistry& r) { r.Add<SpriteList>(); }};
  }
};

// Usable width and height attributes win over the viewBox, and a percentage counts as no size, so
// the viewBox decides. With one side given, the viewBox supplies the proportions: width 200 with a
// 100 by 50 box gives a height of 200 * 50 / 100 = 100. Units follow the CSS scale of 96 pixels to
// the inch, so 1in and 72pt are both 96.
TEST(SpriteHeader, NativeSizeComesFromWidthHeightOrViewBox) {
  struct Case {
    const char* svg;
    Vec2 size;
  };
  const Case cases[] = {
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"160\" viewBox=\"0 0 24 "
       "160\"/>",
       {24, 160}},
      {"<svg viewBox=\"0 0 300 200\"></svg>", {300, 200}},
      {"<svg viewBox=\"10,10,64,32\"></svg>", {64, 32}},
      {"<svg width=\"50px\" height=\"40px\"></svg>", {50, 40}},
      {"<svg width='30' height='20'></svg>", {30, 20}},
      {"<svg width=\"1in\" height=\"72pt\"></svg>", {96, 96}},
      {"<svg width=\"100%\" height=\"100%\" viewBox=\"0 0 90 45\"></svg>", {90, 45}},
      {"<svg width=\"200\" viewBox=\"0 0 100 50\"></svg>", {200, 100}},
      {"<?xml version=\"1.0\"?>\n<!-- a <svg> in a comment -->\n<!DOCTYPE svg [ <!ENTITY x \"y\"> "
       "]>\n"
       "<svg\n  width=\"12\"\n  height=\"34\">\n</svg>",
       {12, 34}},
  };
  for (const Case& c : cases) {
    std::string error;
    // No rasteriser is passed here, since the size has to come from reading the header alone.
    SpriteAsset asset("t", "t.svg", c.svg, error);
    EXPECT_TRUE(asset.Usable()) << c.svg << ": " << error;
    EXPECT_EQ(asset.NativeSize(), c.size) << c.svg;
  }
}

// A percentage is refused here, though it passes in the test above, because there is no viewBox to
// fall back on. A zero viewBox side counts as no size too.
TEST(SpriteHeader, UnusableFilesSayWhy) {
  struct Case {
    const char* svg;
    const char* reason;
  };
  const Case cases[] = {
      {"", "no <svg> root element"},
      {"<html><svg width=\"1\" height=\"1\"/></html>", "no <svg> root element"},
      {"<svg width=\"10\" height=\"10\"", "never closed"},
      {"<svg width=10 height=10></svg>", "not quoted"},
      {"<svg></svg>", "has no size"},
      {"<svg width=\"50%\" height=\"10\"></svg>", "has no size"},
      {"<svg viewBox=\"0 0 0 10\"></svg>", "has no size"},
  };
  for (const Case& c : cases) {
    std::string error;
    SpriteAsset asset("t", "pics/t.svg", c.svg, error);
    EXPECT_FALSE(asset.Usable()) << c.svg;
    // The message must name the file as well as the reason, or a log line would not tell which
    // picture to mend.
    EXPECT_NE(error.find("pics/t.svg"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.svg << ": " << error;
    // An unusable asset answers a request for pixels with an empty surface, so callers must be
    // ready for one.
    EXPECT_TRUE(asset.Rasterize(10, 10).Empty());
  }
}

TEST(SpriteRaster, GivesExactlyTheAskedPixelsStretchedToFill) {
  std::string error;
  SpriteAsset asset("bar", "bar.svg",
                    fltest::Svg(100, 50, "<rect width=\"100\" height=\"50\" fill=\"#ff0000\"/>"),
                    error, std::make_shared<fl::SdlSvg>());
  ASSERT_TRUE(asset.Usable()) << error;
  struct Case {
    int w, h;
  };
  // The sizes cover the native one, a stretch in one direction, a swapped aspect ratio and a tiny
  // odd-sized picture. The aspect ratio is deliberately not kept: a 100 by 50 bar asked for at 50
  // by 100 must still reach all four corners, with no empty bands.
  for (Case c : {Case{100, 50}, Case{300, 50}, Case{50, 100}, Case{7, 3}}) {
    fl::Pixels s = asset.Rasterize(c.w, c.h);
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
    // Opaque red right up to every corner: the picture fills the surface.
    for (auto [x, y] : {std::pair{0, 0}, {c.w - 1, 0}, {0, c.h - 1}, {c.w - 1, c.h - 1}}) {
      EXPECT_EQ(s.At(x, y).a, 255) << c.w << "x" << c.h << " at " << x << "," << y;
      EXPECT_EQ(s.At(x, y).r, 255);
    }
  }
}

TEST_F(Sprites, LoadedOncePerName) {
  WriteSvg("ui/a", fltest::Svg(10, 10, ""));
  WriteSvg("ui/b", fltest::Svg(20, 10, ""));
  Sprite a1 = Sprite::Load(*engine, "ui/a");
  Sprite a2 = Sprite::Load("ui/a");  // the current engine
  Sprite b = Sprite::Load(*engine, "ui/b");
  EXPECT_TRUE(a1.Usable());
  // Equal assets show that the second load found the first one by name, even though it reached the
  // engine by another route.
  EXPECT_EQ(a1.Asset(), a2.Asset());
  EXPECT_NE(a1.Asset(), b.Asset());
  EXPECT_EQ(a1.Name(), "ui/a");
  EXPECT_EQ(b.NativeSize(), Vec2(20, 10));
  // An empty name means no sprite, which tests false. That differs from a missing file, which
  // yields a placeholder that tests true.
  EXPECT_FALSE(Sprite::Load(*engine, ""));
  EXPECT_EQ(Sprite().NativeSize(), Vec2(0, 0));
}

TEST_F(Sprites, MissingFileLogsOneErrorAndShowsThePlaceholder) {
  fltest::LogCapture log;
  WriteAsset("scenes/Broken.json",
             {{"objects",
               {{{"name", "Pic"},
                 {"size", {400, 400}},
                 {"components", {{{"type", "Image"}, {"sprite", "nope/missing"}}}}},
                {{"name", "Again"},
                 {"pos", {0, 600}},
                 {"components", {{{"type", "Image"}, {"sprite", "nope/missing"}}}}}}}});
  ASSERT_TRUE(engine->LoadSceneNow("Broken"));  // the game goes on
  // Two objects name the same missing file, yet one error is expected. The line must point at Pic,
  // the first object to ask for it.
  ASSERT_EQ(log.Count(LogLevel::Error), 1u);
  std::string line;
  for (auto& l : log.lines)
    if (l.level == LogLevel::Error) line = l.text;
  EXPECT_NE(line.find("sprites/nope/missing.svg"), std::string::npos) << line;
  EXPECT_NE(line.find("Broken.json: object 'Pic': Image.sprite"), std::string::npos) << line;

  Frames(1);
  auto shot = Shoot(540, 960);
  // The rectangle shows magenta and dark checks (and a light cross), never plain black.
  int magenta = 0, dark = 0, black = 0;
  // Samples a grid of 20 by 20 points, 400 in all, whose outermost points lie 10 units inside the
  // edge of the 400-unit picture. The thresholds of 50 leave room for the cross and for points
  // that fall on a border between checks.
  for (int y = -190; y <= 190; y += 20)
    for (int x = -190; x <= 190; x += 20) {
      fl::Rgba c = AtWorld(*shot, {static_cast<float>(x), static_cast<float>(y)});
      magenta += Near(c, 255, 0, 255);
      dark += Near(c, 40, 40, 40);
      // The tolerance is tight so that the dark checks, at 40, cannot be counted as black.
      black += Near(c, 0, 0, 0, 2);
    }
  EXPECT_GT(magenta, 50);
  EXPECT_GT(dark, 50);
  EXPECT_EQ(black, 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);  // drawing it says nothing more
}

TEST_F(Sprites, UnsafeAndBrokenNamesAreErrorsToo) {
  fltest::LogCapture log;
  WriteText("sprites/ui/garbage.svg", "this is not a picture");
  struct Case {
    const char* name;
    const char* says;
  };
  const Case cases[] = {{"../secret", "not a valid sprite name"},
                        {"/etc/passwd", "not a valid sprite name"},
                        {"ui/garbage", "no <svg> root element"}};
  for (const Case& c : cases) {
    // Empties the capture for each name, so that the count and lines[0] below belong to this case
    // alone.
    log.lines.clear();
    Sprite s = Sprite::Load(*engine, c.name);
    EXPECT_TRUE(s) << c.name;  // a placeholder, not nothing
    // A placeholder tests true but is not usable, so code that needs the real picture has to ask
    // Usable and not just test the sprite.
    EXPECT_FALSE(s.Usable()) << c.name;
    ASSERT_EQ(log.Count(LogLevel::Error), 1u) << c.name;
    EXPECT_NE(log.lines[0].text.find(c.says), std::string::npos) << log.lines[0].text;
    // Loads the name again to show that a failure is remembered too and is not reported a second
    // time.
    Sprite::Load(*engine, c.name);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "logged once per name: " << c.name;
  }
}

TEST_F(Sprites, DocumentListsOfSpritesAreRead) {
  fltest::LogCapture log;
  WriteSvg("bg/1", fltest::Svg(1080, 1920, ""));
  WriteSvg("bg/2", fltest::Svg(1080, 1920, ""));
  json doc = {
      {"name", "Home"},
      {"components",
       {{{"type", "SpriteList"}, {"frames", {"bg/1", "bg/2", nullptr}}, {"still", "bg/2"}}}}};
  fl::Object* o = engine->Instantiate(Doc(doc));
  ASSERT_NE(o, nullptr);
  auto* list = o->GetComponent<SpriteList>();
  ASSERT_EQ(list->frames.size(), 3u);
  EXPECT_EQ(list->frames[0].Name(), "bg/1");
  EXPECT_EQ(list->frames[1].Name(), "bg/2");
  // A null entry keeps its place as an empty sprite, so the positions in the list still match
  // those in the document.
  EXPECT_FALSE(list->frames[2]);
  EXPECT_EQ(list->still, list->frames[1]);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);

  json bad = {{"name", "Home"},
              {"components", {{{"type", "SpriteList"}, {"frames", {"bg/1", 7}}}}}};
  auto d = Doc(bad, "home.json");
  // Uses the builder directly, because the test needs its collected errors and not just a null
  // result.
  fl::DocumentBuilder builder(*engine, d);
  EXPECT_EQ(builder.Build(d->Root(), ""), nullptr);
  std::string all = fl::ErrorText(builder.Errors());
  // The index in the message picks out the bad element: the number 7 is the second entry, hence
  // frames[1].
  EXPECT_NE(
      all.find("home.json: object 'Home': SpriteList.frames[1]: expected the name of a sprite"),
      std::string::npos)
      << all;
}

// Counts pixels of a horizontal line through a shot that are neither background nor full
// colour: the soft edge of a disc.
struct EdgeCount {
  int partial = 0;
  int full = 0;
};
// Reads just the red channel, which is enough for a white disc on a dark background. Values of 250
// and up count as full, 6 to 249 as partial, and 5 or less as background. A coloured picture would
// need another measure.
EdgeCount ScanRow(const fl::Screenshot& shot, int y) {
  EdgeCount e;
  for (int x = 0; x < shot.Width(); ++x) {
    int v = shot.At(x, y).r;
    if (v >= 250)
      ++e.full;
    else if (v > 5)
      ++e.partial;
  }
  return e;
}

TEST_F(Sprites, RenderAntiAliasedAtBothScreenSizes) {
  // A white disc 400 units across, shown at half and at full canvas resolution.
  WriteSvg("test/disc",
           fltest::Svg(400, 400, "<circle cx=\"200\" cy=\"200\" r=\"200\" fill=\"#fff\"/>"));
  AddImage("Disc", {}, {400, 400}, Color::White(), "test/disc");
  struct Case {
    int w, h;
    float scale;
  };
  for (Case c : {Case{540, 960, 0.5f}, Case{1080, 1920, 1.0f}}) {
    auto shot = Shoot(c.w, c.h);
    // Through the centre the disc spans its diameter in pixels; off-centre rows have a
    // soft edge on both sides rather than a staircase of fully on and off pixels.
    EdgeCount middle = ScanRow(*shot, c.h / 2);
    // The disc should span 200 pixels in the smaller window and 400 in the larger one, give or
    // take 3.
    EXPECT_NEAR(middle.full + middle.partial, 400 * c.scale, 3) << c.w;
    int rows = 0, partial = 0;
    // Steps through rows above the centre, 5 pixels apart. Stopping short of 190 * scale keeps
    // them inside the radius of 200 * scale, so each row crosses the disc. At scale 0.5 dy runs
    // from 30 to 90, which is 13 rows; at scale 1 it runs from 60 to 185, which is 26.
    for (float dy = 60 * c.scale; dy < 190 * c.scale; dy += 5) {
      EdgeCount row = ScanRow(*shot, c.h / 2 - static_cast<int>(dy));
      EXPECT_GE(row.partial, 1) << c.w << " row " << dy;
      ++rows;
      partial += row.partial;
    }
    // Asks for about one and a half soft pixels per row on average. With 13 rows the integer
    // arithmetic gives 13 * 3 / 2 = 19.
    EXPECT_GE(partial, rows * 3 / 2) << c.w;
    // Rendered at its screen size, not scaled up from a smaller picture: the edge is at
    // most a few pixels wide on each side.
    EXPECT_LE(middle.partial, 6) << c.w;
  }
}

}  // namespace
