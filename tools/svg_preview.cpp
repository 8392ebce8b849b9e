// svg_preview: rasterises SVG sprites the way the game does and lays them out on a
// checkerboard contact sheet, so art can be judged at its real display size.
//
//   svg_preview [--light] <out.png> <width> <height> <file.svg>...
//
// Every sprite is fitted into width x height keeping its aspect ratio, so it may come out
// smaller than its cell and is then centred in it. Cells are numbered in argument order, and
// when a DejaVu font is installed each label also carries the file name. The default
// checkerboard is mid-dark so white particles stay visible; --light swaps it for a pale one
// to judge dark outlines. No display is needed.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Log.h"
#include "platform/device/Png.h"
#include "platform/device/SdlFonts.h"
#include "platform/device/SdlSvg.h"
#include "platform/render/Pixels.h"
#include "platform/render/Sprite.h"

namespace {

constexpr int kLabelHeight = 26;
constexpr int kGap = 8;
constexpr int kCheckerSize = 12;
constexpr int kMaxColumns = 6;
constexpr int kLabelPixels = 15;

struct Rect {
  int x, y, w, h;
};

bool ParseSize(std::string_view text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out > 0 && out <= 8192;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Fill(fl::Pixels& sheet, const Rect& r, fl::Rgba c) {
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) sheet.Set(x, y, c);
}

// `top` over `sheet` at (x, y), by its alpha: what soft edges look like in the game.
void Over(fl::Pixels& sheet, const fl::Pixels& top, int x, int y, int maxWidth = 1 << 30) {
  for (int j = 0; j < top.height; ++j)
    for (int i = 0; i < std::min(top.width, maxWidth); ++i) {
      fl::Rgba t = top.At(i, j), d = sheet.At(x + i, y + j);
      auto mix = [&](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(std::lround((a * t.a + b * (255 - t.a)) / 255.0));
      };
      sheet.Set(x + i, y + j, {mix(t.r, d.r), mix(t.g, d.g), mix(t.b, d.b), 255});
    }
}

void FillChecker(fl::Pixels& sheet, const Rect& area, bool light) {
  const fl::Rgba a = light ? fl::Rgba{236, 236, 236, 255} : fl::Rgba{72, 72, 84, 255};
  const fl::Rgba b = light ? fl::Rgba{204, 204, 204, 255} : fl::Rgba{98, 98, 112, 255};
  for (int y = 0; y < area.h; y += kCheckerSize)
    for (int x = 0; x < area.w; x += kCheckerSize)
      Fill(sheet,
           {area.x + x, area.y + y, std::min(kCheckerSize, area.w - x),
            std::min(kCheckerSize, area.h - y)},
           ((x / kCheckerSize + y / kCheckerSize) % 2) ? b : a);
}

// A one-pixel frame around the cell, so the sprite's extent against its box can be seen.
void FrameRect(fl::Pixels& sheet, const Rect& r, fl::Rgba c) {
  Fill(sheet, {r.x - 1, r.y - 1, r.w + 2, 1}, c);
  Fill(sheet, {r.x - 1, r.y + r.h, r.w + 2, 1}, c);
  Fill(sheet, {r.x - 1, r.y, 1, r.h}, c);
  Fill(sheet, {r.x + r.w, r.y, 1, r.h}, c);
}

void DrawLabel(fl::Pixels& sheet, fl::Fonts& fonts, const std::string& text, int x, int y,
               int maxWidth) {
  fl::Coverage glyphs;
  if (!fonts.Draw(fl::FontFace::Regular, kLabelPixels, 0, text, glyphs)) return;
  fl::Pixels label(glyphs.w, glyphs.h);
  for (int j = 0; j < glyphs.h; ++j)
    for (int i = 0; i < glyphs.w; ++i)
      label.Set(i, j,
                {240, 240, 240,
                 static_cast<uint8_t>(
                     std::lround(glyphs.a[static_cast<size_t>(j) * glyphs.w + i] * 255.0f))});
  Over(sheet, label, x, y, maxWidth);
}

// The sprite fitted into width x height, its aspect kept; empty (and logged) if it fails.
fl::Pixels LoadSvg(const std::string& path, int width, int height,
                   const std::shared_ptr<const fl::SvgRasterizer>& rasterizer) {
  std::string error;
  auto asset = fl::SpriteAsset::FromFile(BaseName(path), path, error, rasterizer);
  if (!asset->Usable()) {
    fl::Log::Error("svg_preview: " + error);
    return {};
  }
  fl::Vec2 native = asset->NativeSize();
  float scale = std::min(width / native.x, height / native.y);
  int w = std::clamp(static_cast<int>(std::lround(native.x * scale)), 1, width);
  int h = std::clamp(static_cast<int>(std::lround(native.y * scale)), 1, height);
  return asset->Rasterize(w, h);  // logs its own failure
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool light = false;
  if (!args.empty() && args.front() == "--light") {
    light = true;
    args.erase(args.begin());
  }
  int width = 0;
  int height = 0;
  if (args.size() < 4 || !ParseSize(args[1], width) || !ParseSize(args[2], height)) {
    fl::Log::Error(
        "usage: svg_preview [--light] <out.png> <width> <height> <file.svg>... "
        "(width and height are positive pixel sizes)");
    return 2;
  }
  const std::string outPath = args[0];
  const std::vector<std::string> files(args.begin() + 3, args.end());
  // The font only adds file names to the labels; without it the sheet is still usable.
  fl::SdlFonts fonts;
  auto rasterizer = std::make_shared<fl::SdlSvg>();

  const int count = static_cast<int>(files.size());
  const int columns = std::min(count, kMaxColumns);
  const int rows = (count + columns - 1) / columns;
  const int cellW = width + kGap * 2;
  const int cellH = height + kGap * 2 + kLabelHeight;
  fl::Pixels sheet(columns * cellW, rows * cellH);
  Fill(sheet, {0, 0, sheet.width, sheet.height}, {28, 28, 34, 255});

  int failures = 0;
  for (int i = 0; i < count; ++i) {
    const int cx = (i % columns) * cellW + kGap;
    const int cy = (i / columns) * cellH + kGap;
    const Rect area{cx, cy + kLabelHeight, width, height};
    FillChecker(sheet, area, light);
    FrameRect(sheet, area, {255, 200, 0, 255});
    DrawLabel(sheet, fonts, std::to_string(i + 1) + " " + BaseName(files[i]), cx, cy + 3, width);

    fl::Pixels image = LoadSvg(files[i], width, height, rasterizer);
    if (image.Empty()) {
      ++failures;
      Fill(sheet, area, {140, 0, 0, 255});
      continue;
    }
    Over(sheet, image, area.x + (width - image.width) / 2, area.y + (height - image.height) / 2);
    fl::Log::Info("svg_preview: " + files[i] + " -> " + std::to_string(image.width) + "x" +
                  std::to_string(image.height));
  }

  std::string error;
  const bool saved = fl::SavePng(sheet, outPath, error);
  if (!saved) fl::Log::Error("svg_preview: " + error);
  return (saved && failures == 0) ? 0 : 1;
}
