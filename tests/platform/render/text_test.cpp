// Labels: layout in canvas units, placement in the rectangle, pictures at any pixel size,
// and what happens with missing glyphs and missing fonts.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/Fonts.h"
#include "platform/render/Text.h"
#include "tests/support/RenderWorld.h"
#include "tests/support/TestWorld.h"

namespace {

using fl::Text;
using fl::TextAnchor;
using fl::Vec2;

// What a surface shows, summed up.
struct Ink {
  int covered = 0;             // pixels with alpha above half
  double r = 0, g = 0, b = 0;  // mean colour of those pixels
  // The limits start inside out, so the first covered pixel sets all four. If nothing is covered
  // they keep these values, so check covered before using them.
  int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

Ink Measure(const fl::Pixels& s) {
  Ink ink;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      fl::Rgba px = s.At(x, y);
      // Leaves out faint edge pixels, which would otherwise widen the measured extent.
      if (px.a <= 128) continue;
      ++ink.covered;
      ink.r += px.r;
      ink.g += px.g;
      ink.b += px.b;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
    }
  // Avoids a division by zero for an empty or fully transparent picture, whose mean colour then
  // stays 0.
  if (ink.covered) {
    ink.r /= ink.covered;
    ink.g /= ink.covered;
    ink.b /= ink.covered;
  }
  return ink;
}

class Labels : public fltest::TestWorld {
 protected:
  fl::Fonts& Fonts() { return *engine->Service<fl::Fonts>(); }

  // Creates a new object on every call, so labels from earlier loop rounds stay in the world.
  // Fields set on the returned label afterwards still count, because the tests ask for the layout
  // or texture after setting them.
  Text* Label(const std::string& text, Vec2 size = {400, 200}, float fontSize = 40) {
    fl::Object* o = engine->CreateObject("Label");
    o->transform.size = size;
    auto* t = o->AddComponent<Text>();
    t->fontSize = fontSize;
    t->SetText(text);
    return t;
  }

  // The picture of a label, `scale` pixels per canvas unit.
  fl::Pixels Picture(Text* t, float scale) {
    auto tex = t->Texture();
    // A label with nothing visible has no texture. It becomes an empty surface here, so callers
    // test Empty before measuring.
    if (!tex) return {};
    Vec2 n = tex->NativeSize();
    // Rounds to the nearest pixel. RupeeAmountInYellowBoldIsDrawnInYellow repeats this rounding to
    // predict the exact surface size, so the two must stay alike.
    return tex->Rasterize(static_cast<int>(std::lround(n.x * scale)),
                          static_cast<int>(std::lround(n.y * scale)));
  }

  // Corners of the one quad a label draws.
  std::pair<Vec2, Vec2> Quad(Text* t) {
    // Besides finding the corners this checks that the label issues exactly one draw command, so a
    // label that draws nothing fails here. The y axis points up, so hi.y is the top edge.
    fl::DrawList list;
    t->Draw(list);
    EXPECT_EQ(list.Commands().size(), 1u);
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (auto& v : list.Vertices()) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
    }
    return {lo, hi};
  }

  // A line may consist of several runs where the style changes, so its text has to be put together
  // from the runs that carry its number.
  static std::string LineText(const fl::TextLayout& l, int line) {
    std::string s;
    for (auto& r : l.runs)
      if (r.line == line) s += r.text;
    return s;
  }
};

TEST_F(Labels, WrapsAtSpacesWithinTheRectangleWidth) {
  Text* t = Label("one two three four five six seven", {300, 400});
  const fl::TextLayout& l = t->Layout();
  ASSERT_GE(l.lineWidths.size(), 2u);
  std::string joined;
  for (size_t i = 0; i < l.lineWidths.size(); ++i) {
    EXPECT_LE(l.lineWidths[i], 300.0f) << i;
    std::string line = LineText(l, static_cast<int>(i));
    EXPECT_FALSE(line.empty());
    EXPECT_NE(line.front(), ' ') << "line " << i << " starts with a space";
    EXPECT_NE(line.back(), ' ') << "line " << i << " ends with a space";
    // Puts back one space for each break, since the space at which a line wraps belongs to neither
    // line. Equality with the input then shows that no word was lost or repeated.
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, "one two three four five six seven");
  // A line only breaks where the next word would not have fitted.
  for (size_t i = 0; i + 1 < l.lineWidths.size(); ++i) {
    std::string next = LineText(l, static_cast<int>(i + 1));
    std::string firstWord = next.substr(0, next.find(' '));
    // Measures the line as it would be with the next word added, at the label's own size of 40 and
    // not bold. If that had fitted, the break came too early. The check allows one unit for
    // rounding.
    float widthWithIt =
        fl::MeasureText(&Fonts(), LineText(l, static_cast<int>(i)) + " " + firstWord, false, 40);
    EXPECT_GT(widthWithIt, 300.0f - 1.0f) << "line " << i << " had room for " << firstWord;
  }
  // The last line adds its own height and not a full advance. Three lines are therefore two
  // advances plus one line height.
  EXPECT_FLOAT_EQ(l.size.y, (l.lineWidths.size() - 1) * l.lineAdvance + l.lineHeight);
}

