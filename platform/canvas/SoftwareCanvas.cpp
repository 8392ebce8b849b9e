#include "platform/canvas/SoftwareCanvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fl {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

#define FL_HOT [[gnu::always_inline]] inline

// a + (b - a) * w / 256 for each byte of two packed pixels, w in 0..256.
FL_HOT uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  uint32_t rb = (((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  uint32_t ag = (((a >> 8) & 0xFF00FFu) * (256 - w) + ((b >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
  return rb | ag;
}

// Each byte times f / 256, f in 0..256.
FL_HOT uint32_t Scale(uint32_t p, uint32_t f) {
  uint32_t rb = (((p & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  uint32_t ag = (((p >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}

// A byte value 0..255 as a factor 0..256, so that 255 leaves a value as it is.
FL_HOT uint32_t Factor(uint32_t byte) {
  return byte + (byte >> 7);
}

// What a vertex colour does to a premultiplied texel: each colour channel times the
// colour's channel and alpha, the alpha times the colour's alpha.
struct Tint {
  uint32_t r = 256, g = 256, b = 256, a = 256;
  bool white = true;
  Tint() = default;
  Tint(uint8_t cr, uint8_t cg, uint8_t cb, uint8_t ca) {
    auto times = [&](uint32_t c) { return Factor((c * ca + 127) / 255); };
    r = times(cr);
    g = times(cg);
    b = times(cb);
    a = Factor(ca);
    white = (cr & cg & cb & ca) == 255;
  }
  FL_HOT uint32_t Apply(uint32_t p) const {
    if (white) return p;
    uint32_t pa = ((p >> 24) * a + 128) >> 8, pr = (((p >> 16) & 0xFF) * r + 128) >> 8,
             pg = (((p >> 8) & 0xFF) * g + 128) >> 8, pb = ((p & 0xFF) * b + 128) >> 8;
    return pa << 24 | pr << 16 | pg << 8 | pb;
  }
  // The colour itself as a premultiplied pixel (a flat fill).
  static uint32_t Flat(uint8_t cr, uint8_t cg, uint8_t cb, uint8_t ca) {
    auto times = [&](uint32_t c) { return (c * ca + 127) / 255; };
    return static_cast<uint32_t>(ca) << 24 | times(cr) << 16 | times(cg) << 8 | times(cb);
  }
};

FL_HOT uint32_t Over(uint32_t dst, uint32_t src) {
  uint32_t sa = src >> 24;
  if (sa == 0xFF) return src | kOpaque;
  return (src + Scale(dst, 256 - Factor(sa))) | kOpaque;
}

FL_HOT uint32_t Add(uint32_t dst, uint32_t src) {
  uint32_t r = std::min(0xFFu, ((dst >> 16) & 0xFF) + ((src >> 16) & 0xFF));
  uint32_t g = std::min(0xFFu, ((dst >> 8) & 0xFF) + ((src >> 8) & 0xFF));
  uint32_t b = std::min(0xFFu, (dst & 0xFF) + (src & 0xFF));
  return kOpaque | r << 16 | g << 8 | b;
}

// Texel coordinates in 16.16 fixed point, texel centres on whole numbers.
struct Sampler {
  const uint32_t* texels;
  int width, height;
  int32_t maxX, maxY;
  bool nearest;
  bool opaque;
  explicit Sampler(const CanvasTexture& t)
      : texels(t.texels.data()),
        width(t.width),
        height(t.height),
        maxX((t.width - 1) << 16),
        maxY((t.height - 1) << 16),
        nearest(t.nearest),
        opaque(t.opaque) {}
  FL_HOT uint32_t At(int32_t fx, int32_t fy) const {
    fx = std::clamp(fx, 0, maxX);
    fy = std::clamp(fy, 0, maxY);
    if (nearest) return texels[((fy + 0x8000) >> 16) * width + ((fx + 0x8000) >> 16)];
    int x0 = fx >> 16, y0 = fy >> 16;
    int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    uint32_t wx = (static_cast<uint32_t>(fx) >> 8) & 0xFF,
             wy = (static_cast<uint32_t>(fy) >> 8) & 0xFF;
    const uint32_t* row0 = texels + y0 * width;
    const uint32_t* row1 = texels + y1 * width;
    uint32_t top = Mix(row0[x0], row0[x1], wx);
    uint32_t bottom = Mix(row1[x0], row1[x1], wx);
    return Mix(top, bottom, wy);
  }
};

// The same for a white picture's alpha alone.
struct AlphaSampler {
  const uint8_t* alpha;
  int width, height;
  int32_t maxX, maxY;
  explicit AlphaSampler(const CanvasTexture& t)
      : alpha(t.alpha.data()),
        width(t.width),
        height(t.height),
        maxX((t.width - 1) << 16),
        maxY((t.height - 1) << 16) {}
  FL_HOT uint32_t At(int32_t fx, int32_t fy) const {
    fx = std::clamp(fx, 0, maxX);
    fy = std::clamp(fy, 0, maxY);
    int x0 = fx >> 16, y0 = fy >> 16;
    int x1 = std::min(x0 + 1, width - 1) - x0, y1 = (std::min(y0 + 1, height - 1) - y0) * width;
    uint32_t wx = (static_cast<uint32_t>(fx) >> 8) & 0xFF,
             wy = (static_cast<uint32_t>(fy) >> 8) & 0xFF;
    const uint8_t* p = alpha + y0 * width + x0;
    uint32_t top = p[0] * (256 - wx) + p[x1] * wx;
    uint32_t bottom = p[y1] * (256 - wx) + p[y1 + x1] * wx;
    return (top * (256 - wy) + bottom * wy) >> 16;
  }
};

// A white picture's coverage `a` (0..255) in the tint's colour: premultiplied.
struct AlphaTint {
  uint32_t r, g, b, a;  // the premultiplied tint, 0..255 each
  AlphaTint(uint8_t cr, uint8_t cg, uint8_t cb, uint8_t ca)
      : r((cr * ca + 127) / 255), g((cg * ca + 127) / 255), b((cb * ca + 127) / 255), a(ca) {}
  FL_HOT uint32_t Apply(uint32_t coverage) const {
    uint32_t f = Factor(coverage);
    return ((a * f + 128) >> 8) << 24 | ((r * f + 128) >> 8) << 16 | ((g * f + 128) >> 8) << 8 |
           ((b * f + 128) >> 8);
  }
};

// The light coordinate of a pixel centre: between light pixels l and l + 1, w / 256 of the
// way (clamped at the layer's edges).
void LightPlace(int pixel, int size, int& l, uint32_t& w) {
  constexpr int k = SoftwareCanvas::kLightScale;
  double f = (pixel + 0.5) / k - 0.5;
  l = static_cast<int>(std::floor(f));
  w = static_cast<uint32_t>(std::lround((f - l) * 256));
  if (l < 0) l = 0, w = 0;
  if (l >= size - 1) l = size - 1, w = 0;
}

int32_t Fixed(double texels) {
  // Rounded half away from zero, as lround does, without the call.
  double f = std::clamp(texels, -32000.0, 32000.0) * 65536.0;
  return static_cast<int32_t>(f >= 0.0 ? f + 0.5 : f - 0.5);
}

// Cuts [from, to) to the pixels whose centre lies where U(x)^2 + V(x)^2 <= g^2, for
// U = ua + ub x and V = va + vb x; false when no pixel of the row does.
bool InsideEllipse(double ua, double ub, double va, double vb, double g, int& from, int& to) {
  const double a = ub * ub + vb * vb, b = 2 * (ua * ub + va * vb), c = ua * ua + va * va - g * g;
  if (a < 1e-18) return c <= 0.0;
  const double disc = b * b - 4 * a * c;
  if (disc < 0.0) return false;
  const double root = std::sqrt(disc);
  const double lo = (-b - root) / (2 * a), hi = (-b + root) / (2 * a);
  from = std::max(from, static_cast<int>(std::ceil(std::max(lo, -1e8))));
  to = std::min(to, static_cast<int>(std::floor(std::min(hi, 1e8))) + 1);
  return from < to;
}

// Whole x with lo <= f0 + fx * x < hi (or <= hi when `closedHigh`), as [from, to).
void Interval(double f0, double fx, double lo, double hi, int& from, int& to) {
  constexpr double kFar = 1e8;
  if (fx == 0.0) {
    if (!(f0 >= lo && f0 < hi)) to = from;  // nowhere on this row
    return;
  }
  double a = (lo - f0) / fx, b = (hi - f0) / fx;
  double first, end;
  if (fx > 0) {  // a <= x < b
    first = std::ceil(std::max(a, -kFar));
    end = std::ceil(std::min(b, kFar));
  } else {  // b < x <= a
    first = std::floor(std::max(b, -kFar)) + 1;
    end = std::floor(std::min(a, kFar)) + 1;
  }
  from = std::max(from, static_cast<int>(first));
  to = std::min(to, static_cast<int>(end));
}

template <bool kAdditive>
FL_HOT void Put(uint32_t& dst, uint32_t src) {
  if (src == 0) return;  // nothing covers this pixel
  dst = kAdditive ? Add(dst, src) : Over(dst, src);
}

template <bool kAdditive>
void TexturedSpan(uint32_t* row, int from, int to, const Sampler& s, const Tint& tint, int32_t fx,
                  int32_t fy, int32_t dx, int32_t dy) {
  for (int x = from; x < to; ++x, fx += dx, fy += dy)
    Put<kAdditive>(row[x], tint.Apply(s.At(fx, fy)));
}

template <bool kAdditive>
void AlphaSpan(uint32_t* row, int from, int to, const AlphaSampler& s, const AlphaTint& tint,
               int32_t fx, int32_t fy, int32_t dx, int32_t dy) {
  for (int x = from; x < to; ++x, fx += dx, fy += dy) {
    uint32_t coverage = s.At(fx, fy);
    if (coverage) Put<kAdditive>(row[x], tint.Apply(coverage));
  }
}

// A picture shown at its own size, upright: one texel per pixel, nothing to filter.
template <bool kAdditive>
void CopySpan(uint32_t* row, int from, int to, const Sampler& s, const Tint& tint, int32_t fx,
              int32_t fy) {
  int tx = fx >> 16, ty = std::clamp(fy >> 16, 0, s.height - 1);
  const uint32_t* texels = s.texels + ty * s.width;
  if (!kAdditive && s.opaque && tint.white) {
    // An opaque picture covers what is under it: the row is copied as it is.
    for (; from < to && tx < 0; ++from, ++tx) row[from] = texels[0] | kOpaque;
    int n = std::min(to - from, s.width - tx);
    if (n > 0) {
      std::memcpy(row + from, texels + tx, static_cast<size_t>(n) * sizeof(uint32_t));
      from += n;
    }
    for (; from < to; ++from) row[from] = texels[s.width - 1] | kOpaque;
    return;
  }
  for (int x = from; x < to; ++x, ++tx)
    Put<kAdditive>(row[x], tint.Apply(texels[std::clamp(tx, 0, s.width - 1)]));
}

template <bool kAdditive>
void FlatSpan(uint32_t* row, int from, int to, uint32_t colour) {
  if (!kAdditive && (colour >> 24) == 0xFF) {
    std::fill(row + from, row + to, colour);
    return;
  }
#if defined(__SSE2__)
  if (kAdditive) {
    // A flat light over the whole scene (each bang lights it a little): a saturating add
    // of four pixels at once, alpha saturated to opaque as Add leaves it.
    if (colour == 0) return;
    const __m128i add = _mm_set1_epi32(static_cast<int>(colour | kOpaque));
    for (; to - from >= 4; from += 4) {
      auto* at = reinterpret_cast<__m128i*>(row + from);
      _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), add));
    }
  }
#endif
  for (int x = from; x < to; ++x) Put<kAdditive>(row[x], colour);
}

bool SameColour(const CanvasVertex& a, const CanvasVertex& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Whether a square picture's alpha depends only on the distance from its centre, to within
// a few levels (a rasterised gradient is not exactly round): its mean over each ring of texels,
// read back at each texel's distance. Small pictures are left out (turned, they cost little, and
// their rings are coarse).
bool IsRadial(const CanvasTexture& t) {
  constexpr int kSmallest = 64;
  constexpr int kLevels = 4;
  if (t.width != t.height || t.width < kSmallest) return false;
  const int n = t.width;
  // Every third row and column tells as well as all of them, at a ninth of the cost.
  const int step = 3;
  const double c = n / 2.0;
  const int rings = n;  // half a texel each, out to the corner
  std::vector<double> sum(rings + 1, 0.0), count(rings + 1, 0.0);
  std::vector<int> ringOf;
  ringOf.reserve(static_cast<size_t>(n / step + 1) * (n / step + 1));
  for (int y = 0; y < n; y += step)
    for (int x = 0; x < n; x += step) {
      double dx = x + 0.5 - c, dy = y + 0.5 - c;
      int k = std::min(rings, static_cast<int>(std::sqrt(dx * dx + dy * dy) * 2.0));
      ringOf.push_back(k);
      sum[k] += t.texels[y * n + x] >> 24;
      count[k] += 1;
    }
  size_t i = 0;
  for (int y = 0; y < n; y += step)
    for (int x = 0; x < n; x += step, ++i) {
      const int k = ringOf[i];
      if (std::fabs(static_cast<double>(t.texels[y * n + x] >> 24) - sum[k] / count[k]) > kLevels)
        return false;
    }
  return true;
}

}  // namespace

bool FindParallelogram(const CanvasVertex* v, const uint32_t* t, uint32_t& origin, uint32_t& side1,
                       uint32_t& side2) {
  // The corner of the first triangle that the second lacks, and the one of the second
  // that the first lacks.
  int only1 = -1, only2 = -1, shared = 0;
  for (int i = 0; i < 3; ++i) {
    bool inSecond = t[i] == t[3] || t[i] == t[4] || t[i] == t[5];
    if (inSecond)
      ++shared;
    else
      only1 = i;
  }
  if (shared != 2 || only1 < 0) return false;
  for (int i = 3; i < 6; ++i)
    if (t[i] != t[0] && t[i] != t[1] && t[i] != t[2]) only2 = i;
  if (only2 < 0) return false;
  const CanvasVertex& p = v[t[only1]];
  const CanvasVertex& q = v[t[only2]];
  const CanvasVertex& a = v[t[(only1 + 1) % 3]];
  const CanvasVertex& b = v[t[(only1 + 2) % 3]];
  if (!SameColour(p, q) || !SameColour(p, a) || !SameColour(p, b)) return false;
  // q must be where p + (a - p) + (b - p) is, in place and in the texture.
  float span = std::max({std::fabs(a.x - p.x), std::fabs(a.y - p.y), std::fabs(b.x - p.x),
                         std::fabs(b.y - p.y), 1.0f});
  float tol = 1e-3f * span;
  if (std::fabs(a.x + b.x - p.x - q.x) > tol || std::fabs(a.y + b.y - p.y - q.y) > tol)
    return false;
  if (std::fabs(a.u + b.u - p.u - q.u) > 1e-4f || std::fabs(a.v + b.v - p.v - q.v) > 1e-4f)
    return false;
  origin = t[only1];
  side1 = t[(only1 + 1) % 3];
  side2 = t[(only1 + 2) % 3];
  return true;
}

std::shared_ptr<CanvasTexture> CanvasTexture::FromPixels(const Pixels& pixels) {
  if (pixels.Empty()) return nullptr;
  auto t = std::make_shared<CanvasTexture>();
  static std::atomic<uint64_t> made{0};  // pictures are made on the worker too
  t->serial = ++made;
  t->width = pixels.width;
  t->height = pixels.height;
  t->texels.resize(static_cast<size_t>(pixels.width) * pixels.height);
  const uint8_t* in = pixels.rgba.data();
  bool white = true;
  for (uint32_t& texel : t->texels) {
    uint32_t a = in[3];
    auto times = [&](uint32_t c) { return (c * a + 127) / 255; };
    texel = a << 24 | times(in[0]) << 16 | times(in[1]) << 8 | times(in[2]);
    white = white && (a == 0 || (in[0] & in[1] & in[2]) == 255);
    in += 4;
  }
  // Round: every texel whose centre lies a texel or more outside the inscribed ellipse is
  // clear (the ellipse's edge texels are partly covered).
  bool round = true;
  const double cx = t->width / 2.0, cy = t->height / 2.0;
  const double grown = 1.0 + 2.0 / std::min(t->width, t->height);
  for (int y = 0; y < t->height && round; ++y)
    for (int x = 0; x < t->width; ++x) {
      double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
      if (dx * dx + dy * dy > grown * grown && (t->texels[y * t->width + x] >> 24) != 0) {
        round = false;
        break;
      }
    }
  t->round = round;
  t->opaque = std::all_of(t->texels.begin(), t->texels.end(),
                          [](uint32_t texel) { return (texel >> 24) == 0xFF; });
  if (white) {
    t->white = true;
    t->radial = t->round && IsRadial(*t);
    t->alpha.resize(t->texels.size());
    for (size_t i = 0; i < t->texels.size(); ++i)
      t->alpha[i] = static_cast<uint8_t>(t->texels[i] >> 24);
    t->texels = {};
  }
  return t;
}

void SoftwareCanvas::Bind(uint32_t* pixels, int width, int height, int pitch, int firstRow,
                          int endRow) {
  Bind(pixels, width, height, pitch, CanvasRect{0, firstRow, width, endRow});
}

void SoftwareCanvas::Bind(uint32_t* pixels, int width, int height, int pitch, CanvasRect region) {
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  pitch_ = pitch;
  wholeClip_ = {0, 0, width, height};
  rows_ = {std::clamp(region.x0, 0, width), std::clamp(region.y0, 0, height),
           std::clamp(region.x1, 0, width), std::clamp(region.y1, 0, height)};
  clip_ = rows_;
  lightWidth_ = (width + kLightScale - 1) / kLightScale;
  lightHeight_ = (height + kLightScale - 1) / kLightScale;
  lightDirty_ = {};
  // Where each target column falls between two columns of each layer: the same for every
  // frame (and band) of a target as wide as the last.
  const bool sameColumns = static_cast<int>(lightColumn_.size()) == width;
  int sw = (width + kSoftScale - 1) / kSoftScale, sh = (height + kSoftScale - 1) / kSoftScale;
  if (sw != softWidth_ || sh != softHeight_) {
    softWidth_ = sw;
    softHeight_ = sh;
    softRow_.assign(static_cast<size_t>(sw) * 4, 0.0f);
    softFrom_.assign(sh, sw);
    softTo_.assign(sh, 0);
  }
  if (!sameColumns) {
    lightColumn_.resize(width);
    lightWeight_.resize(width);
    for (int x = 0; x < width; ++x) LightPlace(x, lightWidth_, lightColumn_[x], lightWeight_[x]);
    softColumn_.resize(width);
    softWeight_.resize(width);
    for (int x = 0; x < width; ++x) {
      float f = (static_cast<float>(x) + 0.5f) / kSoftScale - 0.5f;
      int l = static_cast<int>(std::floor(f));
      float w = f - static_cast<float>(l);
      if (l < 0) l = 0, w = 0;
      if (l >= sw - 1) l = sw - 1, w = 0;
      softColumn_[x] = l;
      softWeight_[x] = w;
    }
  }
  softDirty_ = {};
  KeepLayerRows();
}

void SoftwareCanvas::KeepLayerRows() {
  // A target row's light and smoke are blended from the two layer rows around its centre:
  // the layers keep those of the rows drawn here, and gather into nothing else.
  auto rowsFor = [&](int k, int size, int& first, int& end) {
    auto layerRow = [&](int y) {
      return std::clamp(static_cast<int>(std::floor((y + 0.5) / k - 0.5)), 0, size - 1);
    };
    if (rows_.Empty()) {
      first = end = 0;
      return;
    }
    first = layerRow(rows_.y0);
    end = std::min(size, layerRow(rows_.y1 - 1) + 2);
  };
  rowsFor(kLightScale, lightHeight_, lightRow0_, lightRow1_);
  const size_t light = static_cast<size_t>(lightRow1_ - lightRow0_) * lightWidth_ * 3;
  // Every layer pixel is left clear once it is added to the picture, so the layers only
  // ever grow (bands change height from frame to frame) and nothing needs clearing.
  if (light_.size() < light) light_.resize(light, 0);
  rowsFor(kSoftScale, softHeight_, softRow0_, softRow1_);
  const size_t soft = static_cast<size_t>(softRow1_ - softRow0_) * softWidth_ * 4;
  if (soft_.size() < soft) soft_.resize(soft, 0.0f);
  // The rows a shape must reach for anything here to see it: those drawn, and those the
  // layers gather (a layer pixel stands for the target pixels around its centre), with a
  // pixel to spare.
  reachTop_ = static_cast<float>(
      std::min({rows_.y0, lightRow0_ * kLightScale, softRow0_ * kSoftScale}) - 1);
  reachBottom_ = static_cast<float>(
      std::max({rows_.y1, lightRow1_ * kLightScale, softRow1_ * kSoftScale}) + 1);
  // Across, the layers are blended the same way: a layer pixel and a half beyond the columns
  // drawn, and a pixel to spare.
  reachLeft_ = static_cast<float>(rows_.x0 - 2 * kLightScale - 1);
  reachRight_ = static_cast<float>(rows_.x1 + 2 * kLightScale + 1);
}

void SoftwareCanvas::SetClip(CanvasRect clip) {
  wholeClip_ = {std::clamp(clip.x0, 0, width_), std::clamp(clip.y0, 0, height_),
                std::clamp(clip.x1, 0, width_), std::clamp(clip.y1, 0, height_)};
  clip_ = {std::max(wholeClip_.x0, rows_.x0), std::max(wholeClip_.y0, rows_.y0),
           std::min(wholeClip_.x1, rows_.x1), std::min(wholeClip_.y1, rows_.y1)};
}

void SoftwareCanvas::Fill(uint32_t argb) {
  for (int y = rows_.y0; y < rows_.y1; ++y)
    std::fill(pixels_ + y * pitch_ + rows_.x0, pixels_ + y * pitch_ + rows_.x1, argb);
}

void FindShapes(const CanvasVertex* v, const uint32_t* indices, size_t count,
                std::vector<CanvasShape>& shapes) {
  size_t i = 0;
  while (i + 3 <= count) {
    CanvasShape s;
    const uint32_t* t = indices + i;
    if (i + 6 <= count && FindParallelogram(v, t, s.corner[0], s.corner[1], s.corner[2])) {
      s.parallelogram = true;
      const float y0 = v[s.corner[0]].y, y1 = v[s.corner[1]].y, y2 = v[s.corner[2]].y;
      const float y3 = y1 + y2 - y0;
      s.top = std::min({y0, y1, y2, y3});
      s.bottom = std::max({y0, y1, y2, y3});
      const float x0 = v[s.corner[0]].x, x1 = v[s.corner[1]].x, x2 = v[s.corner[2]].x;
      const float x3 = x1 + x2 - x0;
      s.left = std::min({x0, x1, x2, x3});
      s.right = std::max({x0, x1, x2, x3});
      i += 6;
    } else {
      s.corner[0] = t[0], s.corner[1] = t[1], s.corner[2] = t[2];
      s.top = std::min({v[t[0]].y, v[t[1]].y, v[t[2]].y});
      s.bottom = std::max({v[t[0]].y, v[t[1]].y, v[t[2]].y});
      s.left = std::min({v[t[0]].x, v[t[1]].x, v[t[2]].x});
      s.right = std::max({v[t[0]].x, v[t[1]].x, v[t[2]].x});
      i += 3;
    }
    shapes.push_back(s);
  }
}

void SoftwareCanvas::DrawTriangles(const CanvasTexture* texture, BlendMode blend,
                                   const CanvasVertex* vertices, const uint32_t* indices,
                                   size_t count) {
  shapes_.clear();
  FindShapes(vertices, indices, count, shapes_);
  DrawShapes(texture, blend, vertices, shapes_.data(), shapes_.size());
}

void SoftwareCanvas::DrawShapes(const CanvasTexture* texture, BlendMode blend,
                                const CanvasVertex* vertices, const CanvasShape* shapes,
                                size_t count) {
  if (!pixels_ || clip_.x0 >= clip_.x1 || clip_.y0 >= clip_.y1) return;
  if (texture && (texture->width < 1 || texture->height < 1)) return;
  // What is blended over the light must see it first.
  if (blend != BlendMode::Additive) FlushLight();
  const bool soft = texture && texture->soft && texture->white && blend == BlendMode::Alpha;
  for (size_t i = 0; i < count; ++i) {
    const CanvasShape& shape = shapes[i];
    // Nowhere near this canvas's rows: nothing to draw or gather. Not in a pile of smoke,
    // where a small puff ends the pile that came before it wherever it is.
    if (!soft && (shape.bottom < reachTop_ || shape.top > reachBottom_ ||
                  shape.right < reachLeft_ || shape.left > reachRight_))
      continue;
    const CanvasVertex& p = vertices[shape.corner[0]];
    const CanvasVertex& a = vertices[shape.corner[1]];
    const CanvasVertex& b = vertices[shape.corner[2]];
    if (!shape.parallelogram) {
      FlushSoft();
      DrawTriangle(texture, blend, p, a, b);
      continue;
    }
    if (soft) {
      float w = std::max(std::fabs(a.x - p.x) + std::fabs(b.x - p.x),
                         std::fabs(a.y - p.y) + std::fabs(b.y - p.y));
      if (w >= kSoftSize) {
        GatherSoft(*texture, p, a, b);
        continue;
      }
      FlushSoft();  // what is drawn as it is goes over what came before it
    }
    DrawParallelogram(texture, blend, p, a, b);
  }
  FlushSoft();
}

void SoftwareCanvas::GatherSoft(const CanvasTexture& texture, const CanvasVertex& p,
                                const CanvasVertex& a, const CanvasVertex& b) {
  if (p.a == 0) return;
  const double k = kSoftScale;
  // The parallelogram in layer pixels: layer pixel (lx, ly) stands for the target pixels
  // around (k lx + k/2, k ly + k/2).
  const double px = p.x / k, py = p.y / k;
  const double e1x = (a.x - p.x) / k, e1y = (a.y - p.y) / k;
  const double e2x = (b.x - p.x) / k, e2y = (b.y - p.y) / k;
  const double det = e1x * e2y - e1y * e2x;
  if (!(std::fabs(det) > 1e-9) || !std::isfinite(det)) return;
  const double sx = e2y / det, sy = -e2x / det, tx = -e1y / det, ty = e1x / det;
  const double ys[4] = {py, py + e1y, py + e2y, py + e1y + e2y};
  const double top = *std::min_element(ys, ys + 4), bottom = *std::max_element(ys, ys + 4);
  CanvasRect clip{wholeClip_.x0 / kSoftScale, std::max(wholeClip_.y0 / kSoftScale, softRow0_),
                  (wholeClip_.x1 + kSoftScale - 1) / kSoftScale,
                  std::min((wholeClip_.y1 + kSoftScale - 1) / kSoftScale, softRow1_)};
  int y0 = std::max(clip.y0, static_cast<int>(std::ceil(std::max(top - 0.5, -1e8))));
  int y1 = std::min(clip.y1, static_cast<int>(std::ceil(std::min(bottom - 0.5, 1e8))));
  if (y0 >= y1) return;
  const double w = texture.width, h = texture.height;
  const double du1 = (a.u - p.u) * w, du2 = (b.u - p.u) * w;
  const double dv1 = (a.v - p.v) * h, dv2 = (b.v - p.v) * h;
  const double u0 = p.u * w - 0.5, v0 = p.v * h - 0.5;
  const int32_t dux = Fixed(sx * du1 + tx * du2), dvx = Fixed(sx * dv1 + tx * dv2);
  const AlphaSampler sampler(texture);
  // The tint, premultiplied, per unit of coverage (0..255).
  const float ca = p.a / 255.0f / 255.0f;
  const float cr = p.r / 255.0f * ca, cg = p.g / 255.0f * ca, cb = p.b / 255.0f * ca;
  int lx0 = clip.x1, lx1 = clip.x0;
  for (int y = y0; y < y1; ++y) {
    double cy = y + 0.5 - py, cx = 0.5 - px;
    double s0 = cx * sx + cy * sy, t0 = cx * tx + cy * ty;
    int from = clip.x0, to = clip.x1;
    Interval(s0, sx, 0.0, 1.0, from, to);
    Interval(t0, tx, 0.0, 1.0, from, to);
    if (from >= to) continue;
    lx0 = std::min(lx0, from);
    lx1 = std::max(lx1, to);
    softFrom_[y] = std::min(softFrom_[y], from);
    softTo_[y] = std::max(softTo_[y], to);
    double s = s0 + sx * from, t = t0 + tx * from;
    int32_t fu = Fixed(u0 + s * du1 + t * du2), fv = Fixed(v0 + s * dv1 + t * dv2);
    float* out = SoftRow(y) + from * 4;
    for (int x = from; x < to; ++x, fu += dux, fv += dvx, out += 4) {
      uint32_t c = sampler.At(fu, fv);
      if (!c) continue;
      const float cov = static_cast<float>(c);
      const float sa = ca * cov, keep = 1.0f - sa;
      out[0] = out[0] * keep + cr * cov;
      out[1] = out[1] * keep + cg * cov;
      out[2] = out[2] * keep + cb * cov;
      out[3] = out[3] * keep + sa;
    }
  }
  softDirty_.Cover({lx0, y0, lx1, y1});
}

void SoftwareCanvas::FlushSoft() {
  if (softDirty_.Empty()) return;
  const CanvasRect d = softDirty_;
  softDirty_ = {};
  const int k = kSoftScale;
  // Every target pixel the dirty layer pixels reach, smoothly enlarged (a layer pixel
  // reaches half a layer pixel beyond its own block).
  int x0 = std::max(clip_.x0, d.x0 * k - k), x1 = std::min(clip_.x1, d.x1 * k + k);
  int y0 = std::max(clip_.y0, d.y0 * k - k), y1 = std::min(clip_.y1, d.y1 * k + k);
  auto place = [&](int pixel, int size, int& l, float& w) {
    float f = (static_cast<float>(pixel) + 0.5f) / k - 0.5f;
    l = static_cast<int>(std::floor(f));
    w = f - static_cast<float>(l);
    if (l < 0) l = 0, w = 0;
    if (l >= size - 1) l = size - 1, w = 0;
  };
  for (int y = y0; y < y1; ++y) {
    int ly;
    float wy;
    place(y, softHeight_, ly, wy);
    // Only where the two layer rows it blends were touched (puffs scattered over the
    // screen leave most of each row alone).
    const int ln = std::min(ly + 1, softHeight_ - 1);
    int la = std::min(softFrom_[ly], softFrom_[ln]), lb = std::max(softTo_[ly], softTo_[ln]);
    if (la >= lb) continue;
    la = std::max(0, la - 1);
    lb = std::min(softWidth_ - 1, lb);
    const float* upper = SoftRow(ly);
    const float* lower = ly + 1 < softHeight_ ? SoftRow(ly + 1) : upper;
    float* mixed = softRow_.data();
    bool any = false;
    // The pixels of columns la..lb blend with the layer column on either side as well:
    // mixed too, or they would read what an earlier row left there.
    const int ma = std::max(0, la - 1), mb = std::min(softWidth_ - 1, lb + 1);
    for (int i = ma * 4; i < (mb + 1) * 4; ++i) {
      mixed[i] = upper[i] + (lower[i] - upper[i]) * wy;
      any = any || mixed[i] > 0.0f;
    }
    if (!any) continue;
    uint32_t* row = pixels_ + y * pitch_;
    const int rx0 = std::max(x0, la * k), rx1 = std::min(x1, (lb + 1) * k);
    for (int x = rx0; x < rx1; ++x) {
      const int lx = softColumn_[x];
      const float wx = softWeight_[x];
      const float* m = mixed + lx * 4;
      const int next = lx + 1 < softWidth_ ? 4 : 0;
      float al = m[3] + (m[next + 3] - m[3]) * wx;
      if (al <= 0.0f) continue;
      float r = m[0] + (m[next] - m[0]) * wx, g = m[1] + (m[next + 1] - m[1]) * wx,
            bl = m[2] + (m[next + 2] - m[2]) * wx;
      const float keep = 1.0f - al;
      uint32_t px = row[x];
      auto channel = [&](int shift, float add) {
        float v = static_cast<float>((px >> shift) & 0xFF) * keep + add * 255.0f;
        return static_cast<uint32_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)) << shift;
      };
      row[x] = kOpaque | channel(16, r) | channel(8, g) | channel(0, bl);
    }
  }
  for (int ly = d.y0; ly < d.y1; ++ly) {
    if (softFrom_[ly] < softTo_[ly])
      std::fill(SoftRow(ly) + softFrom_[ly] * 4, SoftRow(ly) + softTo_[ly] * 4, 0.0f);
    softFrom_[ly] = softWidth_;
    softTo_[ly] = 0;
  }
}

namespace {

#if defined(__SSE2__)
// A white picture's coverage blended into a row four pixels at a time (a flash over the
// whole sky is a screenful of it, several times a frame): the same sums as Over or Add of
// the tint's AlphaTint, channel by channel in 16 bits, so the picture is the same to the
// bit. Advances `from` and `fu` past the pixels it drew; the rest are left to the caller.
template <bool kAdditive>
FL_HOT void BlendBand(uint32_t* row, int& from, int to, const AlphaSampler& s,
                      const AlphaTint& tint, int32_t& fu, int32_t du, const uint16_t* band,
                      int t1) {
  constexpr int kChunk = 64;
  alignas(16) uint16_t cover[kChunk], keep[kChunk];
  alignas(16) uint32_t opaque[kChunk];
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  // The tint in the target's byte order: blue, green, red, alpha; twice, for two pixels.
  const __m128i colour = _mm_setr_epi16(static_cast<int16_t>(tint.b), static_cast<int16_t>(tint.g),
                                        static_cast<int16_t>(tint.r), static_cast<int16_t>(tint.a),
                                        static_cast<int16_t>(tint.b), static_cast<int16_t>(tint.g),
                                        static_cast<int16_t>(tint.r), static_cast<int16_t>(tint.a));
  while (to - from >= 4) {
    const int n = std::min(kChunk, (to - from) & ~3);
    bool any = false;
    for (int i = 0; i < n; ++i, fu += du) {
      const int32_t f = std::clamp(fu, 0, s.maxX);
      const int x0 = f >> 16, x1 = std::min(x0 + 1, t1);
      const uint32_t wx = (static_cast<uint32_t>(f) >> 8) & 0xFF;
      const uint32_t coverage = (band[x0] * (256 - wx) + band[x1] * wx) >> 16;
      const uint32_t factor = Factor(coverage);
      const uint32_t sa = (tint.a * factor + 128) >> 8;
      // Nothing covers the pixel (sa 0): it keeps every byte, its alpha too.
      cover[i] = static_cast<uint16_t>(factor);
      keep[i] = static_cast<uint16_t>(256 - Factor(sa));
      opaque[i] = sa ? kOpaque : 0u;
      any = any || sa;
    }
    if (any) {
      for (int i = 0; i < n; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(row + from + i);
        const __m128i dst = _mm_loadu_si128(at);
        const __m128i c4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cover + i));
        const __m128i c2 = _mm_unpacklo_epi16(c4, c4);
        auto source = [&](__m128i c) {
          return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(colour, c), half), 8);
        };
        const __m128i srcLo = source(_mm_unpacklo_epi32(c2, c2));
        const __m128i srcHi = source(_mm_unpackhi_epi32(c2, c2));
        __m128i out;
        if constexpr (kAdditive) {
          out = _mm_adds_epu8(dst, _mm_packus_epi16(srcLo, srcHi));
        } else {
          const __m128i k4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(keep + i));
          const __m128i k2 = _mm_unpacklo_epi16(k4, k4);
          auto over = [&](__m128i d, __m128i src, __m128i k) {
            return _mm_add_epi16(src, _mm_srli_epi16(_mm_mullo_epi16(d, k), 8));
          };
          out = _mm_packus_epi16(
              over(_mm_unpacklo_epi8(dst, zero), srcLo, _mm_unpacklo_epi32(k2, k2)),
              over(_mm_unpackhi_epi8(dst, zero), srcHi, _mm_unpackhi_epi32(k2, k2)));
        }
        const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(opaque + i));
        _mm_storeu_si128(at, _mm_or_si128(out, mask));
      }
    }
    from += n;
  }
}

// Two pixels of a row, each a blend of two texels a weight apart: Mix's sums in 16 bits.
FL_HOT __m128i MixPairs(__m128i a, __m128i b, __m128i w) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
  const __m128i lo =
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_sub_epi16(full, w)),
                    _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), w));
  return _mm_srli_epi16(lo, 8);
}

