// The Image component: fill amounts kept within 0..1, fills that cover the right part of
// the rectangle and of the picture, tint, aspect, native size and its document fields.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/render/Image.h"
#include "tests/support/RenderWorld.h"

namespace {

using fl::Color;
using fl::FillMethod;
using fl::FillOrigin;
using fl::Image;
using fl::ImageType;
using fl::Vec2;
using nlohmann::json;

// Adds nothing to its base; it gives these tests their suite name. The drawing tests follow one
// path: AddImage places a picture in canvas units, with the origin at the canvas centre and y up,
// Shoot renders the world, and AtWorld reads the colour back at a canvas point. A change made to
// an image after a shot shows only in the next shot.
class Images : public fltest::RenderWorld {};

// The comparison is exact, not approximate, because a clamped amount must land on 0 or 1 itself
// and an amount within the range must come back unchanged.
TEST_F(Images, FillAmountStaysWithinZeroAndOne) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float set;
    float expected;
  };
  // NaN needs its own row: every ordered comparison with it is false, so a plain min/max clamp can
  // let it through. It must end up as 0, an empty bar. The infinities compare normally and go to
  // the nearest end.
  const Case cases[] = {{-0.5f, 0.0f}, {1.5f, 1.0f}, {std::nanf(""), 0.0f}, {0.25f, 0.25f},
                        {0.0f, 0.0f},  {1.0f, 1.0f}, {inf, 1.0f},           {-inf, 0.0f}};
  Image* image = AddImage("Bar", {}, {100, 100}, Color::White());
  for (const Case& c : cases) {
    // Starts each case from 0.5, a value no case expects, so a setter that merely ignored a bad
    // amount would leave 0.5 behind and fail, instead of passing on the result of the case before.
    image->SetFillAmount(0.5f);
    image->SetFillAmount(c.set);
    EXPECT_EQ(image->FillAmount(), c.expected) << "set " << c.set;
  }
}

// The same limits as for SetFillAmount, reached by way of a document: a number outside 0..1 is
// pulled to the nearest end and the object is still built, whereas a value of the wrong type makes
// the build fail (see BadFieldValuesNameTheObjectAndField). The -3 is a JSON integer, so whole
// numbers have to be accepted as well.
TEST_F(Images, DocumentFillAmountsAreClampedToo) {
  struct Case {
    json value;
    float expected;
  };
  const Case cases[] = {{2.0, 1.0f}, {-3, 0.0f}, {0.75, 0.75f}};
  for (const Case& c : cases) {
    // The braces matter: nlohmann turns a list made up only of string-and-value pairs into an
    // object, and the extra pair of braces around it makes "components" an array holding that one
    // object.
    json doc = {{"name", "Bar"}, {"components", {{{"type", "Image"}, {"fillAmount", c.value}}}}};
    fl::Object* o = engine->Instantiate(Doc(doc));
    // Stops the test here on failure, since the next line dereferences the object.
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetComponent<Image>()->FillAmount(), c.expected) << c.value;
  }
}

TEST_F(Images, DocumentFieldsAreRead) {
  WriteSvg("ui/dot", fltest::Svg(40, 20, "<rect width=\"40\" height=\"20\" fill=\"#fff\"/>"));
  json doc = {{"name", "Gauge"},
              {"components",
               {{{"type", "Image"},
                 {"sprite", "ui/dot"},
                 {"color", "#FF000080"},
                 {"raycastTarget", false},
                 {"imageType", "Filled"},
                 {"fillMethod", "Radial360"},
                 {"fillOrigin", "Top"},
                 {"fillClockwise", false},
                 {"fillAmount", 0.4},
                 {"preserveAspect", true}}}}};
  fl::Object* o = engine->Instantiate(Doc(doc));
  ASSERT_NE(o, nullptr);
  Image* image = o->GetComponent<Image>();
  EXPECT_EQ(image->sprite.Name(), "ui/dot");
  // The size comes from the width and height of the SVG written above, not from the object's
  // rectangle.
  EXPECT_EQ(image->sprite.NativeSize(), Vec2(40, 20));
  // The last two hex digits are the alpha: 0x80 is 128, and 128 / 255 is about 0.502, so comparing
  // with 0.5 would fail.
  EXPECT_FLOAT_EQ(image->color.a, 128 / 255.0f);
  EXPECT_FALSE(image->raycastTarget);
  EXPECT_FALSE(image->IsPointerTarget());
  EXPECT_EQ(image->type, ImageType::Filled);
  EXPECT_EQ(image->fillMethod, FillMethod::Radial360);
  EXPECT_EQ(image->fillOrigin, FillOrigin::Top);
  EXPECT_FALSE(image->fillClockwise);
  EXPECT_FLOAT_EQ(image->FillAmount(), 0.4f);
  EXPECT_TRUE(image->preserveAspect);
}