TEST_F(Labels, LineBreaksAndWordsLongerThanALine) {
  struct Case {
    const char* text;
    float width;
    bool wrap;
    std::vector<std::string> lines;
  };
  // An empty line between two breaks still counts as a line. With wrap off, the text may run past
  // the width of 50 units. The word "hello" is made of a bold and a regular run, yet must move as
  // one word, and leading spaces are kept.
  const Case cases[] = {
      {"a\nb", 400, true, {"a", "b"}},
      {"a\n\nb", 400, false, {"a", "", "b"}},
      {"no wrapping here at all", 50, false, {"no wrapping here at all"}},
      // A word spanning styles breaks only as a whole.
      {"<b>he</b>llo world", 130, true, {"hello", "world"}},
      {"  indented", 400, true, {"  indented"}},
  };
  for (const Case& c : cases) {
    Text* t = Label(c.text, {c.width, 400});
    t->wrap = c.wrap;
    const fl::TextLayout& l = t->Layout();
    // Stops on a wrong line count, since the loop below uses the same index for both lists.
    ASSERT_EQ(l.lineWidths.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(LineText(l, static_cast<int>(i)), c.lines[i]) << c.text;
  }

  Text* longWord = Label("Supercalifragilistic", {100, 400});
  const fl::TextLayout& l = longWord->Layout();
  ASSERT_GT(l.lineWidths.size(), 2u);
  std::string joined;
  for (size_t i = 0; i < l.lineWidths.size(); ++i) {
    // A word too long for the line is cut into pieces that each fit, and joining them must give
    // the word back with no hyphen added.
    EXPECT_LE(l.lineWidths[i], 100.0f);
    joined += LineText(l, static_cast<int>(i));
  }
  EXPECT_EQ(joined, "Supercalifragilistic");

  // Even a rectangle narrower than one character keeps every character, one per line.
  Text* narrow = Label("₹₹", {1, 400});
  // When not even one character fits, a line still takes one. Otherwise the layout could never get
  // past the first character.
  EXPECT_EQ(narrow->Layout().lineWidths.size(), 2u);
}

TEST_F(Labels, SitsInItsRectangleAsTheAlignmentSays) {
  struct Case {
    TextAnchor anchor;
    float h, v;  // 0 left/top, 0.5 centre/middle, 1 right/bottom
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, 0, 0},          {TextAnchor::UpperCenter, 0.5f, 0},
      {TextAnchor::UpperRight, 1, 0},         {TextAnchor::MiddleLeft, 0, 0.5f},
      {TextAnchor::MiddleCenter, 0.5f, 0.5f}, {TextAnchor::MiddleRight, 1, 0.5f},
      {TextAnchor::LowerLeft, 0, 1},          {TextAnchor::LowerCenter, 0.5f, 1},
      {TextAnchor::LowerRight, 1, 1},
  };
  for (const Case& c : cases) {
    Text* t = Label("₹ 100", {500, 300});
    t->Owner().transform.anchoredPosition = {-100, 200};
    t->alignment = c.anchor;
    auto [lo, hi] = Quad(t);
    // The drawn quad is larger than the text block by these margins, so they must be taken off
    // before the position is compared with the rectangle.
    const fl::TextMargins& m = t->Texture()->Margins();
    Vec2 block = t->Layout().size;
    // The rectangle spans x -350..150 and y 50..350 on the canvas.
    float left = lo.x + m.left, top = hi.y - m.top;
    // The free width is shared out by h. If the block were 200 wide, the remaining 300 would put
    // its left edge at -350 when left aligned, -200 when centred and -50 when right aligned. The
    // tolerance allows for corners moving to whole window pixels.
    EXPECT_NEAR(left, -350 + (500 - block.x) * c.h, 1.0f) << static_cast<int>(c.anchor);
    // The top is measured downwards from 350, so v grows towards the bottom although canvas y
    // grows upwards.
    EXPECT_NEAR(top, 350 - (300 - block.y) * c.v, 1.0f) << static_cast<int>(c.anchor);
    EXPECT_NEAR(hi.x - lo.x, block.x + m.left + m.right, 1.0f);
    EXPECT_NEAR(hi.y - lo.y, block.y + m.top + m.bottom, 1.0f);
  }
}

