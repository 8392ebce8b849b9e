#include "platform/render/Text.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/documents/Describe.h"
#include "platform/render/Fonts.h"
#include "platform/render/RichText.h"
#include "platform/render/Utf8.h"

namespace fl {

FL_COMPONENT_TYPE(Text) {
  type.Field("text",
             [](Text& t, const nlohmann::json& v, FieldContext& ctx) {
               std::string s;
               FieldCodec<std::string>::Read(v, s, ctx);
               t.SetText(s);
             })
      .Field("color", &Text::color)
      .Field("raycastTarget", &Text::raycastTarget)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("richText", &Text::richText)
      .Field("bold", &Text::bold)
      .Field("wrap", &Text::wrap)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("shadow", &Text::shadow)
      .Field("shadowColor", &Text::shadowColor)
      .Field("shadowOffset", &Text::shadowOffset)
      .Field("shadowSoftness", &Text::shadowSoftness)
      .Field("outlineWidth", &Text::outlineWidth)
      .Field("outlineColor", &Text::outlineColor);
}

namespace {

// The result doubles as a number in Draw, which reads Left, Center, Right as 0, 1, 2 and halves
// it, so the order of that enum matters.
HorizontalAlign Horizontal(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
      return HorizontalAlign::Left;
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
      return HorizontalAlign::Center;
    default:
      return HorizontalAlign::Right;
  }
}

// 0 for the top, 0.5 for the middle, 1 for the bottom row of anchors.
float VerticalFactor(TextAnchor a) {
  // Relies on TextAnchor listing three anchors per row, top row first: MiddleRight is 5, 5 / 3 is
  // 1, giving 0.5.
  int row = static_cast<int>(a) / 3;
  return static_cast<float>(row) * 0.5f;
}

}  // namespace

namespace {
// Labels are made and dropped on the main thread and the count only ever grows, so a label
// made where a dead one was never shows the dead one's words.
uint64_t g_lineages = 0;
}  // namespace

Text::Text() : lineage_(++g_lineages) {
  raycastTarget = false;
}

// Broken UTF-8 is repaired once, here, so everything downstream may step by character.
void Text::SetText(std::string_view text) {
  if (text == text_) return;
  text_ = Utf8Sanitize(text);
}

// Whatever can move a letter belongs in this snapshot; a setting left out would change without
// Layout noticing.
Text::Inputs Text::CurrentInputs() const {
  Inputs in;
  in.text = text_;
  in.richText = richText;
  in.style.fontSize = fontSize > 0.0f ? fontSize : 0.0f;
  in.style.bold = bold;
  in.style.lineSpacing = lineSpacing;
  in.style.wrapWidth = wrap ? GetTransform().size.x : 0.0f;
  // A rectangle with no width would put every character on a line of its own.
  if (wrap && in.style.wrapWidth <= 0.0f) in.style.wrapWidth = 0.0f;
  in.style.align = Horizontal(alignment);
  in.fontGeneration = fonts_ ? fonts_->Generation() : 0;
  return in;
}

TextEffects Text::CurrentEffects() const {
  TextEffects fx;
  fx.shadow = shadow;
  fx.shadowColor = shadowColor;
  fx.shadowOffset = shadowOffset;
  fx.shadowSoftness = shadowSoftness;
  fx.outlineWidth = outlineWidth;
  fx.outlineColor = outlineColor;
  return fx;
}

const TextLayout& Text::Layout() {
  // Asked for once even if the answer is null, and before CurrentInputs, which reads the font
  // generation through fonts_.
  if (!fontsAsked_) {
    fontsAsked_ = true;
    fonts_ = GetEngine().Service<Fonts>();
  }
  Inputs in = CurrentInputs();
  if (!hasLayout_ || !(in == laidOut_)) {
    auto runs = in.richText ? RichText::Parse(in.text) : RichText::Plain(in.text);
    layout_ = LayOutText(fonts_.get(), runs, in.style);
    laidOut_ = std::move(in);
    hasLayout_ = true;
    // The old picture shows the old lines, and Texture's own checks look only at colour and
    // effects.
    texture_.reset();
  }
  return layout_;
}

std::shared_ptr<const TextTexture> Text::Texture() {
  const TextLayout& layout = Layout();
  if (layout.runs.empty()) return nullptr;
  Color rgb{color.r, color.g, color.b, 1.0f};
  TextEffects fx = CurrentEffects();
  if (!texture_ || !(textureColor_ == rgb) || !(textureEffects_ == fx)) {
    texture_ = std::make_shared<TextTexture>(layout, rgb, fx, fonts_, lineage_);
    textureColor_ = rgb;
    textureEffects_ = fx;
  }
  return texture_;
}

void Text::Draw(DrawList& list) {
  std::shared_ptr<const TextTexture> texture = Texture();
  if (!texture) return;
  const Transform& t = GetTransform();
  Vec2 lo = t.RectMin(), hi = t.RectMax();
  Vec2 block = texture->Layout().size;
  const TextMargins& m = texture->Margins();

  float h = static_cast<float>(static_cast<int>(Horizontal(alignment))) * 0.5f;
  float v = VerticalFactor(alignment);
  // The factors share out the slack: a block 80 wide centred in 200 starts 60 in. A block larger
  // than the rectangle makes the slack negative and sticks out, evenly on both sides when centred.
  float left = lo.x + (hi.x - lo.x - block.x) * h;
  float top = hi.y - (hi.y - lo.y - block.y) * v;

  Affine world = t.WorldMatrix();
  Vec2 quadMin{left - m.left, top - block.y - m.bottom};
  Vec2 quadMax{left + block.x + m.right, top + m.top};
  // An unrotated, unscaled label gets corners on whole window pixels: the letters are
  // rasterised for the pixel grid and stay sharp only when drawn one texel per pixel.
  if (world.b == 0.0f && world.c == 0.0f && world.a == 1.0f && world.d == 1.0f) {
    const Camera& camera = GetEngine().MainCamera();
    auto snap = [&](Vec2 local) {
      Vec2 screen = camera.WorldToScreen(world.Apply(local));
      Vec2 snapped = camera.ScreenToWorld({std::round(screen.x), std::round(screen.y)});
      // Back to local coordinates: AddQuad gets the world matrix as well, and here that matrix is
      // a pure translation.
      return snapped - world.Translation();
    };
    quadMin = snap(quadMin);
    quadMax = snap(quadMax);
  }
  // The label's rgb is already in the pixels, so only the tint's rgb and the drawn alpha are
  // passed.
  Color c = DrawnColor();
  list.AddQuad(texture, world, quadMin, quadMax, {stateTint.r, stateTint.g, stateTint.b, c.a});
}

}  // namespace fl