// One unusable field is enough to reject the whole object: Build returns null, and the error has
// to name the document, the object, the component and the field, along with what was expected
// instead.
TEST_F(Images, BadFieldValuesNameTheObjectAndField) {
  fltest::LogCapture log;
  struct Case {
    const char* field;
    json value;
    const char* reason;
  };
  const Case cases[] = {
      {"fillMethod", "Diagonal", "expected one of Horizontal, Vertical, Radial360"},
      {"imageType", "Tiled", "expected one of Simple, Filled"},
      {"fillAmount", "full", "expected a number"},
      {"sprite", 3, "expected the name of a sprite"},
  };
  for (const Case& c : cases) {
    json doc = {{"name", "Bar"}, {"components", {{{"type", "Image"}, {c.field, c.value}}}}};
    auto d = Doc(doc, "bar.json");
    // Uses the builder directly, rather than Instantiate, because the test needs to read the error
    // list. A new builder for each case keeps one case's errors out of the next.
    fl::DocumentBuilder builder(*engine, d);
    EXPECT_EQ(builder.Build(d->Root(), ""), nullptr) << c.field;
    std::string all = fl::ErrorText(builder.Errors());
    EXPECT_NE(all.find(std::string("bar.json: object 'Bar': Image.") + c.field), std::string::npos)
        << all;
    EXPECT_NE(all.find(c.reason), std::string::npos) << all;
  }
}

// A red 400x400 square at the canvas centre, shot at 540x960 (half scale: 200x200 pixels).
// Sample points are fractions of the square, x to the right and y up.
struct FillCase {
  const char* label;
  FillMethod method;
  FillOrigin origin;
  bool clockwise;
  float amount;
  // Points that must show the square's red.
  std::vector<Vec2> filled;
  // Points inside the square that the fill must leave out, so the black background shows there.
  std::vector<Vec2> empty;
};