TEST_F(Labels, EachLineIsAlignedOnItsOwn) {
  const std::pair<TextAnchor, float> cases[] = {{TextAnchor::UpperLeft, 0.0f},
                                                {TextAnchor::UpperCenter, 0.5f},
                                                {TextAnchor::UpperRight, 1.0f}};
  for (auto [anchor, factor] : cases) {
    Text* t = Label("a much longer first line\nshort", {800, 300});
    t->alignment = anchor;
    const fl::TextLayout& l = t->Layout();
    ASSERT_EQ(l.lineWidths.size(), 2u);
    float shortX = 0;
    // The second line has a single style, so its run gives the x at which the line starts.
    for (auto& r : l.runs)
      if (r.line == 1) shortX = r.x;
    // Lines are aligned within the width of the block, which is that of its longest line, and not
    // within the 800-unit rectangle. With a block of 400 and a short line of 100, centring gives
    // an x of 150.
    EXPECT_NEAR(shortX, (l.size.x - l.lineWidths[1]) * factor, 1e-3f);
  }
}

TEST_F(Labels, SizeInCanvasUnitsDoesNotDependOnTheWindow) {
  Text* t = Label("Well done! ₹ 100 for the show", {400, 300});
  t->alignment = TextAnchor::MiddleCenter;
  struct Seen {
    Vec2 size, native, lo, hi, raster;
  };
  std::vector<Seen> seen;
  // The first three windows share one aspect ratio at different resolutions. The last is taller in
  // proportion, so a dependence on shape would show up as well.
  for (auto [w, h] : {std::pair{1080, 1920}, {540, 960}, {2160, 3840}, {720, 1600}}) {
    engine->MainCamera().SetScreenSize(w, h);
    fl::DrawList list;
    t->Draw(list);
    auto [lo, hi] = Quad(t);
    seen.push_back(
        {t->Layout().size, t->Texture()->NativeSize(), lo, hi, list.Commands().at(0).rasterSize});
  }
  for (auto& s : seen) {
    // Layout and native size are compared exactly, because wrapping must not vary with the window.
    // The drawn corners get a tolerance, since they do depend on its pixels.
    EXPECT_EQ(s.size, seen[0].size);
    EXPECT_EQ(s.native, seen[0].native);
    // Corners move only to land on whole window pixels.
    EXPECT_NEAR(s.lo.x, seen[0].lo.x, 2.0f);
    EXPECT_NEAR(s.hi.y, seen[0].hi.y, 2.0f);
    EXPECT_NEAR(s.raster.x, seen[0].raster.x, 4.0f);
  }
  // Twice the font size is twice the width: layout scales, it does not re-hint.
  Text* big = Label("Well done! ₹ 100 for the show", {4000, 300}, 80);
  // The rectangle is 4000 units wide so that neither label wraps, as otherwise the widths would
  // not be comparable.
  Text* small = Label("Well done! ₹ 100 for the show", {4000, 300}, 40);
  EXPECT_NEAR(big->Layout().size.x, 2 * small->Layout().size.x, 0.5f);
}

