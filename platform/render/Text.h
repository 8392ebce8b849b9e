#pragma once
// A label ("Text" in documents): text in DejaVu Sans within the object's rectangle, with
// rich-text colour and bold tags, wrapping, nine alignments and an optional soft shadow
// or outline. Sizes are canvas units, so a label looks the same at any window size; the
// letters are drawn at the window's pixel size, so they stay sharp.
//
// Game code may set the text every frame: nothing is measured or drawn again unless the
// text or a setting actually changed. Labels do not catch the pointer (raycastTarget is
// false), so a button's caption never takes the button's press.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/ComponentType.h"
#include "platform/render/Graphic.h"
#include "platform/render/TextLayout.h"
#include "platform/render/TextTexture.h"

namespace fl {

class Fonts;

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<TextAnchor> {
  static constexpr std::pair<const char*, TextAnchor> names[] = {
      {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
      {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
      {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
      {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
      {"LowerRight", TextAnchor::LowerRight},
  };
};

class Text : public Graphic {
  FL_COMPONENT(Text)

 public:
  Text();

  float fontSize = 40.0f;                        // canvas units per em
  TextAnchor alignment = TextAnchor::UpperLeft;  // of the text block in the rectangle
  bool richText = true;                          // <color=..> and <b> are tags, not text
  bool bold = false;                             // all of it bold
  bool wrap = true;                              // break lines to fit the rectangle's width
  float lineSpacing = 1.0f;                      // multiple of the font's line distance
  bool shadow = false;                           // soft dark copy under the letters
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.6f};
  Vec2 shadowOffset{3.0f, -3.0f};  // canvas units, y up
  float shadowSoftness = 3.0f;     // blur radius, canvas units
  float outlineWidth = 0.0f;       // canvas units; 0: no outline
  Color outlineColor{0.0f, 0.0f, 0.0f, 1.0f};

  void SetText(std::string_view text);
  const std::string& GetText() const { return text_; }

  // The text as it is laid out with the current settings and rectangle width.
  const TextLayout& Layout();
  // Width and height the text takes, canvas units.
  Vec2 PreferredSize() { return Layout().size; }
  // What Draw shows; null for no text.
  std::shared_ptr<const TextTexture> Texture();

  void Draw(DrawList& list) override;

 private:
  struct Inputs {
    std::string text;
    bool richText = true;
    TextStyle style;
    int fontGeneration = 0;
    bool operator==(const Inputs&) const = default;
  };
  Inputs CurrentInputs() const;
  TextEffects CurrentEffects() const;

  std::string text_;
  Inputs laidOut_;
  bool hasLayout_ = false;
  TextLayout layout_;
  std::shared_ptr<const TextTexture> texture_;
  std::shared_ptr<Fonts> fonts_;  // the engine's, asked for at the first layout
  bool fontsAsked_ = false;
  Color textureColor_{};
  TextEffects textureEffects_{};
  const uint64_t lineage_;  // of this label's pictures, unique in the program
};

}  // namespace fl
