/*
 * Turns a finished text layout into an RGBA picture of the requested pixel size. The constructor
 * settles the margins and the key string; Rasterize scales canvas units to pixels, gets one
 * coverage mask per run from the fonts, and lays shadow, outlines and letters, in that order, on a
 * premultiplied float canvas. The canvas is converted to 8-bit straight alpha at the very end.
 * Margins and blur radius are derived from the same settings and must be changed together.
 */
#include "platform/render/TextTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/render/Fonts.h"

namespace fl {

namespace {

// Glyphs may reach a little past their advance box (bold overhangs, "j" tails); this much
// of an em is kept free on each side so nothing is clipped.
constexpr float kSidePad = 0.1f;

// Premultiplied RGBA floats: "over" is then one multiply-add per channel, and partly
// covered edges keep their true colour when layers meet.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4, 0.0f) {}

  // Lays `coverage` (0..1 per pixel, cw x ch, top-left at x, y) over the canvas in `c`.
  void Over(const std::vector<float>& coverage, int cw, int ch, int x, int y, Color c) {
    for (int j = 0; j < ch; ++j) {
      int ty = y + j;
      // Clipping is per pixel, so x and y may be negative, as with an outline that starts left of
      // the canvas.
      if (ty < 0 || ty >= h_) continue;
      for (int i = 0; i < cw; ++i) {
        int tx = x + i;
        if (tx < 0 || tx >= w_) continue;
        // Half coverage in a colour of alpha 0.6 gives 0.3, so 0.7 of what lies below is kept.
        float a = coverage[static_cast<size_t>(j) * cw + i] * c.a;
        if (a <= 0.0f) continue;
        float* d = &px_[(static_cast<size_t>(ty) * w_ + tx) * 4];
        float keep = 1.0f - a;
        d[0] = c.r * a + d[0] * keep;
        d[1] = c.g * a + d[1] * keep;
        d[2] = c.b * a + d[2] * keep;
        d[3] = a + d[3] * keep;
      }
    }
  }

  void WriteTo(Pixels& s) const {
    for (int y = 0; y < h_; ++y) {
      uint8_t* row = s.Row(y);
      const float* p = &px_[static_cast<size_t>(y) * w_ * 4];
      for (int x = 0; x < w_; ++x, p += 4, row += 4) {
        float a = std::min(p[3], 1.0f);
        // Written as a negation so that NaN lands here too; the division below then never sees
        // zero.
        if (!(a > 0.0f)) {
          row[0] = row[1] = row[2] = row[3] = 0;
          continue;
        }
        // Undoes the premultiplication: red 0.25 at alpha 0.5 gives 0.25 * 510 = 127.5, stored as
        // 128. The caps keep rounding errors within a byte.
        float inv = 255.0f / a;
        row[0] = static_cast<uint8_t>(std::min(p[0] * inv, 255.0f) + 0.5f);
        row[1] = static_cast<uint8_t>(std::min(p[1] * inv, 255.0f) + 0.5f);
        row[2] = static_cast<uint8_t>(std::min(p[2] * inv, 255.0f) + 0.5f);
        row[3] = static_cast<uint8_t>(a * 255.0f + 0.5f);
      }
    }
  }