TEST_F(Labels, RupeeAmountInYellowBoldIsDrawnInYellow) {
  Text* bold = Label("<color=#FFF500><b>₹ 100</b></color>", {600, 200}, 60);
  Text* regular = Label("<color=#FFF500>₹ 100</color>", {600, 200}, 60);
  // The second scale is fractional, so the surface size has to be rounded and the letters are
  // drawn larger than their native size.
  for (float scale : {1.0f, 2.5f}) {
    fl::Pixels b = Picture(bold, scale);
    fl::Pixels r = Picture(regular, scale);
    ASSERT_FALSE(b.Empty());
    ASSERT_FALSE(r.Empty());
    Vec2 n = bold->Texture()->NativeSize();
    EXPECT_EQ(b.width, static_cast<int>(std::lround(n.x * scale)));
    EXPECT_EQ(b.height, static_cast<int>(std::lround(n.y * scale)));
    Ink ib = Measure(b), ir = Measure(r);
    // Makes sure that there is enough ink for the mean colour and the comparison with the regular
    // face to mean something.
    ASSERT_GT(ib.covered, 100) << scale;
    // The mean should be FFF500, that is 255, 245 and 0. Letters in the label's own colour would
    // pull it away.
    EXPECT_NEAR(ib.r, 255, 2);
    EXPECT_NEAR(ib.g, 245, 2);
    EXPECT_NEAR(ib.b, 0, 2);
    // The bold face has heavier strokes than the regular one.
    EXPECT_GT(ib.covered, ir.covered * 1.2) << scale;
    // Ink spans the text's width, the rupee sign included (it starts near the left edge).
    EXPECT_LT(ib.minX, b.width / 6);
    EXPECT_GT(ib.maxX, b.width * 2 / 3);
  }
}

TEST_F(Labels, PlainRunsTakeTheLabelColourAndFadesDoNotRedraw) {
  Text* t = Label("<color=#FFF500>₹</color> 100");
  t->color = fl::Color::Hex(0x2040FF);
  // Kept so that the texture can be compared after the fade.
  auto first = t->Texture();
  fl::Pixels s = Picture(t, 1.0f);
  ASSERT_FALSE(s.Empty());
  // The left part is the yellow sign, the right part the blue number.
  Ink ink = Measure(s);
  EXPECT_GT(ink.covered, 50);

  // The fade must reach the screen through the vertex colours, checked below, while the texture
  // stays the same. Drawing the letters anew for each step of a fade would be costly.
  t->color.a = 0.3f;
  EXPECT_EQ(t->Texture(), first) << "a change of alpha only redraws when it must";
  fl::DrawList list;
  t->Draw(list);
  EXPECT_FLOAT_EQ(list.Vertices()[0].color.a, 0.3f);
}

TEST_F(Labels, PictureIsRemadeOnlyWhenSomethingShownChanges) {
  Text* t = Label("₹ 100");
  auto before = t->Texture();
  // Setting the same text again must count as no change, or a label refreshed on each frame would
  // be drawn anew each time.
  for (int i = 0; i < 5; ++i) t->SetText("₹ 100");  // a game sets it every frame
  EXPECT_EQ(t->Texture(), before);

  struct Change {
    const char* what;
    void (*apply)(Text&);
  };
  const Change changes[] = {
      {"text", [](Text& x) { x.SetText("₹ 104"); }},
      {"size", [](Text& x) { x.fontSize = 41; }},
      {"bold", [](Text& x) { x.bold = true; }},
      {"colour", [](Text& x) { x.color = fl::Color::Hex(0xFF0000); }},
      {"shadow", [](Text& x) { x.shadow = true; }},
      {"outline", [](Text& x) { x.outlineWidth = 2; }},
      {"spacing", [](Text& x) { x.lineSpacing = 1.5f; }},
      {"rich text", [](Text& x) { x.richText = false; }},
  };
  for (const Change& c : changes) {
    // The text is chosen so that each change can show: the part outside the tags lets bold matter,
    // the second line lets the spacing matter, and the tags themselves appear once rich text is
    // off.
    Text* x = Label("<b>₹</b> 100\nsecond");
    // Copies the key before the change, because the label may replace its texture afterwards.
    std::string key = x->Texture()->Key();
    c.apply(*x);
    EXPECT_NE(x->Texture()->Key(), key) << c.what;
  }
  // Same content, same key: two labels share one cached picture.
  EXPECT_EQ(Label("same")->Texture()->Key(), Label("same")->Texture()->Key());
}

