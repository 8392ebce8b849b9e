#pragma once
// A laid-out label as a picture: the renderer asks for it at the pixel size the window
// needs, and every run is drawn with the font at that size, so text is crisp at any
// window size. Plain runs take the label's colour; tagged runs keep their own. Optional
// soft shadow and outline are drawn under the letters, in a margin around the block.

#include <memory>
#include <string>

#include "platform/render/DrawList.h"
#include "platform/render/TextLayout.h"

namespace fl {

class Fonts;

struct TextEffects {
  bool shadow = false;
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.6f};
  Vec2 shadowOffset{3.0f, -3.0f};  // canvas units, y up
  float shadowSoftness = 3.0f;     // blur radius, canvas units
  float outlineWidth = 0.0f;       // canvas units; 0: none
  Color outlineColor{0.0f, 0.0f, 0.0f, 1.0f};

  bool operator==(const TextEffects&) const = default;
};

// Room left around the text block for the effects, in canvas units.
struct TextMargins {
  float left = 0, top = 0, right = 0, bottom = 0;
};

class TextTexture : public TextureSource {
 public:
  // `baseColor`: the colour of runs without a colour tag (its alpha is ignored: the
  // label's alpha is applied when drawing, so fades do not redraw the text). `fonts` draw
  // the letters; without them the picture is empty.
  // `lineage`: the label's, so that its pictures replace one another (TextureSource).
  TextTexture(TextLayout layout, Color baseColor, TextEffects effects, std::shared_ptr<Fonts> fonts,
              uint64_t lineage = 0);

  const std::string& Key() const override { return key_; }
  // The block plus the margins.
  Vec2 NativeSize() const override;
  Pixels Rasterize(int width, int height) const override;
  bool KeepsResolution() const override { return true; }
  uint64_t Lineage() const override { return lineage_; }

  const TextLayout& Layout() const { return layout_; }
  const TextMargins& Margins() const { return margins_; }

 private:
  TextLayout layout_;
  Color baseColor_;
  TextEffects effects_;
  TextMargins margins_;
  std::shared_ptr<Fonts> fonts_;
  std::string key_;
  uint64_t lineage_;
};

}  // namespace fl