// An opaque upright picture's row shown at another size (the backdrop, every frame): the
// band of two texel rows blended down four texels at a time, then two pixels at a time
// across; the same sums as Mix, so the same picture to the bit.
FL_HOT void PlainBand(uint32_t* row, int& from, int to, const uint32_t* r0, const uint32_t* r1,
                      uint32_t wy, int t0, int t1, uint32_t* band, int32_t& fu, int32_t du,
                      int32_t maxX) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
  const __m128i down = _mm_set1_epi16(static_cast<int16_t>(wy));
  const __m128i up = _mm_sub_epi16(full, down);
  int x = t0;
  for (; x + 4 <= t1 + 1; x += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x));
    auto mix = [&](__m128i p, __m128i q) {
      return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p, up), _mm_mullo_epi16(q, down)), 8);
    };
    const __m128i lo = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i hi = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(band + x), _mm_packus_epi16(lo, hi));
  }
  for (; x <= t1; ++x) band[x] = Mix(r0[x], r1[x], wy);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  for (; to - from >= 2; from += 2) {
    const int32_t fa = std::clamp(fu, 0, maxX);
    fu += du;
    const int32_t fb = std::clamp(fu, 0, maxX);
    fu += du;
    const int a0 = fa >> 16, a1 = std::min(a0 + 1, t1), b0 = fb >> 16, b1 = std::min(b0 + 1, t1);
    const int16_t wa = static_cast<int16_t>((static_cast<uint32_t>(fa) >> 8) & 0xFF);
    const int16_t wb = static_cast<int16_t>((static_cast<uint32_t>(fb) >> 8) & 0xFF);
    const __m128i left = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(band[a0])),
                                            _mm_cvtsi32_si128(static_cast<int>(band[b0])));
    const __m128i right = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(band[a1])),
                                             _mm_cvtsi32_si128(static_cast<int>(band[b1])));
    const __m128i w = _mm_setr_epi16(wa, wa, wa, wa, wb, wb, wb, wb);
    const __m128i mixed = MixPairs(left, right, w);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + from),
                     _mm_or_si128(_mm_packus_epi16(mixed, zero), opaque));
  }
}
#else
template <bool kAdditive>
FL_HOT void BlendBand(uint32_t*, int&, int, const AlphaSampler&, const AlphaTint&, int32_t&,
                      int32_t, const uint16_t*, int) {}
