#include "platform/render/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Fonts.h"
#include "platform/render/Utf8.h"

namespace fl {

namespace {

// Text is measured at this many pixels per em and scaled to the label's size: large
// enough that rounding each measurement to whole pixels stays invisible.
constexpr int kMeasurePixels = 64;
// Without any font, a character is taken as this many em wide and lines this tall.
constexpr float kEstimatedAdvance = 0.55f;
constexpr float kEstimatedHeight = 1.17f;

float Measure(Fonts* fonts, const std::string& text, bool bold, float fontSize, bool* estimated) {
  if (text.empty()) return 0.0f;
  int w = 0, h = 0;
  if (fonts &&
      fonts->Measure(bold ? FontFace::Bold : FontFace::Regular, kMeasurePixels, text, w, h))
    return static_cast<float>(w) * fontSize / kMeasurePixels;
  if (estimated) *estimated = true;
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); i = Utf8Next(text, i)) ++chars;
  return static_cast<float>(chars) * kEstimatedAdvance * fontSize;
}

enum class AtomKind { Word, Space, Newline };

// A piece of one run that is all word characters, all spaces, or one line break.
struct Atom {
  AtomKind kind;
  size_t run;
  std::string text;
  float width = 0.0f;
};

std::vector<Atom> Split(const std::vector<TextRun>& runs) {
  std::vector<Atom> atoms;
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::string& t = runs[r].text;
    size_t i = 0;
    while (i < t.size()) {
      if (t[i] == '\n') {
        atoms.push_back({AtomKind::Newline, r, "\n"});
        ++i;
        continue;
      }
      bool space = t[i] == ' ';
      size_t j = i;
      while (j < t.size() && t[j] != '\n' && (t[j] == ' ') == space) ++j;
      atoms.push_back({space ? AtomKind::Space : AtomKind::Word, r, t.substr(i, j - i)});
      i = j;
    }
  }
  return atoms;
}

class LineBuilder {
 public:
  LineBuilder(Fonts* fonts, const std::vector<TextRun>& runs, const TextStyle& style,
              bool* estimated)
      : fonts_(fonts), runs_(runs), style_(style), estimated_(estimated) {}

  void Place(const Atom& a) {
    if (!a.text.empty()) line_.push_back({a.run, a.text, x_, a.width});
    x_ += a.width;
  }
  bool Empty() const { return line_.empty(); }
  float X() const { return x_; }

  // Ends the current line; trailing spaces were never placed, so x is its width.
  void Break() {
    lines_.push_back(std::move(line_));
    widths_.push_back(x_);
    line_.clear();
    x_ = 0.0f;
  }

  // A word wider than a whole line: as many characters per line as fit, at least one.
  void PlaceBroken(const std::vector<Atom>& word, float limit) {
    for (const Atom& a : word) {
      bool bold = Bold(a.run);
      size_t start = 0;
      float startX = x_;
      for (size_t i = 0; i < a.text.size();) {
        size_t next = Utf8Next(a.text, i);
        float w = Measure(fonts_, a.text.substr(i, next - i), bold, style_.fontSize, estimated_);
        if (x_ + w > limit && !(Empty() && i == start)) {
          if (i > start)
            line_.push_back({a.run, a.text.substr(start, i - start), startX, x_ - startX});
          Break();
          start = i;
          startX = 0.0f;
        }
        x_ += w;
        i = next;
      }
      if (a.text.size() > start)
        line_.push_back({a.run, a.text.substr(start), startX, x_ - startX});
    }
  }

  bool Bold(size_t run) const { return style_.bold || runs_[run].bold; }

  struct Piece {
    size_t run;
    std::string text;
    float x;
    float width;
  };
  std::vector<std::vector<Piece>> lines_;
  std::vector<float> widths_;

 private:
  Fonts* fonts_;
  const std::vector<TextRun>& runs_;
  const TextStyle& style_;
  bool* estimated_;
  std::vector<Piece> line_;
  float x_ = 0.0f;
};

}  // namespace

float MeasureText(Fonts* fonts, const std::string& text, bool bold, float fontSize) {
  return Measure(fonts, text, bold, fontSize, nullptr);
}