 private:
  int w_, h_;
  std::vector<float> px_;
};

// A running box sum over `n` values `stride` apart, from `in` to `out`.
void BoxLine(const float* in, float* out, int n, size_t stride, int radius) {
  const float norm = 1.0f / static_cast<float>(2 * radius + 1);
  float sum = 0.0f;
  // The window of the first value reaches only forward; whatever lies outside the line counts as
  // zero. With radius 1, the values 0, 3, 0 become 1, 1, 1.
  for (int k = 0; k <= radius && k < n; ++k) sum += in[k * stride];
  for (int k = 0; k < n; ++k) {
    out[k * stride] = sum * norm;
    int leaving = k - radius, entering = k + radius + 1;
    if (leaving >= 0) sum -= in[leaving * stride];
    if (entering < n) sum += in[entering * stride];
  }
}

// Three box passes per axis come close to a Gaussian; cheap enough for labels, which are
// only drawn again when they change.
void Blur(std::vector<float>& a, int w, int h, int radius) {
  if (radius <= 0) return;
  std::vector<float> tmp(a.size());
  for (int i = 0; i < 3; ++i) {
    // Rows go from `a` to `tmp` and columns back, so each round ends in `a`. BoxLine cannot work
    // in place: it still reads the leaving value after writing that position.
    for (int y = 0; y < h; ++y)
      BoxLine(&a[static_cast<size_t>(y) * w], &tmp[static_cast<size_t>(y) * w], w, 1, radius);
    for (int x = 0; x < w; ++x)
      BoxLine(&tmp[static_cast<size_t>(x)], &a[static_cast<size_t>(x)], h, static_cast<size_t>(w),
              radius);
  }
}

std::string Hex(Color c) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4f,%.4f,%.4f,%.4f", c.r, c.g, c.b, c.a);
  return buf;
}

}  // namespace

TextTexture::TextTexture(TextLayout layout, Color baseColor, TextEffects effects,
                         std::shared_ptr<Fonts> fonts, uint64_t lineage)
    : layout_(std::move(layout)),
      baseColor_(baseColor),
      effects_(effects),
      fonts_(std::move(fonts)),
      lineage_(lineage) {
  // Done before the key is built, so labels that differ only in alpha get the same key.
  baseColor_.a = 1.0f;
  float pad = kSidePad * layout_.fontSize;
  float outline = std::max(0.0f, effects_.outlineWidth);
  margins_ = {pad + outline, outline, pad + outline, outline};
  if (effects_.shadow) {
    // Rasterize blurs three times with half the softness as radius, so the shadow spreads 3 * 0.5
    // = 1.5 times the softness.
    float blur = std::max(0.0f, effects_.shadowSoftness) * 1.5f;
    Vec2 o = effects_.shadowOffset;
    margins_.left = std::max(margins_.left, pad + blur - o.x);
    margins_.right = std::max(margins_.right, pad + blur + o.x);
    // y points up, so a negative offset needs room below. The default offset -3 and softness 3 ask
    // for 4.5 - 3 = 1.5 above and 4.5 + 3 = 7.5 below.
    margins_.top = std::max(margins_.top, blur + o.y);
    margins_.bottom = std::max(margins_.bottom, blur - o.y);
  }

  char head[160];
  // The font generation is part of the key, so a picture made under another generation is not
  // taken for this one.
  std::snprintf(head, sizeof head, "text|f%d|%.3f|%.3f|%.3f|%.3f|%d|%s|",
                fonts_ ? fonts_->Generation() : 0, layout_.fontSize, layout_.lineAdvance,
                layout_.size.x, layout_.size.y, effects_.shadow ? 1 : 0, Hex(baseColor_).c_str());
  key_ = head;
  // Effect settings enter the key only when the effect is drawn; recolouring a disabled shadow
  // changes nothing.
  if (effects_.shadow) {
    char fx[160];
    std::snprintf(fx, sizeof fx, "s%s|%.3f|%.3f|%.3f|", Hex(effects_.shadowColor).c_str(),
                  effects_.shadowOffset.x, effects_.shadowOffset.y, effects_.shadowSoftness);
    key_ += fx;
  }
  if (effects_.outlineWidth > 0.0f) {
    char fx[80];
    std::snprintf(fx, sizeof fx, "o%s|%.3f|", Hex(effects_.outlineColor).c_str(),
                  effects_.outlineWidth);
    key_ += fx;
  }
  // The text is appended outside the fixed buffer, so a long run is not cut short in the key.
  for (const PlacedRun& r : layout_.runs) {
    char run[120];
    std::snprintf(run, sizeof run, "\x1f%d|%.3f|%d|%s|", r.line, r.x, r.bold ? 1 : 0,
                  r.hasColor ? Hex(r.color).c_str() : "-");
    key_ += run;
    key_ += r.text;
  }
}