#endif

// The same for a white picture's alpha (a big soft flash over the sky): the two alpha rows
// blended down once per texel, then one blend across per pixel.
template <bool kAdditive>
void UprightAlphaSpan(uint32_t* row, int from, int to, const AlphaSampler& s, const AlphaTint& tint,
                      int32_t fu, int32_t fv, int32_t du, std::vector<uint16_t>& bandRow) {
  fv = std::clamp(fv, 0, s.maxY);
  const int ty = fv >> 16, ty1 = std::min(ty + 1, s.height - 1);
  const uint32_t wy = (static_cast<uint32_t>(fv) >> 8) & 0xFF;
  const uint8_t* r0 = s.alpha + ty * s.width;
  const uint8_t* r1 = s.alpha + ty1 * s.width;
  const int64_t last = static_cast<int64_t>(fu) + static_cast<int64_t>(du) * (to - from - 1);
  const int t0 = std::clamp(fu, 0, s.maxX) >> 16;
  const int t1 =
      std::min(s.width - 1, static_cast<int>(std::clamp<int64_t>(last, 0, s.maxX) >> 16) + 1);
  if (static_cast<int>(bandRow.size()) < s.width) bandRow.resize(s.width);
  uint16_t* band = bandRow.data();
  for (int x = t0; x <= t1; ++x)
    band[x] = static_cast<uint16_t>(r0[x] * (256 - wy) + r1[x] * wy);  // 8 fractional bits
  BlendBand<kAdditive>(row, from, to, s, tint, fu, du, band, t1);
  for (int x = from; x < to; ++x, fu += du) {
    const int32_t f = std::clamp(fu, 0, s.maxX);
    const int x0 = f >> 16, x1 = std::min(x0 + 1, t1);
    const uint32_t wx = (static_cast<uint32_t>(f) >> 8) & 0xFF;
    const uint32_t coverage = (band[x0] * (256 - wx) + band[x1] * wx) >> 16;
    if (coverage) Put<kAdditive>(row[x], tint.Apply(coverage));
  }
}