TEST_F(Images, FillsCoverTheRightPixels) {
  // Radial fills turn about the square's centre, starting at the middle of the origin's side.
  // Clockwise from the bottom goes towards the left, so a quarter covers the lower left quadrant:
  // (0.2, 0.2) is red and (0.8, 0.2) black. An eighth ends at 45 degrees, on the line to the lower
  // left corner: (0.3, 0.1) is about 27 degrees round from the bottom and is red, while (0.1, 0.3)
  // is about 63 degrees round and stays black.
  const FillCase cases[] = {
      {"horizontal from the left",
       FillMethod::Horizontal,
       FillOrigin::Left,
       true,
       0.25f,
       {{0.05f, 0.5f}, {0.2f, 0.1f}},
       {{0.3f, 0.5f}, {0.9f, 0.5f}}},
      {"horizontal, any other origin is the left",
       FillMethod::Horizontal,
       FillOrigin::Top,
       true,
       0.5f,
       {{0.45f, 0.5f}},
       {{0.55f, 0.5f}}},
      {"horizontal from the right",
       FillMethod::Horizontal,
       FillOrigin::Right,
       true,
       0.5f,
       {{0.95f, 0.5f}, {0.55f, 0.9f}},
       {{0.45f, 0.5f}, {0.1f, 0.5f}}},
      {"vertical from the bottom",
       FillMethod::Vertical,
       FillOrigin::Bottom,
       true,
       0.25f,
       {{0.5f, 0.05f}, {0.9f, 0.2f}},
       {{0.5f, 0.3f}, {0.5f, 0.9f}}},
      {"vertical from the top",
       FillMethod::Vertical,
       FillOrigin::Top,
       true,
       0.5f,
       {{0.5f, 0.95f}, {0.1f, 0.55f}},
       {{0.5f, 0.45f}, {0.5f, 0.05f}}},
      {"radial quarter clockwise from the bottom",
       FillMethod::Radial360,
       FillOrigin::Bottom,
       true,
       0.25f,
       {{0.2f, 0.2f}, {0.45f, 0.1f}, {0.1f, 0.45f}},
       {{0.8f, 0.2f}, {0.2f, 0.8f}, {0.8f, 0.8f}}},
      {"radial quarter anticlockwise from the bottom",
       FillMethod::Radial360,
       FillOrigin::Bottom,
       false,
       0.25f,
       {{0.8f, 0.2f}},
       {{0.2f, 0.2f}, {0.2f, 0.8f}, {0.8f, 0.8f}}},
      {"radial eighth stops at the corner",
       FillMethod::Radial360,
       FillOrigin::Bottom,
       true,
       0.125f,
       {{0.3f, 0.1f}},
       {{0.1f, 0.3f}, {0.7f, 0.1f}}},
      {"radial half clockwise from the top",
       FillMethod::Radial360,
       FillOrigin::Top,
       true,
       0.5f,
       {{0.8f, 0.8f}, {0.8f, 0.2f}},
       {{0.2f, 0.5f}, {0.2f, 0.9f}}},
      {"radial quarter clockwise from the left",
       FillMethod::Radial360,
       FillOrigin::Left,
       true,
       0.25f,
       {{0.2f, 0.8f}},
       {{0.8f, 0.8f}, {0.2f, 0.2f}, {0.8f, 0.2f}}},
      {"radial half anticlockwise from the right",
       FillMethod::Radial360,
       FillOrigin::Right,
       false,
       0.5f,
       {{0.2f, 0.8f}, {0.8f, 0.8f}},
       {{0.2f, 0.2f}, {0.8f, 0.2f}}},
      {"radial three quarters",
       FillMethod::Radial360,
       FillOrigin::Bottom,
       true,
       0.75f,
       {{0.2f, 0.2f}, {0.2f, 0.8f}, {0.8f, 0.8f}},
       {{0.8f, 0.2f}}},
      {"nothing at zero",
       FillMethod::Radial360,
       FillOrigin::Bottom,
       true,
       0.0f,
       {},
       {{0.5f, 0.5f}, {0.2f, 0.2f}}},
      {"everything at one",
       FillMethod::Vertical,
       FillOrigin::Bottom,
       true,
       1.0f,
       {{0.02f, 0.02f}, {0.98f, 0.98f}},
       {}},
  };
  // One square serves all the cases, so the loop has to set every field that a case depends on; a
  // field left out would keep its value from the case before.
  Image* square = AddImage("Square", {}, {400, 400}, Color{1, 0, 0, 1});
  square->type = ImageType::Filled;
  // Turns a fraction of the square into a canvas point: the square spans -200 to 200 on both axes,
  // so (0.25, 0.5) becomes (-100, 0).
  auto at = [](Vec2 f) { return Vec2{-200 + 400 * f.x, -200 + 400 * f.y}; };
  for (const FillCase& c : cases) {
    square->fillMethod = c.method;
    square->fillOrigin = c.origin;
    square->fillClockwise = c.clockwise;
    square->SetFillAmount(c.amount);
    auto shot = Shoot(540, 960);
    for (Vec2 f : c.filled)
      EXPECT_TRUE(Near(AtWorld(*shot, at(f)), 255, 0, 0))
          << c.label << ": (" << f.x << ", " << f.y << ") should be red, is "
          << AtWorld(*shot, at(f));
    for (Vec2 f : c.empty)
      EXPECT_TRUE(Near(AtWorld(*shot, at(f)), 0, 0, 0))
          << c.label << ": (" << f.x << ", " << f.y << ") should be black, is "
          << AtWorld(*shot, at(f));
  }
}

