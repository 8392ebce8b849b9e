#include "platform/device/SdlFonts.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/base/Log.h"

namespace fl {

namespace {

// A generation for each set of fonts made, so that text pictures of one engine's fonts are
// never taken for another's after their faces changed.
std::atomic<int> g_generations{0};

// The font library keeps one set of glyph machinery for the process, which is not safe to use
// from two threads at once; engines on other threads (a clip recorded while the game plays)
// take their turns at it. Recursive: an entry point may reach another.
std::recursive_mutex& FontLibrary() {
  static std::recursive_mutex lock;
  return lock;
}

int Index(FontFace face) {
  return face == FontFace::Bold ? 1 : 0;
}

}  // namespace

SdlFonts::SdlFonts() {
  std::lock_guard<std::recursive_mutex> lock(FontLibrary());
  ResetFaceFiles();
  started_ = TTF_Init() == 0;
  if (!started_) Log::Error(std::string("Font: the font library did not start: ") + TTF_GetError());
}

SdlFonts::~SdlFonts() {
  std::lock_guard<std::recursive_mutex> lock(FontLibrary());
  CloseFaces();
  if (started_) TTF_Quit();
}

void SdlFonts::CloseFaces() {
  for (auto& [key, font] : open_)
    if (font) TTF_CloseFont(font);
  open_.clear();
}

TTF_Font* SdlFonts::TryOpen(const std::string& file, int size) {
  TTF_Font* font = TTF_OpenFont(file.c_str(), size);
  if (!font && reported_.insert(file).second)
    Log::Error("Font: cannot open '" + file + "' (" + TTF_GetError() +
               "); its labels use the other face, or blank text if none opens");
  return font;
}

TTF_Font* SdlFonts::Get(FontFace face, int pixelSize) {
  if (!started_) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, 1024);
  int index = Index(face);
  auto key = std::make_pair(index, pixelSize);
  if (auto it = open_.find(key); it != open_.end()) return it->second;

  TTF_Font* font = TryOpen(files_[index], pixelSize);
  bool standIn = false;
  if (!font) {
    font = TryOpen(files_[1 - index], pixelSize);
    standIn = font != nullptr;
  }
  if (font) {
    // Light hinting keeps advance widths close to proportional, so text measured at
    // one size and drawn at another lines up.
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT_SUBPIXEL);
    if (standIn) TTF_SetFontStyle(font, face == FontFace::Bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
  }
  // A failure is remembered too, so a missing file is not retried for every label.
  open_[key] = font;
  return font;
}

bool SdlFonts::Measure(FontFace face, int pixelSize, const std::string& text, int& width,
                       int& height) {
  std::lock_guard<std::recursive_mutex> lock(FontLibrary());
  TTF_Font* font = Get(face, pixelSize);
  return font && TTF_SizeUTF8(font, text.c_str(), &width, &height) == 0;
}

bool SdlFonts::LineMetrics(FontFace face, int pixelSize, int& height, int& lineSkip) {
  std::lock_guard<std::recursive_mutex> lock(FontLibrary());
  TTF_Font* font = Get(face, pixelSize);
  if (!font) return false;
  height = TTF_FontHeight(font);
  lineSkip = TTF_FontLineSkip(font);
  return true;
}

bool SdlFonts::Draw(FontFace face, int pixelSize, int outline, const std::string& text,
                    Coverage& out) {
  std::lock_guard<std::recursive_mutex> lock(FontLibrary());
  TTF_Font* font = Get(face, pixelSize);
  if (!font) return false;
  // The outline setting belongs to the shared font object: set, use, put back.
  if (outline > 0) TTF_SetFontOutline(font, outline);
  SDL_Surface* g = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (outline > 0) TTF_SetFontOutline(font, 0);
  if (!g) return false;  // empty or unrenderable text: nothing to show
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(g, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(g);
  if (!rgba) return false;
  out.w = rgba->w;
  out.h = rgba->h;
  out.a.assign(static_cast<size_t>(out.w) * out.h, 0.0f);
  SDL_LockSurface(rgba);
  for (int y = 0; y < out.h; ++y) {
    const auto* row =
        static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
    for (int x = 0; x < out.w; ++x)
      out.a[static_cast<size_t>(y) * out.w + x] = row[x * 4 + 3] / 255.0f;
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return true;
}

void SdlFonts::SetFaceFile(FontFace face, std::string path) {
  std::lock_guard<std::recursive_mutex> lock(FontLibrary());
  CloseFaces();
  files_[Index(face)] = std::move(path);
  reported_.clear();
  generation_ = ++g_generations;
}

std::string SdlFonts::FaceFile(FontFace face) const {
  return files_[Index(face)];
}

void SdlFonts::ResetFaceFiles() {
  SetFaceFile(FontFace::Regular, std::string(kDefaultDirectory) + "DejaVuSans.ttf");
  SetFaceFile(FontFace::Bold, std::string(kDefaultDirectory) + "DejaVuSans-Bold.ttf");
}

}  // namespace fl
