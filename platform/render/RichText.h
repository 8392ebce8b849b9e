#pragma once
// The rich-text markup of labels: "<color=#FFF500><b>₹</b></color> 1234".
//
// Understood: <color=#RRGGBB>, <color=#RRGGBBAA>, </color>, <b>, </b>, nested in any
// depth. A tag takes effect only when it is properly paired: an opening tag needs its
// closing tag later on, and a closing tag must close the innermost tag still open.
// Everything else that looks like a tag (an unknown name, a bad colour, a missing '>',
// an unpaired or crossed tag) is shown as the characters it was written with, so a typo
// in a label is visible on screen instead of eating text. Tags are plain ASCII, so
// multi-byte characters pass through untouched.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"

namespace fl {

// A stretch of text in one style.
struct TextRun {
  std::string text;
  bool hasColor = false;  // false: the label's own colour
  Color color{};          // when hasColor
  bool bold = false;      // inside <b>..</b>

  bool operator==(const TextRun&) const = default;
};

namespace RichText {

// The runs of `markup`, in order; neighbouring runs always differ in style and none is
// empty. An empty text gives no runs.
std::vector<TextRun> Parse(std::string_view markup);

// One run holding `text` as it is (rich text switched off).
std::vector<TextRun> Plain(std::string_view text);

// Parses "#RRGGBB" or "#RRGGBBAA"; false (and `out` untouched) for anything else.
bool ParseHexColor(std::string_view text, Color& out);

}  // namespace RichText
}  // namespace fl
