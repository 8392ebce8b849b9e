#pragma once
// Lines and positions of a label's text, in canvas units. Layout measures with the fonts
// at one fixed reference size and scales, so a label wraps and sizes the same in every
// window; the pixels are made later, at whatever size the screen needs (TextTexture).

#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/RichText.h"

namespace fl {

enum class HorizontalAlign { Left, Center, Right };

struct TextStyle {
  float fontSize = 40.0f;    // canvas units per em
  bool bold = false;         // every run bold, as if inside <b>
  float lineSpacing = 1.0f;  // multiple of the font's own line distance
  float wrapWidth = 0.0f;    // lines break at spaces to fit; <= 0: only at "\n"
  HorizontalAlign align = HorizontalAlign::Left;  // of each line within the block

  bool operator==(const TextStyle&) const = default;
};

// One run of one line, ready to draw.
struct PlacedRun {
  std::string text;
  bool hasColor = false;
  Color color{};
  bool bold = false;
  int line = 0;
  float x = 0.0f;  // left edge from the block's left edge (alignment included)
  float width = 0.0f;
};

struct TextLayout {
  std::vector<PlacedRun> runs;
  std::vector<float> lineWidths;  // without trailing spaces
  float fontSize = 0.0f;
  float lineAdvance = 0.0f;  // from one line's top to the next
  float lineHeight = 0.0f;   // the font's own height (ascent + descent)
  Vec2 size{};               // the block: widest line x all lines; (0, 0) for no text
  bool estimated = false;    // no font could be used: widths are guesses
};

class Fonts;

// Lays `runs` out in `style`, measured with `fonts` (null: estimated). Words longer than the
// wrap width are broken between characters; spaces at a wrapped line's ends take no room.
TextLayout LayOutText(Fonts* fonts, const std::vector<TextRun>& runs, const TextStyle& style);

// Width of `text` in one face at `fontSize` canvas units per em, as LayOutText measures it.
float MeasureText(Fonts* fonts, const std::string& text, bool bold, float fontSize);

}  // namespace fl