// A row of an upright picture shown at another size than its own.
void UprightSpan(uint32_t* row, int from, int to, const Sampler& s, const Tint& tint, int32_t fu,
                 int32_t fv, int32_t du, std::vector<uint32_t>& bandRow) {
  // Upright, the row reads one band of two texel rows: blended down once per texel, it
  // leaves one blend across per pixel (a backdrop zoomed as the view rises: the whole
  // screen, every frame).
  fv = std::clamp(fv, 0, s.maxY);
  const int ty = fv >> 16, ty1 = std::min(ty + 1, s.height - 1);
  const uint32_t wy = (static_cast<uint32_t>(fv) >> 8) & 0xFF;
  const uint32_t* r0 = s.texels + ty * s.width;
  const uint32_t* r1 = s.texels + ty1 * s.width;
  const int64_t last = static_cast<int64_t>(fu) + static_cast<int64_t>(du) * (to - from - 1);
  const int t0 = std::clamp(fu, 0, s.maxX) >> 16;
  const int t1 =
      std::min(s.width - 1, static_cast<int>(std::clamp<int64_t>(last, 0, s.maxX) >> 16) + 1);
  if (static_cast<int>(bandRow.size()) < s.width) bandRow.resize(s.width);
  uint32_t* band = bandRow.data();
  const bool plain = s.opaque && tint.white;
#if defined(__SSE2__)
  if (plain)
    PlainBand(row, from, to, r0, r1, wy, t0, t1, band, fu, du, s.maxX);
  else
#endif
    for (int x = t0; x <= t1; ++x) band[x] = Mix(r0[x], r1[x], wy);
  for (int x = from; x < to; ++x, fu += du) {
    const int32_t f = std::clamp(fu, 0, s.maxX);
    const int x0 = f >> 16, x1 = std::min(x0 + 1, t1);
    const uint32_t p = Mix(band[x0], band[x1], (static_cast<uint32_t>(f) >> 8) & 0xFF);
    if (plain)
      row[x] = p | kOpaque;
    else
      Put<false>(row[x], tint.Apply(p));
  }
}

}  // namespace

