/*
 * Computes particle pictures from formulas, as coverage over a unit square. Coverage maps (u, v)
 * to -1..1 and picks the shape function for the kind; the shapes are built from the small curve
 * and noise helpers above them. A ProceduralTexture averages Coverage over several points per
 * pixel and stores the result as alpha. Get hands out the shared instances, which hold only their
 * kind and key, so a raster depends on nothing but kind and size.
 */
#include "platform/particles/ParticleTextures.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fl {

namespace {

float Smoothstep(float e0, float e1, float x) {
  // e0 and e1 must differ, since their difference is the divisor.
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

float Gauss(float x, float width) {
  return std::exp(-(x / width) * (x / width));
}

// Value noise on an integer lattice, hashed so that the puff is the same picture on every
// run and at every raster size.
float Lattice(int x, int y) {
  // Unsigned arithmetic wraps on overflow, so the hash is well defined for every lattice point.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

float Noise(float x, float y) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  // Easing the fractions gives zero slope at lattice lines, so neighbouring cells join without a
  // crease.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = Lattice(ix, iy), b = Lattice(ix + 1, iy);
  float c = Lattice(ix, iy + 1), d = Lattice(ix + 1, iy + 1);
  return Lerp(Lerp(a, b, fx), Lerp(c, d, fx), fy);
}

// x, y in -1..1 from the centre; every shape is 0 on and beyond the border.
float Glow(float x, float y) {
  float r = std::sqrt(x * x + y * y);
  // Also keeps the base of the fractional power below from going negative, which would give NaN.
  if (r >= 1.0f) return 0.0f;
  // A hot core on a wide halo: light that overlaps builds up in the middle first.
  return 0.45f * Gauss(r, 0.16f) + 0.55f * std::pow(1.0f - r, 2.2f);
}

// Along x: tail at -1, head at +1 (the quad's x axis follows the velocity).
float Streak(float x, float y) {
  if (std::fabs(x) >= 1.0f || std::fabs(y) >= 1.0f) return 0.0f;
  // Brightness peaks at x = 0.7: a slow rise over 1.7 from the tail, then a quick fall over 0.3 to
  // the head.
  float along = std::pow(Smoothstep(-1.0f, 0.7f, x), 1.5f) * (1.0f - Smoothstep(0.7f, 1.0f, x));
  float across = 0.45f * Gauss(y, 0.5f) + 0.55f * Gauss(y, 0.16f);
  // At y = 1 the wide Gauss still leaves about 0.008; the quartic factor brings it to 0 and barely
  // touches the middle.
  return along * across * (1.0f - y * y * y * y);
}

float Star(float x, float y) {
  float ax = std::fabs(x), ay = std::fabs(y);
  if (ax >= 1.0f || ay >= 1.0f) return 0.0f;
  // Each arm narrows from width 0.11 at the centre to 0.04 at its tip. Taking the larger keeps the
  // crossing from counting twice.
  float arms = std::max(Gauss(y, 0.04f + 0.07f * (1.0f - ax)) * std::pow(1.0f - ax, 1.5f),
                        Gauss(x, 0.04f + 0.07f * (1.0f - ay)) * std::pow(1.0f - ay, 1.5f));
  float r = std::sqrt(x * x + y * y);
  // Corners of the square lie beyond r = 1, as (0.8, 0.8) does at 1.13, so the core needs its own
  // limit.
  float core = r < 1.0f ? 0.75f * Gauss(r, 0.2f) + 0.25f * std::pow(1.0f - r, 2.0f) : 0.0f;
  return std::min(1.0f, arms + core);
}

float Smoke(float u, float v) {
  float x = u * 2 - 1, y = v * 2 - 1;
  float r2 = x * x + y * y;
  if (r2 >= 1.0f) return 0.0f;
  // The weights sum to 1, so n stays in 0..1 and the centre lands between 0.36 and 0.8. The
  // offsets make the octaves read different lattice points.
  float n = 0.5f * Noise(u * 4, v * 4) + 0.3f * Noise(u * 8 + 17, v * 8 + 5) +
            0.2f * Noise(u * 16 + 3, v * 16 + 29);
  return 0.8f * std::pow(1.0f - r2, 1.5f) * (0.45f + 0.55f * n);
}

class ProceduralTexture : public TextureSource {
 public:
  explicit ProceduralTexture(ParticleTexture kind, const char* name)
      : kind_(kind), key_(std::string("particle:") + name) {}
  const std::string& Key() const override { return key_; }
  Vec2 NativeSize() const override {
    return kind_ == ParticleTexture::Streak ? Vec2{128, 32} : Vec2{64, 64};
  }
  bool RasterizesAnywhere() const override { return true; }
  bool Soft() const override {
    return kind_ == ParticleTexture::Smoke || kind_ == ParticleTexture::Glow;
  }
  Pixels Rasterize(int width, int height) const override {
    if (width <= 0 || height <= 0) return {};
    Pixels s(width, height);
    // Small rasters get more samples: their pixels cover more of the curve.
    int n = std::min(width, height) < 64 ? 4 : 2;
    for (int py = 0; py < height; ++py) {
      uint8_t* row = s.Row(py);
      for (int px = 0; px < width; ++px) {
        float sum = 0.0f;
        // Samples sit at sub-cell centres: n = 4 gives 0.125, 0.375, 0.625 and 0.875. A 128x32
        // raster takes 16 per pixel, a 64x64 one 4.
        for (int sy = 0; sy < n; ++sy)
          for (int sx = 0; sx < n; ++sx)
            sum += ParticleTextures::Coverage(
                kind_, (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / n) / width,
                (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / n) / height);
        float a = Clamp01(sum / static_cast<float>(n * n));
        uint8_t* p = row + px * 4;
        // Colour stays white even where alpha is 0; it is not multiplied by alpha.
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<uint8_t>(std::lround(a * 255.0f));
      }
    }
    return s;
  }

 private:
  ParticleTexture kind_;
  std::string key_;
};

}  // namespace

float ParticleTextures::Coverage(ParticleTexture kind, float u, float v) {
  float x = u * 2 - 1, y = v * 2 - 1;
  switch (kind) {
    case ParticleTexture::Glow:
      return Glow(x, y);
    case ParticleTexture::Streak:
      return Streak(x, y);
    case ParticleTexture::Star:
      return Star(x, y);
    case ParticleTexture::Smoke:
      return Smoke(u, v);
  }
  return 0.0f;
}

const std::shared_ptr<const TextureSource>& ParticleTextures::Get(ParticleTexture kind) {
  // Built once, on the first call. The order must match the numeric values of ParticleTexture,
  // which index the array.
  static const std::shared_ptr<const TextureSource> textures[] = {
      std::make_shared<ProceduralTexture>(ParticleTexture::Glow, "glow"),
      std::make_shared<ProceduralTexture>(ParticleTexture::Streak, "streak"),
      std::make_shared<ProceduralTexture>(ParticleTexture::Star, "star"),
      std::make_shared<ProceduralTexture>(ParticleTexture::Smoke, "smoke"),
  };
  return textures[static_cast<int>(kind)];
}

}  // namespace fl