Vec2 TextTexture::NativeSize() const {
  // Without runs the margins are dropped too, which makes Rasterize return an empty picture.
  if (layout_.runs.empty()) return {0.0f, 0.0f};
  return {layout_.size.x + margins_.left + margins_.right,
          layout_.size.y + margins_.top + margins_.bottom};
}

Pixels TextTexture::Rasterize(int width, int height) const {
  Vec2 native = NativeSize();
  if (width <= 0 || height <= 0 || native.x <= 0.0f || native.y <= 0.0f || !fonts_) return {};
  // A native size of 100 x 50 asked for at 201 x 100 gives 2.01 and 2.0; a font of 40 units is
  // then drawn at 80 pixels.
  float sx = static_cast<float>(width) / native.x;
  float sy = static_cast<float>(height) / native.y;
  // The renderer may round the two sides up by different amounts; letters drawn at the
  // smaller of the two scales never run past the space laid out for them.
  int pixels = std::max(1, static_cast<int>(std::floor(layout_.fontSize * std::min(sx, sy))));

  struct Placed {
    // Points into layout_.runs, which stays unchanged during this const call.
    const PlacedRun* run;
    FontFace face;
    Coverage glyphs;
    int x, y;
  };
  std::vector<Placed> placed;
  for (const PlacedRun& r : layout_.runs) {
    Placed p{&r,
             r.bold ? FontFace::Bold : FontFace::Regular,
             {},
             static_cast<int>(std::lround((margins_.left + r.x) * sx)),
             static_cast<int>(std::lround((margins_.top + r.line * layout_.lineAdvance) * sy))};
    // A run that fails to draw is left out of the shadow, outline and letter passes alike.
    if (fonts_->Draw(p.face, pixels, 0, r.text, p.glyphs)) placed.push_back(std::move(p));
  }

  Canvas canvas(width, height);
  if (effects_.shadow) {
    Coverage mask;
    mask.w = width;
    mask.h = height;
    mask.a.assign(static_cast<size_t>(width) * height, 0.0f);
    int ox = static_cast<int>(std::lround(effects_.shadowOffset.x * sx));
    // Flipped because pixel rows count downwards: an offset of -3 at scale 2 moves the shadow 6
    // rows down.
    int oy = static_cast<int>(std::lround(-effects_.shadowOffset.y * sy));
    for (const Placed& p : placed)
      for (int j = 0; j < p.glyphs.h; ++j)
        for (int i = 0; i < p.glyphs.w; ++i) {
          int x = p.x + ox + i, y = p.y + oy + j;
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          float& m = mask.a[static_cast<size_t>(y) * width + x];
          // The maximum, not the sum, so overlapping runs do not make the shadow darker where they
          // meet.
          m = std::max(m, p.glyphs.a[static_cast<size_t>(j) * p.glyphs.w + i]);
        }
    Blur(mask.a, width, height,
         static_cast<int>(std::lround(std::max(0.0f, effects_.shadowSoftness) * sy / 2.0f)));
    canvas.Over(mask.a, width, height, 0, 0, effects_.shadowColor);
  }
  if (effects_.outlineWidth > 0.0f) {
    // At least one pixel, so a thin outline does not vanish in a small window.
    int outline = std::max(1, static_cast<int>(std::lround(effects_.outlineWidth * sy)));
    // All outlines go down before any letter; otherwise one run's outline could cover its
    // neighbour's letters.
    for (const Placed& p : placed) {
      Coverage ring;
      if (fonts_->Draw(p.face, pixels, outline, p.run->text, ring))
        canvas.Over(ring.a, ring.w, ring.h, p.x - outline, p.y - outline, effects_.outlineColor);
    }
  }
  for (const Placed& p : placed) {
    Color c = p.run->hasColor ? p.run->color : baseColor_;
    canvas.Over(p.glyphs.a, p.glyphs.w, p.glyphs.h, p.x, p.y, c);
  }
  Pixels out(width, height);
  canvas.WriteTo(out);
  return out;
}

}  // namespace fl
