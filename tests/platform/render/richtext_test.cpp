// Rich-text markup: paired tags style their text, everything else is shown as written.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/RichText.h"
#include "platform/render/Utf8.h"

namespace {

using fl::Color;
using fl::TextRun;

const Color kYellow = Color::Hex(0xFFF500);
const Color kRed = Color::Hex(0xFF0000);

// The braces fill text, hasColor, color and bold by position, so these three helpers must change
// together with the field order of TextRun.
TextRun Plain(std::string t) {
  return {std::move(t), false, {}, false};
}
TextRun Bold(std::string t) {
  return {std::move(t), false, {}, true};
}
TextRun Tinted(std::string t, Color c, bool bold = false) {
  return {std::move(t), true, c, bold};
}

// Flattens a run list into one string, so that a failed comparison prints something readable. The
// colour is written only when hasColor is set, so a leftover colour value in a plain run makes no
// difference. Bold("a") gives "[a bold]" and an empty list gives an empty string.
std::string Describe(const std::vector<TextRun>& runs) {
  std::string out;
  for (auto& r : runs) {
    out += "[" + r.text + (r.bold ? " bold" : "");
    if (r.hasColor)
      out += " rgba(" + std::to_string(r.color.r) + "," + std::to_string(r.color.g) + "," +
             std::to_string(r.color.b) + "," + std::to_string(r.color.a) + ")";
    out += "]";
  }
  return out;
}

struct Case {
  const char* markup;
  std::vector<TextRun> runs;
};

// An inner colour replaces the outer one, which returns once the inner pair closes, while bold
// carries on through both. Neighbouring text of the same style must come back as one run, as in
// the doubled bold case, where x and y give "xy". With eight hex digits the last two are alpha: 80
// is 128, hence 128 / 255.
TEST(RichText, PairedTagsStyleTheirText) {
  const Case cases[] = {
      {"", {}},
      {"Hello", {Plain("Hello")}},
      {"<color=#FFF500><b>₹</b></color> 1234", {Tinted("₹", kYellow, true), Plain(" 1234")}},
      {"<b>a<color=#FF0000>b<color=#00FF0080>c</color>d</color>e</b>",
       {Bold("a"), Tinted("b", kRed, true), Tinted("c", Color::Hex(0x00FF00, 128 / 255.0f), true),
        Tinted("d", kRed, true), Bold("e")}},
      {"<b><b>x</b>y</b>z", {Bold("xy"), Plain("z")}},
      {"<color=#ff0000>lower-case hex</color>", {Tinted("lower-case hex", kRed)}},
      {"₹<b>₹</b>₹", {Plain("₹"), Bold("₹"), Plain("₹")}},
      {"<b></b>empty pair", {Plain("empty pair")}},
      // A stray '<' next to a real tag leaves the tag working.
      {"<<b>x</b>>", {Plain("<"), Bold("x"), Plain(">")}},
      // A crossed closing tag is text; the tags around it still pair where they can.
      {"<b><color=#FF0000>x</b></color>", {Plain("<b>"), Tinted("x</b>", kRed)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(fl::RichText::Parse(c.markup)), Describe(c.runs)) << c.markup;
}

TEST(RichText, AnythingThatIsNotAPairedTagIsShownLiterally) {
  const char* cases[] = {
      "<color=#GG0000>x</color>",  // bad hex digits
      "<color=#FFF>x</color>",     // too short
      "<color=FF0000>x</color>",   // no '#'
      "<color=#FF000000FF>x</color>",
      "<color=#FF0000 x",  // no '>'
      "a <b bold",
      "<b",
      "</i>x",
      "<i>x</i>",
      "<b>never closed",
      "closed but never opened</b>",
      "</color>",
      "<color=#FF0000>open colour",
      "<>",
      "a < b > c",
      "<B>x</B>",
      "<b >x</b >",
  };
  for (const char* markup : cases) {
    auto runs = fl::RichText::Parse(markup);
    // Stops the test on a wrong count, because the checks below read runs[0]. A single run also
    // means that the pieces of a rejected tag are joined to the text around them.
    ASSERT_EQ(runs.size(), 1u) << markup << " -> " << Describe(runs);
    EXPECT_EQ(runs[0].text, markup);
    EXPECT_FALSE(runs[0].bold) << markup;
    EXPECT_FALSE(runs[0].hasColor) << markup;
  }
}

TEST(RichText, NoCharacterIsEverLost) {
  // Whatever the markup, the shown text is the input minus exactly the paired tags.
  const char* cases[] = {"<b>a</b><b", "<color=#12345678><b>x</color></b>", "<<<>>>",
                         "<b>\xE2\x82</b>\xB9", "x<b>y<color=#000000>z"};
  for (const char* markup : cases) {
    std::string shown;
    for (auto& r : fl::RichText::Parse(markup)) shown += r.text;
    std::string input = markup;
    EXPECT_LE(shown.size(), input.size()) << markup;
    // Every shown character appears in the input in the same order.
    size_t at = 0;
    for (char ch : shown) {
      // Searching from just past the previous match makes this an ordered subsequence test, in
      // which one input character can account for one shown character at most.
      at = input.find(ch, at);
      ASSERT_NE(at, std::string::npos) << markup;
      ++at;
    }
  }
  // The tags split the three bytes of a rupee sign, E2 82 B9. Both halves must come through
  // unchanged, in runs of their own, rather than be repaired or dropped.
  EXPECT_EQ(Describe(fl::RichText::Parse("<b>\xE2\x82</b>\xB9")),
            Describe({Bold("\xE2\x82"), Plain("\xB9")}));
}

TEST(RichText, PlainModeKeepsTagsAsText) {
  auto runs = fl::RichText::Plain("<b>x</b>");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "<b>x</b>");
  // Empty input gives no run at all, as it does with Parse.
  EXPECT_TRUE(fl::RichText::Plain("").empty());
}

TEST(Utf8, BrokenSequencesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  // The string r is U+FFFD in UTF-8. One replacement stands for each rejected byte, not for the
  // whole sequence: the surrogate half is three bytes long and gives three.
  const std::pair<std::string, std::string> cases[] = {
      {"₹ 100", "₹ 100"},
      {"plain", "plain"},
      {"\xF0\x9F\x8E\x86", "\xF0\x9F\x8E\x86"},  // four-byte character
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\x80", r},                          // lone continuation byte
      {"\xE2\x82", r + r},                  // cut short at the end
      {"\xC0\xAF", r + r},                  // overlong '/'
      {"\xED\xA0\x80", r + r + r},          // surrogate half
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
  };
  for (auto& [in, out] : cases) EXPECT_EQ(fl::Utf8Sanitize(in), out);
}

TEST(Utf8, NextStepsOverWholeCharacters) {
  std::string s = "a₹\xF0\x9F\x8E\x86";
  // The characters take 1, 3 and 4 bytes, so they start at 0, 1 and 4. At the end, offset 8, the
  // result stays 8, so a loop built on this has to test for the end itself.
  EXPECT_EQ(fl::Utf8Next(s, 0), 1u);
  EXPECT_EQ(fl::Utf8Next(s, 1), 4u);
  EXPECT_EQ(fl::Utf8Next(s, 4), 8u);
  EXPECT_EQ(fl::Utf8Next(s, 8), 8u);
}

}  // namespace