void SoftwareCanvas::DrawParallelogram(const CanvasTexture* texture, BlendMode blend,
                                       const CanvasVertex& p, const CanvasVertex& a,
                                       const CanvasVertex& b) {
  if (p.a == 0) return;
  // Corners p, a, b and a + b - p. A point X is inside when X - p = s (a - p) + t (b - p)
  // with 0 <= s, t < 1.
  const double e1x = a.x - p.x, e1y = a.y - p.y, e2x = b.x - p.x, e2y = b.y - p.y;
  const double det = e1x * e2y - e1y * e2x;
  if (!(std::fabs(det) > 1e-9) || !std::isfinite(det)) return;
  const double sx = e2y / det, sy = -e2x / det;  // ds per pixel along x and y
  const double tx = -e1y / det, ty = e1x / det;
  const double ys[4] = {p.y, a.y, b.y, a.y + b.y - p.y};
  double top = *std::min_element(ys, ys + 4), bottom = *std::max_element(ys, ys + 4);
  int y0 = std::max(clip_.y0, static_cast<int>(std::ceil(std::max(top - 0.5, -1e8))));
  int y1 = std::min(clip_.y1, static_cast<int>(std::ceil(std::min(bottom - 0.5, 1e8))));
  // Big light is gathered, and reaches a little beyond its own rows once smoothed: in a
  // band of rows it may light the band without covering any of its rows.
  const bool mayLight = texture && texture->white && blend == BlendMode::Additive &&
                        bottom >= lightRow0_ * kLightScale && top < lightRow1_ * kLightScale;
  if (y0 >= y1 && !mayLight) return;

  if (texture && texture->radial && DrawRadialUpright(*texture, blend, p, a, b)) return;
  const Tint tint(p.r, p.g, p.b, p.a);
  const bool additive = blend == BlendMode::Additive;
  if (!texture) {
    uint32_t colour = Tint::Flat(p.r, p.g, p.b, p.a);
    for (int y = y0; y < y1; ++y) {
      double cy = y + 0.5 - p.y, cx = 0.5 - p.x;  // pixel x = 0 of this row, from p
      double s0 = cx * sx + cy * sy, t0 = cx * tx + cy * ty;
      int from = clip_.x0, to = clip_.x1;
      Interval(s0, sx, 0.0, 1.0, from, to);
      Interval(t0, tx, 0.0, 1.0, from, to);
      if (from >= to) continue;
      uint32_t* row = pixels_ + y * pitch_;
      additive ? FlatSpan<true>(row, from, to, colour) : FlatSpan<false>(row, from, to, colour);
    }
    return;
  }
  // Texel coordinates as functions of s and t.
  const double w = texture->width, h = texture->height;
  const double du1 = (a.u - p.u) * w, du2 = (b.u - p.u) * w;
  const double dv1 = (a.v - p.v) * h, dv2 = (b.v - p.v) * h;
  const double u0 = p.u * w - 0.5, v0 = p.v * h - 0.5;
  const int32_t dux = Fixed(sx * du1 + tx * du2), dvx = Fixed(sx * dv1 + tx * dv2);
  // Shown upright at its own size (to within a pixel over the whole picture), every pixel
  // takes one texel: sampled at texel centres (the picture moves by under half a pixel) it
  // stays as crisp as it was rasterised.
  const double dudx = sx * du1 + tx * du2, dvdy = sy * dv1 + ty * dv2;
  const bool upright =
      std::fabs(sx * dv1 + tx * dv2) < 1e-6 && std::fabs(sy * du1 + ty * du2) < 1e-6;
  const bool exact =
      upright && std::fabs(dudx - 1.0) * w <= 1.0 && std::fabs(dvdy - 1.0) * h <= 1.0;
  auto snap = [](int32_t f) { return (f + 0x8000) & ~0xFFFF; };
  // A round picture upright on screen: each row only where the ellipse is, widened by a
  // texel for the filter's reach.
  // The ellipse is the picture's, found through the texture map: the quad may show only
  // part of it (cut at the canvas edge).
  const bool round = texture->round && upright && dudx != 0 && dvdy != 0;
  double ecx = p.x + (e1x + e2x) / 2, ecy = p.y + (e1y + e2y) / 2;
  double erx = std::fabs(e1x + e2x) / 2, ery = std::fabs(e1y + e2y) / 2;
  if (round) {
    ecx = p.x + (0.5 - p.u) * w / dudx;
    ecy = p.y + (0.5 - p.v) * h / dvdy;
    erx = 0.5 * w / std::fabs(dudx);
    ery = 0.5 * h / std::fabs(dvdy);
  }
  // Soft light (a spark's halo) goes there from a smaller size: it has no detail to lose.
  const double lightSize = texture->soft ? kSoftLightSize : kLightSize;
  if (round && additive && texture->white && erx * 2 >= lightSize && ery * 2 >= lightSize) {
    // Upright: the texture coordinates at the corners of the screen rectangle.
    double left = ecx - erx, topY = ecy - ery;
    auto uvAt = [&](double x, double y, double& u, double& v) {
      double cx = x - p.x, cy = y - p.y;
      double ss = cx * sx + cy * sy, tt = cx * tx + cy * ty;
      u = (u0 + 0.5 + ss * du1 + tt * du2) / w;
      v = (v0 + 0.5 + ss * dv1 + tt * dv2) / h;
    };
    double ua, va, ub, vb;
    uvAt(left, topY, ua, va);
    uvAt(ecx + erx, ecy + ery, ub, vb);
    GatherLight(*texture, p, left, topY, ecx + erx, ecy + ery, ua, va, ub, vb);
    return;
  }
  const double reach = 2 * erx * 2 / w;  // two texels, in pixels
  const bool turnedRound = texture->round && !upright;
  const double turnedReach = 1.0 + 4.0 / std::min(w, h);
  // Each reads only its own plane; a white picture has only the alpha one.
  const Sampler sampler(*texture);
  const AlphaSampler alphaSampler(*texture);
  const AlphaTint alphaTint(p.r, p.g, p.b, p.a);
  for (int y = y0; y < y1; ++y) {
    double cy = y + 0.5 - p.y, cx = 0.5 - p.x;
    double s0 = cx * sx + cy * sy, t0 = cx * tx + cy * ty;
    // The span is found, and its first texel placed, as if the whole clip were drawn, then cut
    // to the columns drawn here: a texel position stepped to in whole steps is the same one a
    // row started further left reaches, so a region of the picture drawn again (what changed
    // since the last frame) matches the rest of it to the bit.
    int from = wholeClip_.x0, to = wholeClip_.x1;
    Interval(s0, sx, 0.0, 1.0, from, to);
    Interval(t0, tx, 0.0, 1.0, from, to);
    if (round) {
      double dy = (y + 0.5 - ecy) / (ery + reach);
      if (dy * dy >= 1.0) continue;
      double half = (erx + reach) * std::sqrt(1.0 - dy * dy);
      from = std::max(from, static_cast<int>(std::ceil(ecx - half - 0.5)));
      to = std::min(to, static_cast<int>(std::floor(ecx + half - 0.5)) + 1);
    } else if (turnedRound) {
      // Turned, the ellipse is still one on screen: each row is cut to it in the texture's
      // own terms (centred, radius 1), widened by the texels the filter reaches.
      double ua = (u0 + 0.5 + s0 * du1 + t0 * du2 - w / 2) / (w / 2);
      double ub = (sx * du1 + tx * du2) / (w / 2);
      double va = (v0 + 0.5 + s0 * dv1 + t0 * dv2 - h / 2) / (h / 2);
      double vb = (sx * dv1 + tx * dv2) / (h / 2);
      if (!InsideEllipse(ua, ub, va, vb, turnedReach, from, to)) continue;
    }
    if (from >= to) continue;
    double s = s0 + sx * from, t = t0 + tx * from;
    int32_t fu = Fixed(u0 + s * du1 + t * du2), fv = Fixed(v0 + s * dv1 + t * dv2);
    if (exact) fu = snap(fu), fv = snap(fv);
    // The way a row is drawn follows its whole length, not the part drawn here.
    const bool longRun = to - from >= kUprightRun;
    if (from < clip_.x0) {
      const int32_t skip = clip_.x0 - from;
      // An exact copy steps one texel a pixel; the others by the texture map's step.
      fu += exact && !texture->white ? skip * 0x10000 : skip * dux;
      fv += exact && !texture->white ? 0 : skip * dvx;
      from = clip_.x0;
    }
    to = std::min(to, clip_.x1);
    if (from >= to) continue;
    uint32_t* row = pixels_ + y * pitch_;
    if (texture->white) {
      if (upright && dux > 0 && longRun) {
        if (additive)
          UprightAlphaSpan<true>(row, from, to, alphaSampler, alphaTint, fu, fv, dux, bandAlpha_);
        else
          UprightAlphaSpan<false>(row, from, to, alphaSampler, alphaTint, fu, fv, dux, bandAlpha_);
      } else if (additive) {
        AlphaSpan<true>(row, from, to, alphaSampler, alphaTint, fu, fv, dux, dvx);
      } else {
        AlphaSpan<false>(row, from, to, alphaSampler, alphaTint, fu, fv, dux, dvx);
      }
    } else if (exact) {
      if (additive)
        CopySpan<true>(row, from, to, sampler, tint, fu, fv);
      else
        CopySpan<false>(row, from, to, sampler, tint, fu, fv);
    } else if (upright && !additive && dux > 0 && longRun) {
      UprightSpan(row, from, to, sampler, tint, fu, fv, dux, bandRow_);
    } else if (additive) {
      TexturedSpan<true>(row, from, to, sampler, tint, fu, fv, dux, dvx);
    } else {
      TexturedSpan<false>(row, from, to, sampler, tint, fu, fv, dux, dvx);
    }
  }
}