// The fill decides which part of the rectangle is drawn, but each point keeps the piece of picture
// it has when the image is full. With the left half filled, the point a quarter of the way across
// is still the middle of the green half.
TEST_F(Images, FillsCutThePictureWithoutSqueezingIt) {
  // Left half green, right half blue; top half (of the picture) white, bottom half yellow
  // in the second picture.
  WriteSvg("test/halves_lr",
           fltest::Svg(100, 100,
                       "<rect width=\"50\" height=\"100\" fill=\"#00ff00\"/>"
                       "<rect x=\"50\" width=\"50\" height=\"100\" fill=\"#0000ff\"/>"));
  WriteSvg("test/halves_tb",
           fltest::Svg(100, 100,
                       "<rect width=\"100\" height=\"50\" fill=\"#ffffff\"/>"
                       "<rect y=\"50\" width=\"100\" height=\"50\" fill=\"#ffff00\"/>"));
  // SVG counts y downwards while the sample points count it upwards, so on screen red is top left,
  // green top right, blue bottom left and white bottom right. The sample (0.25, 0.25) is therefore
  // expected to be blue.
  WriteSvg("test/quadrants",
           fltest::Svg(100, 100,
                       "<rect width=\"50\" height=\"50\" fill=\"#ff0000\"/>"
                       "<rect x=\"50\" width=\"50\" height=\"50\" fill=\"#00ff00\"/>"
                       "<rect y=\"50\" width=\"50\" height=\"50\" fill=\"#0000ff\"/>"
                       "<rect x=\"50\" y=\"50\" width=\"50\" height=\"50\" fill=\"#ffffff\"/>"));
  struct Case {
    const char* sprite;
    FillMethod method;
    FillOrigin origin;
    float amount;
    Vec2 sample;  // fraction of the square, y up
    int r, g, b;
  };
  const Case cases[] = {
      {"test/halves_lr", FillMethod::Horizontal, FillOrigin::Left, 0.5f, {0.25f, 0.5f}, 0, 255, 0},
      {"test/halves_lr", FillMethod::Horizontal, FillOrigin::Left, 0.5f, {0.75f, 0.5f}, 0, 0, 0},
      {"test/halves_lr", FillMethod::Horizontal, FillOrigin::Right, 0.5f, {0.75f, 0.5f}, 0, 0, 255},
      {"test/halves_tb",
       FillMethod::Vertical,
       FillOrigin::Bottom,
       0.5f,
       {0.5f, 0.25f},
       255,
       255,
       0},
      {"test/halves_tb", FillMethod::Vertical, FillOrigin::Bottom, 0.5f, {0.5f, 0.75f}, 0, 0, 0},
      {"test/halves_tb", FillMethod::Vertical, FillOrigin::Top, 0.5f, {0.5f, 0.75f}, 255, 255, 255},
      {"test/quadrants",
       FillMethod::Radial360,
       FillOrigin::Bottom,
       0.25f,
       {0.25f, 0.25f},
       0,
       0,
       255},
      {"test/quadrants", FillMethod::Radial360, FillOrigin::Top, 0.25f, {0.75f, 0.75f}, 0, 255, 0},
      {"test/quadrants",
       FillMethod::Radial360,
       FillOrigin::Right,
       0.25f,
       {0.75f, 0.25f},
       255,
       255,
       255},
      {"test/quadrants", FillMethod::Radial360, FillOrigin::Left, 0.25f, {0.25f, 0.75f}, 255, 0, 0},
  };
  for (const Case& c : cases) {
    Image* image = AddImage("Picture", {}, {400, 400}, Color::White(), c.sprite);
    image->type = ImageType::Filled;
    // fillClockwise is not set here, so the radial cases rely on a new Image filling clockwise: a
    // quarter from the top must show the top right quadrant.
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->SetFillAmount(c.amount);
    auto shot = Shoot(540, 960);
    fl::Rgba got = AtWorld(*shot, {-200 + 400 * c.sample.x, -200 + 400 * c.sample.y});
    EXPECT_TRUE(Near(got, c.r, c.g, c.b, 12))
        << c.sprite << " at (" << c.sample.x << ", " << c.sample.y << "): " << got;
    // Every case puts its picture in the same place, so the old one has to go first; otherwise it
    // could show where the next case expects black.
    engine->Destroy(&image->Owner());
    Frames(1);
  }
}