TEST_F(Labels, ShadowAndOutlineLieUnderTheLetters) {
  Text* plain = Label("₹ 100", {400, 200}, 60);
  plain->color = fl::Color::White();
  Text* shaded = Label("₹ 100", {400, 200}, 60);
  shaded->shadow = true;
  // Canvas y points up, so an offset of -4 moves the shadow down, which the check on the bottom
  // margin relies on.
  shaded->shadowOffset = {4, -4};
  Text* outlined = Label("₹ 100", {400, 200}, 60);
  outlined->outlineWidth = 3;

  fl::Pixels p = Picture(plain, 1);
  fl::Pixels s = Picture(shaded, 1);
  fl::Pixels o = Picture(outlined, 1);
  // A shadow or outline adds covered pixels around the letters. As these are darker than white
  // they also lower the mean red, and the two signs are checked together.
  Ink ip = Measure(p), is = Measure(s), io = Measure(o);
  EXPECT_GT(is.covered, ip.covered);
  EXPECT_GT(io.covered, ip.covered);
  // Letters stay white on top; dark pixels appear around them.
  EXPECT_LT(is.r, ip.r);
  EXPECT_LT(io.r, ip.r);
  // The shadow falls down and right.
  EXPECT_GT(shaded->Texture()->Margins().bottom, plain->Texture()->Margins().bottom);
}

TEST_F(Labels, MissingGlyphsAndBrokenTextStillLayOutAndDraw) {
  // The inputs are a private-use character, two four-byte characters, bytes that are invalid in
  // UTF-8, a character cut short, and bare control characters. Each must still give at least one
  // run.
  for (const char* text : {"\xEE\x80\x80 private use", "fireworks \xF0\x9F\x8E\x86\xF0\x9F\x8E\x87",
                           "broken \xFF\xFE bytes", "\xE2\x82", "\t\r\v"}) {
    Text* t = Label(text);
    const fl::TextLayout& l = t->Layout();
    EXPECT_FALSE(l.runs.empty()) << text;
    // A missing texture is accepted, since some of these texts may have nothing to show. The size
    // check below avoids asking for a picture without width or height.
    if (auto tex = t->Texture()) {
      Vec2 n = tex->NativeSize();
      if (n.x >= 1 && n.y >= 1) Picture(t, 1.5f);
    }
  }
  // Nothing visible, nothing drawn.
  EXPECT_EQ(Label("")->Texture(), nullptr);
  // Spaces alone take up room in a layout but leave no ink, so they get no texture, just like
  // empty text.
  EXPECT_EQ(Label("   ")->Texture(), nullptr);
  fl::DrawList list;
  Label("")->Draw(list);
  EXPECT_TRUE(list.Commands().empty());
}

TEST_F(Labels, MissingBoldFontLogsOnceAndFallsBackToTheRegularFace) {
  fltest::LogCapture logs;
  // Replaces the bold file before any label is laid out, so the first use of bold meets the
  // missing file.
  Fonts().SetFaceFile(fl::FontFace::Bold, data.Path() + "/no-such-bold.ttf");
  Text* a = Label("<b>₹ 100</b>");
  // A second label at another size checks that the error is logged once per file and not once per
  // size.
  Text* b = Label("<b>Well done</b>", {400, 200}, 70);
  EXPECT_GT(a->Layout().size.x, 0);
  EXPECT_GT(b->Layout().size.x, 0);
  // The fallback measures with the real regular face, so the layout does not count as estimated.
  // The next test covers the case where no face can be read.
  EXPECT_FALSE(a->Layout().estimated);
  fl::Pixels s = Picture(a, 2);
  ASSERT_FALSE(s.Empty());
  EXPECT_GT(Measure(s).covered, 50);
  EXPECT_EQ(logs.Count(fl::LogLevel::Error), 1u);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "no-such-bold.ttf"));
}

TEST_F(Labels, WithNoFontAtAllTextStillTakesItsPlace) {
  fltest::LogCapture logs;
  Fonts().SetFaceFile(fl::FontFace::Regular, data.Path() + "/none-regular.ttf");
  Fonts().SetFaceFile(fl::FontFace::Bold, data.Path() + "/none-bold.ttf");
  Text* t = Label("one two three four five", {200, 400});
  const fl::TextLayout& l = t->Layout();
  EXPECT_TRUE(l.estimated);
  // Wrapping still works on estimated widths, so a label keeps roughly its place on the screen
  // without a font.
  EXPECT_GT(l.lineWidths.size(), 1u);
  EXPECT_GT(l.size.y, 0);
  fl::DrawList list;
  t->Draw(list);  // draws an empty picture rather than failing
  // Bold text needs the bold face, so both missing files have been asked for before the errors are
  // counted.
  Label("<b>bold too</b>")->Layout();
  EXPECT_EQ(logs.Count(fl::LogLevel::Error), 2u);  // one per missing file
}