TextLayout LayOutText(Fonts* fonts, const std::vector<TextRun>& input, const TextStyle& style) {
  TextLayout out;
  out.fontSize = style.fontSize;
  std::vector<TextRun> runs = input;
  for (TextRun& r : runs) r.text = Utf8Sanitize(r.text);

  float unit = style.fontSize / kMeasurePixels;
  int height = 0, lineSkip = 0;
  if (fonts && fonts->LineMetrics(FontFace::Regular, kMeasurePixels, height, lineSkip)) {
    out.lineHeight = static_cast<float>(height) * unit;
    out.lineAdvance = static_cast<float>(lineSkip) * unit * style.lineSpacing;
  } else {
    out.estimated = true;
    out.lineHeight = kEstimatedHeight * style.fontSize;
    out.lineAdvance = out.lineHeight * style.lineSpacing;
  }
  if (runs.empty()) return out;

  std::vector<Atom> atoms = Split(runs);
  LineBuilder lines(fonts, runs, style, &out.estimated);
  for (Atom& a : atoms)
    if (a.kind != AtomKind::Newline)
      a.width = Measure(fonts, a.text, lines.Bold(a.run), style.fontSize, &out.estimated);

  const bool wrap = style.wrapWidth > 0.0f;
  bool wrapped = false;  // the current line began at a wrap, not at "\n" or the start
  std::vector<const Atom*> spaces;
  for (size_t i = 0; i < atoms.size();) {
    const Atom& a = atoms[i];
    if (a.kind == AtomKind::Newline) {
      lines.Break();
      spaces.clear();
      wrapped = false;
      ++i;
      continue;
    }
    if (a.kind == AtomKind::Space) {
      spaces.push_back(&a);
      ++i;
      continue;
    }
    // A word may span runs ("<b>he</b>llo"): it breaks only as a whole.
    std::vector<Atom> word;
    float wordWidth = 0.0f;
    for (; i < atoms.size() && atoms[i].kind == AtomKind::Word; ++i) {
      word.push_back(atoms[i]);
      wordWidth += atoms[i].width;
    }
    float spaceWidth = 0.0f;
    for (const Atom* s : spaces) spaceWidth += s->width;
    bool keepSpaces = !(lines.Empty() && wrapped);
    float needed = lines.X() + (keepSpaces ? spaceWidth : 0.0f) + wordWidth;
    if (wrap && !lines.Empty() && needed > style.wrapWidth) {
      lines.Break();
      wrapped = true;
      keepSpaces = false;
    }
    if (keepSpaces)
      for (const Atom* s : spaces) lines.Place(*s);
    spaces.clear();
    if (wrap && lines.X() + wordWidth > style.wrapWidth) {
      lines.PlaceBroken(word, style.wrapWidth);
      wrapped = true;
    } else {
      for (const Atom& w : word) lines.Place(w);
    }
  }
  lines.Break();

  float blockWidth = 0.0f;
  for (float w : lines.widths_) blockWidth = std::max(blockWidth, w);
  float alignFactor = style.align == HorizontalAlign::Left     ? 0.0f
                      : style.align == HorizontalAlign::Center ? 0.5f
                                                               : 1.0f;
  for (size_t li = 0; li < lines.lines_.size(); ++li) {
    float offset = (blockWidth - lines.widths_[li]) * alignFactor;
    float previousEnd = -1.0f;
    for (auto& p : lines.lines_[li]) {
      const TextRun& r = runs[p.run];
      bool bold = lines.Bold(p.run);
      // Pieces of one style that sit side by side are drawn as one string, so the font's
      // kerning applies across them.
      PlacedRun* last = out.runs.empty() ? nullptr : &out.runs.back();
      if (last && last->line == static_cast<int>(li) && last->bold == bold &&
          last->hasColor == r.hasColor && (!r.hasColor || last->color == r.color) &&
          std::fabs(previousEnd - p.x) < 1e-3f) {
        last->text += p.text;
        last->width += p.width;
      } else {
        out.runs.push_back(
            {p.text, r.hasColor, r.color, bold, static_cast<int>(li), offset + p.x, p.width});
      }
      previousEnd = p.x + p.width;
    }
  }
  out.lineWidths = lines.widths_;
  size_t n = lines.lines_.size();
  out.size = {blockWidth, static_cast<float>(n - 1) * out.lineAdvance + out.lineHeight};
  return out;
}

}  // namespace fl
