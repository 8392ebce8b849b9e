/*
 * Keeps one process-wide cache of open SDL_ttf fonts, created on first use. Get starts the library
 * if needed, then returns the cached font or opens the face's file, falling back to the other
 * face's file. Changing a file empties the cache but leaves the library running, while CloseAll
 * also shuts the library down and lets the next Get start it again.
 */
#include "platform/render/Font.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include <SDL2/SDL_ttf.h>

#include "platform/base/Log.h"

namespace fl {

namespace {

struct FontCache {
  std::string files[2] = {std::string(Font::kDefaultDirectory) + "DejaVuSans.ttf",
                          std::string(Font::kDefaultDirectory) + "DejaVuSans-Bold.ttf"};
  // A null value records a size for which neither file opened.
  std::map<std::pair<int, int>, TTF_Font*> open;  // (face, pixel size)
  std::set<std::string> reported;                 // files already logged as unusable
  bool initTried = false;
  bool initOk = false;
  int generation = 0;

  ~FontCache() { Close(); }

  void Close() {
    // Fonts have to be closed before TTF_Quit, which ends the library they belong to.
    for (auto& [key, font] : open)
      if (font) TTF_CloseFont(font);
    open.clear();
    if (initOk) TTF_Quit();
    // Clearing `initTried` is what allows Init to start the library again.
    initTried = initOk = false;
  }

  bool Init() {
    // One attempt until Close resets the flag, so a failed start is logged once and not for each
    // label.
    if (!initTried) {
      initTried = true;
      initOk = TTF_Init() == 0;
      if (!initOk)
        Log::Error(std::string("Font: the font library did not start: ") + TTF_GetError());
    }
    return initOk;
  }

  TTF_Font* TryOpen(const std::string& file, int size) {
    TTF_Font* font = TTF_OpenFont(file.c_str(), size);
    // `insert` reports true only for a file not yet in the set, which limits the log to one line
    // per file.
    if (!font && reported.insert(file).second)
      Log::Error("Font: cannot open '" + file + "' (" + TTF_GetError() +
                 "); its labels use the other face, or blank text if none opens");
    return font;
  }
};

FontCache& Cache() {
  static FontCache cache;
  return cache;
}

}  // namespace

TTF_Font* Font::Get(FontFace face, int pixelSize) {
  FontCache& c = Cache();
  if (!c.Init()) return nullptr;
  // Clamped before the key is built, so sizes 1024 and 5000 share one entry.
  pixelSize = std::clamp(pixelSize, 1, 1024);
  int index = face == FontFace::Bold ? 1 : 0;
  auto key = std::make_pair(index, pixelSize);
  if (auto it = c.open.find(key); it != c.open.end()) return it->second;

  TTF_Font* font = c.TryOpen(c.files[index], pixelSize);
  bool standIn = false;
  if (!font) {
    font = c.TryOpen(c.files[1 - index], pixelSize);
    standIn = font != nullptr;
  }
  if (font) {
    // Light hinting keeps advance widths close to proportional, so text measured at
    // one size and drawn at another lines up.
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT_SUBPIXEL);
    if (standIn) TTF_SetFontStyle(font, face == FontFace::Bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
  }
  // A failure is remembered too, so a missing file is not retried for every label.
  c.open[key] = font;
  return font;
}

void Font::SetFaceFile(FontFace face, std::string path) {
  FontCache& c = Cache();
  for (auto& [key, font] : c.open)
    if (font) TTF_CloseFont(font);
  // The next Get must miss the cache and read the new file; pointers handed out earlier are now
  // invalid.
  c.open.clear();
  c.files[face == FontFace::Bold ? 1 : 0] = std::move(path);
  // Lets a file that still fails be logged again after the change.
  c.reported.clear();
  ++c.generation;
}

std::string Font::FaceFile(FontFace face) {
  return Cache().files[face == FontFace::Bold ? 1 : 0];
}

void Font::ResetFaceFiles() {
  SetFaceFile(FontFace::Regular, std::string(kDefaultDirectory) + "DejaVuSans.ttf");
  SetFaceFile(FontFace::Bold, std::string(kDefaultDirectory) + "DejaVuSans-Bold.ttf");
}

void Font::CloseAll() {
  // The generation stays the same, because the same files will be reopened.
  Cache().Close();
}

int Font::Generation() {
  return Cache().generation;
}

}  // namespace fl