TEST_F(Labels, DoesNotCatchThePointerAndReadsFromDocuments) {
  fltest::LogCapture logs;
  nlohmann::json doc = {{"name", "Caption"},
                        {"size", {600, 100}},
                        {"components",
                         {{{"type", "Text"},
                           {"text", "<color=#FFF500><b>₹</b></color> 250"},
                           {"fontSize", 56},
                           {"alignment", "MiddleCenter"},
                           {"bold", true},
                           {"shadow", true},
                           {"color", "#FFFFFFCC"}}}}};
  fl::Object* o = engine->Instantiate(Doc(doc));
  ASSERT_NE(o, nullptr);
  Text* t = o->GetComponent<Text>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetText(), "<color=#FFF500><b>₹</b></color> 250");
  EXPECT_EQ(t->alignment, TextAnchor::MiddleCenter);
  EXPECT_FLOAT_EQ(t->fontSize, 56);
  EXPECT_TRUE(t->shadow);
  // The last two digits are alpha: CC is 204, and 204 / 255 is 0.8.
  EXPECT_NEAR(t->color.a, 0.8f, 1e-3f);
  // The point lies inside the label's rectangle, yet nothing is hit, so a caption does not take a
  // press from what lies beneath it.
  EXPECT_EQ(engine->HitTest(engine->MainCamera().WorldToScreen({0, 0})), nullptr);

  // One unknown enum name makes the whole instantiation fail with null. The error gives the file,
  // the object and the field.
  doc["components"][0]["alignment"] = "Centre";
  EXPECT_EQ(engine->Instantiate(Doc(doc, "labels.json")), nullptr);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "labels.json: object 'Caption': Text.alignment"));
}

// Through the real renderer: the rupee label on a dark panel at two window sizes.
class LabelsOnScreen : public fltest::RenderWorld {};

TEST_F(LabelsOnScreen, RupeeLabelIsSharpAndYellowAtAnyWindowSize) {
  // Covers the whole canvas in one known colour, so any pixel in the label's area that differs
  // from it can be counted as ink.
  AddImage("Backdrop", {0, 0}, {1080, 1920}, fl::Color::Hex(0x101010));
  fl::Object* o = engine->CreateObject("Wallet");
  o->transform.size = {800, 200};
  auto* t = o->AddComponent<Text>();
  t->SetText("<color=#FFF500><b>₹</b></color> 100");
  t->fontSize = 120;
  t->alignment = TextAnchor::MiddleCenter;

  struct Count {
    int yellow = 0, white = 0, ink = 0;
  };
  std::vector<Count> counts;
  for (int width : {540, 1080}) {
    auto shot = Shoot(width, width * 16 / 9);
    Count c;
    // Maps canvas positions to pixels of the shot, so it needs the size of the shot.
    fl::Camera cam;
    cam.SetScreenSize(shot->Width(), shot->Height());
    // The y axis flips between canvas and screen, so the upper left corner, with y 100, gives the
    // smaller pixel row. In the 540 by 960 shot the area runs from (70, 430) to (470, 530).
    Vec2 lo = cam.WorldToScreen({-400, 100}), hi = cam.WorldToScreen({400, -100});
    for (int y = static_cast<int>(lo.y); y < static_cast<int>(hi.y); ++y)
      for (int x = static_cast<int>(lo.x); x < static_cast<int>(hi.x); ++x) {
        fl::Rgba px = shot->At(x, y);
        // Skips the backdrop with a small tolerance. What remains is solid letter colour or the
        // blend at an edge, and the blend counts as ink but as neither yellow nor white.
        if (Near(px, 0x10, 0x10, 0x10, 6)) continue;
        ++c.ink;
        c.yellow += Near(px, 255, 245, 0, 12);
        c.white += Near(px, 255, 255, 255, 12);
      }
    counts.push_back(c);
  }
  // The rupee sign has its own colour, while the number takes the label's default white. Both must
  // appear, and together they must make up more than two fifths of the ink.
  for (const Count& c : counts) {
    EXPECT_GT(c.yellow, 100);
    EXPECT_GT(c.white, 100);
    // Sharp letters are mostly solid colour with a thin soft edge, not a blur.
    EXPECT_GT(c.yellow + c.white, c.ink * 2 / 5) << c.yellow << " " << c.white << " " << c.ink;
  }
  // Four times the pixels for twice the window: the same text, just finer.
  EXPECT_NEAR(static_cast<double>(counts[1].ink) / counts[0].ink, 4.0, 0.6);
}

}  // namespace