// The colour multiplies the picture channel by channel: white times 0.5 green gives 128. Alpha
// mixes with what lies beneath, so white at half alpha over black is also 128. An image without a
// sprite is a plain rectangle in its colour. The three pictures do not overlap, so each sample
// sees just one of them.
TEST_F(Images, ColourTintsAndFades) {
  WriteSvg("test/white", fltest::Svg(10, 10, "<rect width=\"10\" height=\"10\" fill=\"#fff\"/>"));
  AddImage("Tinted", {-200, 0}, {200, 200}, Color{1, 0.5f, 0, 1}, "test/white");
  AddImage("Faded", {200, 0}, {200, 200}, Color{1, 1, 1, 0.5f}, "test/white");
  AddImage("Flat", {0, 400}, {200, 200}, Color{0, 0, 1, 1});
  auto shot = Shoot(540, 960);
  EXPECT_TRUE(Near(AtWorld(*shot, {-200, 0}), 255, 128, 0)) << AtWorld(*shot, {-200, 0});
  EXPECT_TRUE(Near(AtWorld(*shot, {200, 0}), 128, 128, 128)) << AtWorld(*shot, {200, 0});
  EXPECT_TRUE(Near(AtWorld(*shot, {0, 400}), 0, 0, 255)) << AtWorld(*shot, {0, 400});
}

TEST_F(Images, AnAdditiveImageBrightensWhatIsUnderIt) {
  WriteSvg("test/white", fltest::Svg(10, 10, "<rect width=\"10\" height=\"10\" fill=\"#fff\"/>"));
  for (bool sprite : {true, false}) {
    SCOPED_TRACE(sprite ? "sprite" : "flat");
    // Starts each pass with a new engine; otherwise the second pass would draw over the first
    // pass's ground and light and the sums would come out wrong.
    MakeEngine();
    AddImage("Ground", {}, {400, 400}, Color{0.4f, 0.2f, 0.2f, 1});
    Image* light = AddImage("Light", {}, {200, 200}, Color{0.4f, 0.4f, 0, 0.5f},
                            sprite ? "test/white" : "");
    light->additive = true;
    auto shot = Shoot(540, 960);
    // 0.4 + 0.4 * 0.5 red, 0.2 + 0.4 * 0.5 green, blue untouched.
    EXPECT_TRUE(Near(AtWorld(*shot, {0, 0}), 153, 102, 51)) << AtWorld(*shot, {0, 0});
    // This point is outside the light, which reaches 100 units from the centre, but still on the
    // ground, which reaches 200, so it shows the plain ground colour. Ordinary blending would have
    // given about (102, 77, 26) at the centre, so the sample there tells the two modes apart.
    EXPECT_TRUE(Near(AtWorld(*shot, {150, 150}), 102, 51, 51)) << AtWorld(*shot, {150, 150});
  }
}

// Among these root objects, the drawing order is the order in which they were added. There are two
// separate ways to hide a picture, disabling the component and deactivating its object, and each
// must be enough alone.
TEST_F(Images, LaterImagesDrawOnTopAndHiddenOnesNotAtAll) {
  AddImage("Under", {}, {400, 400}, Color{1, 0, 0, 1});
  Image* over = AddImage("Over", {}, {200, 200}, Color{0, 1, 0, 1});
  Image* off = AddImage("Off", {0, 400}, {200, 200}, Color{0, 0, 1, 1});
  Image* hidden = AddImage("Hidden", {0, -400}, {200, 200}, Color{0, 0, 1, 1});
  off->SetEnabled(false);
  hidden->Owner().SetActive(false);
  auto shot = Shoot(540, 960);
  EXPECT_TRUE(Near(AtWorld(*shot, {0, 0}), 0, 255, 0));
  EXPECT_TRUE(Near(AtWorld(*shot, {150, 150}), 255, 0, 0));
  EXPECT_TRUE(Near(AtWorld(*shot, {0, 400}), 0, 0, 0));
  EXPECT_TRUE(Near(AtWorld(*shot, {0, -400}), 0, 0, 0));
  over->color.a = 0.0f;  // fully faded: nothing drawn, what is under shows
  auto faded = Shoot(540, 960);
  EXPECT_TRUE(Near(AtWorld(*faded, {0, 0}), 255, 0, 0));
}

