/*
 * Turns label markup into styled runs in three passes. Tokenize cuts the input into text and
 * recognised tags, Pair marks the tags that close properly, and Parse walks the tokens with a
 * colour stack and a bold depth, handing visible text to Append. Pairing comes before the walk
 * because whether an opening tag counts depends on what follows it. Tokens are views into the
 * caller's string, while the runs own copies of their text.
 */
#include "platform/render/RichText.h"

namespace fl::RichText {

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class TagKind { OpenColor, CloseColor, OpenBold, CloseBold };

struct Token {
  bool isTag = false;
  TagKind kind{};
  Color color{};
  std::string_view source;  // the characters as written
  // Set by Pair; a tag left false is put out as its own characters.
  bool paired = false;
};

// A recognised tag starting at `s[i]` ('<'), or false.
bool ReadTag(std::string_view s, size_t i, Token& tag) {
  // The first '>' ends the candidate. In "<<b>" the first '<' gives the body "<b", which is no
  // tag, and Tokenize then finds the real one a character later.
  size_t close = s.find('>', i);
  if (close == std::string_view::npos) return false;
  std::string_view body = s.substr(i + 1, close - i - 1);
  tag.isTag = true;
  tag.source = s.substr(i, close - i + 1);
  if (body == "b")
    tag.kind = TagKind::OpenBold;
  else if (body == "/b")
    tag.kind = TagKind::CloseBold;
  else if (body == "/color")
    tag.kind = TagKind::CloseColor;
  else if (body.starts_with("color=") && ParseHexColor(body.substr(6), tag.color))
    tag.kind = TagKind::OpenColor;
  else
    return false;
  return true;
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  size_t textStart = 0;
  auto flushText = [&](size_t end) {
    if (end > textStart) tokens.push_back({false, {}, {}, s.substr(textStart, end - textStart)});
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '<') continue;
    Token tag;
    if (!ReadTag(s, i, tag)) continue;  // the '<' stays part of the text
    flushText(i);
    tokens.push_back(tag);
    // Stops on the '>' so that the loop's ++i steps past it: for "<b>" at 0, i becomes 2 and
    // textStart 3.
    i += tag.source.size() - 1;
    textStart = i + 1;
  }
  flushText(s.size());
  return tokens;
}

bool Opens(TagKind k) {
  return k == TagKind::OpenColor || k == TagKind::OpenBold;
}
TagKind Closer(TagKind open) {
  return open == TagKind::OpenColor ? TagKind::CloseColor : TagKind::CloseBold;
}

// Pairs tags like brackets: a closing tag pairs with the innermost open tag only when
// that tag is of its kind. A crossed closing tag is left unpaired (shown as text) and the
// open tag may still find its own closing tag further on.
void Pair(std::vector<Token>& tokens) {
  std::vector<size_t> open;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].isTag) continue;
    if (Opens(tokens[i].kind)) {
      open.push_back(i);
    } else if (!open.empty() && Closer(tokens[open.back()].kind) == tokens[i].kind) {
      // An opening tag that is never closed stays on top and blocks those outside it: in
      // "<b><color=#FF0000>x</b>" no tag pairs.
      tokens[open.back()].paired = tokens[i].paired = true;
      open.pop_back();
    }
  }
}

void Append(std::vector<TextRun>& runs, std::string_view text, const Color* color, bool bold) {
  if (text.empty()) return;
  TextRun style;
  style.hasColor = color != nullptr;
  if (color) style.color = *color;
  style.bold = bold;
  if (!runs.empty()) {
    TextRun& last = runs.back();
    // Merging here lets an unpaired tag shown as text join the text around it, and keeps
    // neighbouring runs different in style.
    if (last.hasColor == style.hasColor && (!style.hasColor || last.color == style.color) &&
        last.bold == style.bold) {
      last.text.append(text);
      return;
    }
  }
  style.text = std::string(text);
  runs.push_back(std::move(style));
}

}  // namespace

bool ParseHexColor(std::string_view text, Color& out) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  float c[4] = {1, 1, 1, 1};
  // Each pair of digits fills c[i / 2], so i = 1, 3, 5, 7 gives red, green, blue, alpha. With
  // seven characters alpha keeps its 1.
  for (size_t i = 1; i < text.size(); i += 2) {
    int hi = Hex(text[i]), lo = Hex(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

std::vector<TextRun> Parse(std::string_view markup) {
  std::vector<Token> tokens = Tokenize(markup);
  Pair(tokens);
  std::vector<TextRun> runs;
  std::vector<Color> colors;
  int boldDepth = 0;
  for (const Token& t : tokens) {
    // Looked up afresh for each token, since a push or pop can invalidate a pointer into the
    // vector.
    const Color* color = colors.empty() ? nullptr : &colors.back();
    if (!t.isTag || !t.paired) {
      Append(runs, t.source, color, boldDepth > 0);
      continue;
    }
    switch (t.kind) {
      case TagKind::OpenColor:
        colors.push_back(t.color);
        break;
      case TagKind::CloseColor:
        // The stack cannot be empty here: a paired closing tag has its opening tag earlier in the
        // list.
        colors.pop_back();
        break;
      case TagKind::OpenBold:
        ++boldDepth;
        break;
      case TagKind::CloseBold:
        --boldDepth;
        break;
    }
  }
  return runs;
}

std::vector<TextRun> Plain(std::string_view text) {
  std::vector<TextRun> runs;
  if (!text.empty()) runs.push_back({std::string(text), false, {}, false});
  return runs;
}

}  // namespace fl::RichText
