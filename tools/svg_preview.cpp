// svg_preview: rasterises SVG sprites exactly as the game does at load time and lays them out
// on a checkerboard contact sheet, so art can be judged at its real display size.
//
//   svg_preview [--light] <out.png> <width> <height> <file.svg>...
//
// Every file is loaded with IMG_LoadSizedSVG_RW(width, height); the loader keeps the aspect ratio,
// so a sprite may come out smaller than its cell and is then centred in it. Cells are numbered in
// argument order, and when a DejaVu font is installed each label also carries the file name.
// The default checkerboard is mid-dark so white particles stay visible; --light swaps it for a
// pale one to judge dark outlines. Run with SDL_VIDEODRIVER=dummy on a machine without a display.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Log.h"

namespace {

constexpr int kLabelHeight = 26;
constexpr int kGap = 8;
constexpr int kCheckerSize = 12;
constexpr int kMaxColumns = 6;
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct FontDeleter {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

bool ParseSize(std::string_view text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out > 0 && out <= 8192;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void FillChecker(SDL_Surface* sheet, const SDL_Rect& area, bool light) {
  const Uint32 a =
      light ? SDL_MapRGB(sheet->format, 236, 236, 236) : SDL_MapRGB(sheet->format, 72, 72, 84);
  const Uint32 b =
      light ? SDL_MapRGB(sheet->format, 204, 204, 204) : SDL_MapRGB(sheet->format, 98, 98, 112);
  for (int y = 0; y < area.h; y += kCheckerSize) {
    for (int x = 0; x < area.w; x += kCheckerSize) {
      SDL_Rect cell{area.x + x, area.y + y, std::min(kCheckerSize, area.w - x),
                    std::min(kCheckerSize, area.h - y)};
      SDL_FillRect(sheet, &cell, ((x / kCheckerSize + y / kCheckerSize) % 2) ? b : a);
    }
  }
}

// A one-pixel frame around the cell, so the sprite's extent against its box can be seen.
void FrameRect(SDL_Surface* sheet, const SDL_Rect& r, Uint32 colour) {
  const SDL_Rect edges[4] = {{r.x - 1, r.y - 1, r.w + 2, 1},
                             {r.x - 1, r.y + r.h, r.w + 2, 1},
                             {r.x - 1, r.y, 1, r.h},
                             {r.x + r.w, r.y, 1, r.h}};
  SDL_FillRects(sheet, edges, 4, colour);
}

SurfacePtr LoadSvg(const std::string& path, int width, int height) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) {
    fl::Log::Error("svg_preview: cannot open " + path + ": " + SDL_GetError());
    return nullptr;
  }
  SurfacePtr image(IMG_LoadSizedSVG_RW(rw, width, height));
  SDL_RWclose(rw);
  if (!image) {
    fl::Log::Error("svg_preview: cannot rasterise " + path + ": " + IMG_GetError());
    return nullptr;
  }
  return image;
}

void DrawLabel(SDL_Surface* sheet, TTF_Font* font, const std::string& text, int x, int y,
               int maxWidth) {
  if (!font) return;
  SurfacePtr label(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{240, 240, 240, 255}));
  if (!label) return;
  SDL_Rect src{0, 0, std::min(label->w, maxWidth), label->h};
  SDL_Rect dst{x, y, src.w, src.h};
  SDL_BlitSurface(label.get(), &src, sheet, &dst);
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

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fl::Log::Error(std::string("svg_preview: SDL_Init failed: ") + SDL_GetError());
    return 1;
  }
  // The font only adds file names to the labels; without it the sheet is still usable.
  FontPtr font;
  if (TTF_Init() == 0) {
    font.reset(TTF_OpenFont(kFontPath, 15));
    if (!font) fl::Log::Warning("svg_preview: no label font at " + std::string(kFontPath));
  }

  const int count = static_cast<int>(files.size());
  const int columns = std::min(count, kMaxColumns);
  const int rows = (count + columns - 1) / columns;
  const int cellW = width + kGap * 2;
  const int cellH = height + kGap * 2 + kLabelHeight;
  SurfacePtr sheet(SDL_CreateRGBSurfaceWithFormat(0, columns * cellW, rows * cellH, 32,
                                                  SDL_PIXELFORMAT_ARGB8888));
  if (!sheet) {
    fl::Log::Error(std::string("svg_preview: cannot make the sheet: ") + SDL_GetError());
    return 1;
  }
  SDL_FillRect(sheet.get(), nullptr, SDL_MapRGB(sheet->format, 28, 28, 34));

  int failures = 0;
  for (int i = 0; i < count; ++i) {
    const int cx = (i % columns) * cellW + kGap;
    const int cy = (i / columns) * cellH + kGap;
    const SDL_Rect area{cx, cy + kLabelHeight, width, height};
    FillChecker(sheet.get(), area, light);
    FrameRect(sheet.get(), area, SDL_MapRGB(sheet->format, 255, 200, 0));
    DrawLabel(sheet.get(), font.get(), std::to_string(i + 1) + " " + BaseName(files[i]), cx, cy + 3,
              width);

    SurfacePtr image = LoadSvg(files[i], width, height);
    if (!image) {
      ++failures;
      SDL_Rect cross{area.x, area.y, area.w, area.h};
      SDL_FillRect(sheet.get(), &cross, SDL_MapRGB(sheet->format, 140, 0, 0));
      continue;
    }
    // Blending onto the checkerboard is what shows soft alpha edges as they will look in game.
    SDL_SetSurfaceBlendMode(image.get(), SDL_BLENDMODE_BLEND);
    SDL_Rect dst{area.x + (width - image->w) / 2, area.y + (height - image->h) / 2, image->w,
                 image->h};
    SDL_BlitSurface(image.get(), nullptr, sheet.get(), &dst);
    fl::Log::Info("svg_preview: " + files[i] + " -> " + std::to_string(image->w) + "x" +
                  std::to_string(image->h));
  }

  const bool saved = IMG_SavePNG(sheet.get(), outPath.c_str()) == 0;
  if (!saved) fl::Log::Error("svg_preview: cannot write " + outPath + ": " + IMG_GetError());
  font.reset();
  if (TTF_WasInit()) TTF_Quit();
  SDL_Quit();
  return (saved && failures == 0) ? 0 : 1;
}