// The 200x100 picture grows by the smaller of 400 / 200 and 400 / 100, which is 2, giving a band
// 400 wide and 200 high, centred on y from -100 to 100.
TEST_F(Images, PreserveAspectFitsThePictureInsideTheRect) {
  WriteSvg("test/wide",
           fltest::Svg(200, 100, "<rect width=\"200\" height=\"100\" fill=\"#fff\"/>"));
  Image* image = AddImage("Wide", {}, {400, 400}, Color::White(), "test/wide");
  auto stretched = Shoot(540, 960);
  // With preserveAspect left at its default the picture is stretched over the whole rectangle, so
  // a point that will lie outside the band is still white.
  EXPECT_TRUE(Near(AtWorld(*stretched, {0, 180}), 255, 255, 255));
  image->preserveAspect = true;
  auto fitted = Shoot(540, 960);
  EXPECT_TRUE(Near(AtWorld(*fitted, {0, 80}), 255, 255, 255));  // inside the 400x200 band
  // Close to the right-hand edge, to show that the band keeps the full width.
  EXPECT_TRUE(Near(AtWorld(*fitted, {190, -80}), 255, 255, 255));
  EXPECT_TRUE(Near(AtWorld(*fitted, {0, 140}), 0, 0, 0));  // above it
  EXPECT_TRUE(Near(AtWorld(*fitted, {0, -140}), 0, 0, 0));
}

// One unit of the sprite's own size becomes one canvas unit of the object's size. Without a sprite
// the call leaves the size as it was.
TEST_F(Images, SetNativeSizeTakesTheSpritesSize) {
  WriteSvg("crackers/fuse",
           fltest::Svg(24, 160, "<rect width=\"24\" height=\"160\" fill=\"#fff\"/>"));
  Image* image = AddImage("Fuse", {}, {100, 100}, Color::White(), "crackers/fuse");
  image->SetNativeSize();
  EXPECT_EQ(image->Owner().transform.size, Vec2(24, 160));

  Image* bare = AddImage("Bare", {}, {100, 100}, Color::White());
  bare->SetNativeSize();  // nothing to take the size from
  EXPECT_EQ(bare->Owner().transform.size, Vec2(100, 100));

  // It is an operation, so documents and delayed calls can name it.
  image->Owner().transform.size = {1, 1};
  // The size was set to 1x1 just before, so that a call that did nothing would be noticed. The
  // check comes after a frame has run, because the call is handed to the engine with a delay of
  // zero.
  image->Invoke("SetNativeSize", 0.0f);
  Frames(1);
  EXPECT_EQ(image->Owner().transform.size, Vec2(24, 160));
}

// Scale and rotation are set on the parent alone, so the bar has to inherit both. Its offset of
// 100 doubles to 200 and turns from rightwards to upwards, which puts its centre at (0, 200).
TEST_F(Images, RotatedAndScaledObjectsDrawWhereTheirRectIs) {
  fl::Object* parent = engine->CreateObject("Parent");
  parent->transform.localScale = {2, 2, 1};
  // In degrees, with positive angles turning anticlockwise on screen.
  parent->transform.rotation = 90;
  // A bar 200 wide and 20 high, offset 100 to the right of the parent: rotated a quarter
  // turn and doubled, it stands upright above the centre, 40 wide and 400 high.
  Image* bar = AddImage("Bar", {100, 0}, {200, 20}, Color{1, 1, 0, 1}, "", parent);
  (void)bar;
  auto shot = Shoot(540, 960);
  EXPECT_TRUE(Near(AtWorld(*shot, {0, 200}), 255, 255, 0));
  EXPECT_TRUE(Near(AtWorld(*shot, {0, 390}), 255, 255, 0));
  // The bar covers y from 0 to 400 and x from -20 to 20, so this point is just past its top end
  // and (30, 200) is just beside it. The point (200, 0) is where the bar's centre would be if the
  // rotation were ignored.
  EXPECT_TRUE(Near(AtWorld(*shot, {0, 420}), 0, 0, 0));
  EXPECT_TRUE(Near(AtWorld(*shot, {200, 0}), 0, 0, 0));
  EXPECT_TRUE(Near(AtWorld(*shot, {30, 200}), 0, 0, 0));
}

}  // namespace