bool SoftwareCanvas::DrawRadialUpright(const CanvasTexture& texture, BlendMode blend,
                                       const CanvasVertex& p, const CanvasVertex& a,
                                       const CanvasVertex& b) {
  // Texel offsets to screen offsets: M = E D^-1, E the sides on screen, D the same in texels.
  const double w = texture.width, h = texture.height;
  const double e1x = a.x - p.x, e1y = a.y - p.y, e2x = b.x - p.x, e2y = b.y - p.y;
  const double d11 = (a.u - p.u) * w, d12 = (b.u - p.u) * w;
  const double d21 = (a.v - p.v) * h, d22 = (b.v - p.v) * h;
  const double dd = d11 * d22 - d12 * d21;
  if (!(std::fabs(dd) > 1e-9)) return false;
  const double m11 = (e1x * d22 - e2x * d21) / dd, m12 = (e2x * d11 - e1x * d12) / dd;
  const double m21 = (e1y * d22 - e2y * d21) / dd, m22 = (e2y * d11 - e1y * d12) / dd;
  // Only turned (or mirrored) and evenly scaled is a circle still: M's columns at right
  // angles and of one length.
  const double l1 = m11 * m11 + m21 * m21, l2 = m12 * m12 + m22 * m22;
  const double dot = m11 * m12 + m21 * m22;
  if (!(l1 > 1e-12) || std::fabs(l1 - l2) > 1e-3 * l1 || std::fabs(dot) > 1e-3 * l1) return false;
  if (std::fabs(m12) < 1e-9 * std::sqrt(l1) && std::fabs(m21) < 1e-9 * std::sqrt(l1))
    return false;  // upright already
  // The parallelogram may be a trimmed part of the picture (cut to what can reach the
  // clip): each side must either hold the whole picture on its inner side or leave the
  // whole clip there, so that what is cut off is never seen.
  const double det = e1x * e2y - e1y * e2x;
  if (!(std::fabs(det) > 1e-9)) return false;
  const double sx = e2y / det, sy = -e2x / det, tx = -e1y / det, ty = e1x / det;
  auto st = [&](double x, double y, double& s, double& t) {
    s = (x - p.x) * sx + (y - p.y) * sy;
    t = (x - p.x) * tx + (y - p.y) * ty;
  };
  auto screenOf = [&](double u, double v, double& x, double& y) {
    const double du = (u - p.u) * w, dv = (v - p.v) * h;
    x = p.x + m11 * du + m12 * dv;
    y = p.y + m21 * du + m22 * dv;
  };
  double lo[2][2] = {{1e30, 1e30}, {1e30, 1e30}}, hi[2][2] = {{-1e30, -1e30}, {-1e30, -1e30}};
  for (int i = 0; i < 4; ++i) {
    double x, y, s, t;
    screenOf(i & 1, i >> 1, x, y);
    st(x, y, s, t);
    lo[0][0] = std::min(lo[0][0], s), hi[0][0] = std::max(hi[0][0], s);
    lo[0][1] = std::min(lo[0][1], t), hi[0][1] = std::max(hi[0][1], t);
    st(i & 1 ? wholeClip_.x1 : wholeClip_.x0, i >> 1 ? wholeClip_.y1 : wholeClip_.y0, s, t);
    lo[1][0] = std::min(lo[1][0], s), hi[1][0] = std::max(hi[1][0], s);
    lo[1][1] = std::min(lo[1][1], t), hi[1][1] = std::max(hi[1][1], t);
  }
  constexpr double kEps = 1e-4;
  for (int axis = 0; axis < 2; ++axis) {
    const bool low = lo[0][axis] >= -kEps || lo[1][axis] >= -kEps;
    const bool high = hi[0][axis] <= 1 + kEps || hi[1][axis] <= 1 + kEps;
    if (!low || !high) return false;
  }
  double cx, cy;
  screenOf(0.5, 0.5, cx, cy);
  const double r = std::sqrt(l1) * w / 2;
  auto corner = [&](double x, double y, float u, float v) {
    return CanvasVertex{static_cast<float>(x), static_cast<float>(y), u, v, p.r, p.g, p.b, p.a};
  };
  const CanvasVertex q = corner(cx - r, cy - r, 0, 0), qa = corner(cx + r, cy - r, 1, 0),
                     qb = corner(cx - r, cy + r, 0, 1);
  DrawParallelogram(&texture, blend, q, qa, qb);  // upright: it does not come back here
  return true;
}

