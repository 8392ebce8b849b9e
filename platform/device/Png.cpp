/*
 * Converts between Pixels and PNG files through SDL surfaces. Saving goes from SavePng to
 * SaveSurfacePng, which hands SDL_image a stream whose callbacks collect the encoded bytes in a
 * string, and the file is written only once encoding has succeeded. Loading decodes straight from
 * the path. Failures put a reason in `error`, which success on the load path leaves untouched.
 */
#include "platform/device/Png.h"

#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/base/WholeFile.h"
#include "platform/device/SdlPixels.h"

namespace fl {

namespace {

// The PNG is made in memory and written by WriteWholeFile: SDL_image writes a file through a
// buffered stream and never hears that the disk refused the last of it.
struct MemoryStream {
  std::string bytes;
  size_t at = 0;
};

MemoryStream& StreamOf(SDL_RWops* rw) {
  return *static_cast<MemoryStream*>(rw->hidden.unknown.data1);
}

Sint64 SDLCALL StreamSize(SDL_RWops* rw) {
  return static_cast<Sint64>(StreamOf(rw).bytes.size());
}

// Any whence other than SET or CUR counts from the end. SDL_SetError returns -1, which is how a
// seek reports failure, and the position then stays put.
Sint64 SDLCALL StreamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  MemoryStream& s = StreamOf(rw);
  Sint64 from = whence == RW_SEEK_SET   ? 0
                : whence == RW_SEEK_CUR ? static_cast<Sint64>(s.at)
                                        : static_cast<Sint64>(s.bytes.size());
  if (from + offset < 0) return SDL_SetError("a seek before the start of the picture");
  s.at = static_cast<size_t>(from + offset);
  return from + offset;
}

size_t SDLCALL StreamRead(SDL_RWops*, void*, size_t, size_t) {
  return 0;
}

// Overwrites from `at` and grows the string only past its end: with 10 bytes held and `at` 8,
// writing 4 gives 12.
size_t SDLCALL StreamWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  MemoryStream& s = StreamOf(rw);
  const size_t n = size * count;
  if (s.bytes.size() < s.at + n) s.bytes.resize(s.at + n);
  std::memcpy(s.bytes.data() + s.at, data, n);
  s.at += n;
  return count;
}

// Frees only the SDL_RWops; the MemoryStream belongs to SaveSurfacePng, which still needs its
// bytes after the close.
int SDLCALL StreamClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

bool SaveSurfacePng(SDL_Surface* surface, const std::string& path, std::string& error) {
  if (!surface) {
    error = "nothing to save";
    return false;
  }
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    error = "cannot write " + path + ": " + SDL_GetError();
    return false;
  }
  MemoryStream png;
  rw->size = StreamSize;
  rw->seek = StreamSeek;
  rw->read = StreamRead;
  rw->write = StreamWrite;
  rw->close = StreamClose;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &png;
  // With freedst set, SDL_image closes the stream through StreamClose, so `rw` must not be used
  // after this call.
  if (IMG_SavePNG_RW(surface, rw, /*freedst=*/1) != 0) {
    error = "cannot write " + path + ": " + IMG_GetError();
    return false;
  }
  return WriteWholeFile(path, png.bytes, error);
}

bool SavePng(const Pixels& pixels, const std::string& path, std::string& error) {
  // A null surface is reported by SaveSurfacePng as nothing to save.
  SDL_Surface* surface = ToSurface(pixels);
  bool ok = SaveSurfacePng(surface, path, error);
  if (surface) SDL_FreeSurface(surface);
  return ok;
}

Pixels LoadPng(const std::string& path, std::string& error) {
  SDL_Surface* surface = IMG_Load(path.c_str());
  if (!surface) {
    error = "cannot read " + path + ": " + IMG_GetError();
    return {};
  }
  Pixels pixels = FromSurface(surface);
  SDL_FreeSurface(surface);
  return pixels;
}

}  // namespace fl