void SoftwareCanvas::GatherLight(const CanvasTexture& texture, const CanvasVertex& p, double x0,
                                 double y0, double x1, double y1, double u0, double v0, double u1,
                                 double v1) {
  const double k = kLightScale;
  // Light pixel (lx, ly) stands for the target pixels around (k lx + k/2, k ly + k/2).
  CanvasRect clip{wholeClip_.x0 / kLightScale, std::max(wholeClip_.y0 / kLightScale, lightRow0_),
                  (wholeClip_.x1 + kLightScale - 1) / kLightScale,
                  std::min((wholeClip_.y1 + kLightScale - 1) / kLightScale, lightRow1_)};
  int ly0 = std::max(clip.y0, static_cast<int>(std::ceil(y0 / k - 0.5)));
  int ly1 = std::min(clip.y1, static_cast<int>(std::ceil(y1 / k - 0.5)));
  int lx0 = std::max(clip.x0, static_cast<int>(std::ceil(x0 / k - 0.5)));
  int lx1 = std::min(clip.x1, static_cast<int>(std::ceil(x1 / k - 0.5)));
  if (lx0 >= lx1 || ly0 >= ly1) return;
  const AlphaSampler s(texture);
  const double tw = texture.width, th = texture.height;
  // Texel coordinates per light pixel.
  const double dudx = (u1 - u0) * tw / ((x1 - x0) / k), dvdy = (v1 - v0) * th / ((y1 - y0) / k);
  const int32_t du = Fixed(dudx);
  const uint32_t r = (p.r * p.a + 127) / 255, g = (p.g * p.a + 127) / 255,
                 b = (p.b * p.a + 127) / 255;
  for (int ly = ly0; ly < ly1; ++ly) {
    double v = v0 * th + ((ly + 0.5) * k - y0) / k * dvdy - 0.5;
    int32_t fu = Fixed(u0 * tw + ((lx0 + 0.5) * k - x0) / k * dudx - 0.5), fv = Fixed(v);
    uint16_t* out = LightRow(ly) + lx0 * 3;
    for (int lx = lx0; lx < lx1; ++lx, fu += du, out += 3) {
      uint32_t c = s.At(fu, fv);
      if (!c) continue;
      c = Factor(c);
      out[0] = static_cast<uint16_t>(std::min(0xFFFFu, out[0] + r * c));
      out[1] = static_cast<uint16_t>(std::min(0xFFFFu, out[1] + g * c));
      out[2] = static_cast<uint16_t>(std::min(0xFFFFu, out[2] + b * c));
    }
  }
  lightDirty_.Cover({lx0, ly0, lx1, ly1});
}

void SoftwareCanvas::FlushLight() {
  if (lightDirty_.Empty()) return;
  const CanvasRect d = lightDirty_;
  lightDirty_ = {};
  const int k = kLightScale;
  // Every target pixel whose smooth light can come from the dirty light pixels (a light
  // pixel reaches a pixel and a half beyond its own k x k block).
  int x0 = std::max(clip_.x0, d.x0 * k - k), x1 = std::min(clip_.x1, d.x1 * k + k);
  int y0 = std::max(clip_.y0, d.y0 * k - k), y1 = std::min(clip_.y1, d.y1 * k + k);
  if (x0 >= x1 || y0 >= y1) return;
  const auto place = LightPlace;
  const int n = x1 - x0;
  // Light rows enlarged across first, each once, into the target's byte order (blue,
  // green, red, none) at 8 fractional bits; then every target row is a blend of two of
  // them and a saturating add, plain loops over bytes that the compiler vectorises.
  const size_t wide = static_cast<size_t>(n) * 4;
  if (lightWide_[0].size() < wide) {
    lightWide_[0].resize(wide);
    lightWide_[1].resize(wide);
    lightBytes_.resize(wide);
  }
  int wideRow[2] = {-1, -1};
  auto widen = [&](int ly) -> const uint16_t* {
    for (int i = 0; i < 2; ++i)
      if (wideRow[i] == ly) return lightWide_[i].data();
    // The slot of the row further up: rows come in order.
    int slot = wideRow[0] < wideRow[1] ? 0 : 1;
    wideRow[slot] = ly;
    uint16_t* out = lightWide_[slot].data();
    const uint16_t* src = LightRow(ly);
    for (int x = x0; x < x1; ++x, out += 4) {
      const uint16_t* m = src + lightColumn_[x] * 3;
      const uint32_t w = lightWeight_[x];
      const int next = lightColumn_[x] + 1 < lightWidth_ ? 3 : 0;
      out[0] = static_cast<uint16_t>((m[2] * (256 - w) + m[next + 2] * w) >> 8);
      out[1] = static_cast<uint16_t>((m[1] * (256 - w) + m[next + 1] * w) >> 8);
      out[2] = static_cast<uint16_t>((m[0] * (256 - w) + m[next] * w) >> 8);
      out[3] = 0;
    }
    return lightWide_[slot].data();
  };
  auto rowLit = [&](int ly) {
    const uint16_t* src = LightRow(ly);
    const int a = lightColumn_[x0] * 3, b = std::min(lightWidth_ - 1, lightColumn_[x1 - 1] + 1) * 3;
    for (int i = a; i < b + 3; ++i)
      if (src[i]) return true;
    return false;
  };
  int litFor = -1;
  bool lit = false, litNext = false;
  for (int y = y0; y < y1; ++y) {
    int ly;
    uint32_t wy;
    place(y, lightHeight_, ly, wy);
    const int lyNext = ly + 1 < lightHeight_ ? ly + 1 : ly;
    if (litFor != ly) {
      lit = rowLit(ly);
      litNext = lyNext == ly ? lit : rowLit(lyNext);
      litFor = ly;
    }
    if (!lit && !litNext) continue;
    const uint16_t* upper = widen(ly);
    const uint16_t* lower = widen(lyNext);
    uint8_t* add = lightBytes_.data();
    const uint32_t wu = 256 - wy;
    // Light gathered up to its 16-bit ceiling rounds to 256 here, which as a byte would
    // leave the brightest pixels dark.
    for (size_t i = 0; i < wide; ++i)
      add[i] =
          static_cast<uint8_t>(std::min(255u, (upper[i] * wu + lower[i] * wy + 0x8000u) >> 16));
    auto* row = reinterpret_cast<uint8_t*>(pixels_ + y * pitch_ + x0);
    for (size_t i = 0; i < wide; ++i) {
      unsigned v = row[i] + add[i];
      row[i] = static_cast<uint8_t>(v > 255u ? 255u : v);
    }
  }
  for (int ly = d.y0; ly < d.y1; ++ly)
    std::fill(LightRow(ly) + d.x0 * 3, LightRow(ly) + d.x1 * 3, uint16_t{0});
}

void SoftwareCanvas::DrawTriangle(const CanvasTexture* texture, BlendMode blend,
                                  const CanvasVertex& a, const CanvasVertex& b,
                                  const CanvasVertex& c) {
  double area = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
  if (!(std::fabs(area) > 1e-9) || !std::isfinite(area)) return;
  const CanvasVertex* v[3] = {&a, &b, &c};
  if (area < 0) {
    std::swap(v[1], v[2]);
    area = -area;
  }
  // Edge i runs between the two corners other than i; its function is the weight of
  // corner i times the area: 0 on the edge, positive inside.
  struct Edge {
    double e0, ex, ey;  // at pixel (0, 0)'s centre, and per pixel
    bool closed;        // the top-left rule: a centre on this edge is inside
  } edges[3];
  for (int i = 0; i < 3; ++i) {
    const CanvasVertex& p = *v[(i + 1) % 3];
    const CanvasVertex& q = *v[(i + 2) % 3];
    double ex = -(static_cast<double>(q.y) - p.y), ey = static_cast<double>(q.x) - p.x;
    edges[i] = {ex * (0.5 - p.x) + ey * (0.5 - p.y), ex, ey, ex > 0 || (ex == 0 && ey > 0)};
  }
  double top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
  int y0 = std::max(clip_.y0, static_cast<int>(std::ceil(std::max(top - 0.5, -1e8))));
  int y1 = std::min(clip_.y1, static_cast<int>(std::ceil(std::min(bottom - 0.5, 1e8))));
  if (y0 >= y1) return;
  const bool additive = blend == BlendMode::Additive;
  static const CanvasTexture kNone;
  const Sampler sampler(texture ? *texture : kNone);
  const AlphaSampler alphaSampler(texture ? *texture : kNone);
  const double w = texture ? texture->width : 1, h = texture ? texture->height : 1;
  for (int y = y0; y < y1; ++y) {
    int from = clip_.x0, to = clip_.x1;
    double at[3];
    for (int i = 0; i < 3; ++i) {
      at[i] = edges[i].e0 + edges[i].ey * y;
      // An open edge leaves out the centres on its own line.
      Interval(at[i], edges[i].ex, edges[i].closed ? 0.0 : 1e-12, 1e300, from, to);
    }
    if (from >= to) continue;
    uint32_t* row = pixels_ + y * pitch_;
    for (int x = from; x < to; ++x) {
      double l[3];
      for (int i = 0; i < 3; ++i) l[i] = (at[i] + edges[i].ex * x) / area;
      auto mix = [&](auto get) {
        return l[0] * get(*v[0]) + l[1] * get(*v[1]) + l[2] * get(*v[2]);
      };
      auto byte = [&](auto get) {
        return static_cast<uint8_t>(std::clamp(std::lround(mix(get)), 0L, 255L));
      };
      uint8_t r = byte([](const CanvasVertex& q) { return q.r; });
      uint8_t g = byte([](const CanvasVertex& q) { return q.g; });
      uint8_t bl = byte([](const CanvasVertex& q) { return q.b; });
      uint8_t al = byte([](const CanvasVertex& q) { return q.a; });
      uint32_t src;
      if (texture) {
        double u = mix([](const CanvasVertex& q) { return q.u; }) * w - 0.5;
        double vv = mix([](const CanvasVertex& q) { return q.v; }) * h - 0.5;
        uint32_t texel;
        if (texture->white) {
          uint32_t c = alphaSampler.At(Fixed(u), Fixed(vv));
          texel = c << 24 | c << 16 | c << 8 | c;
        } else {
          texel = sampler.At(Fixed(u), Fixed(vv));
        }
        src = Tint(r, g, bl, al).Apply(texel);
      } else {
        src = Tint::Flat(r, g, bl, al);
      }
      additive ? Put<true>(row[x], src) : Put<false>(row[x], src);
    }
  }
}

}  // namespace fl
