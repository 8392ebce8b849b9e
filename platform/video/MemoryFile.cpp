/*
 * Gives libavformat write and seek callbacks over a growing byte vector: Open wires them up, and
 * both move the shared position_ at which the next write lands.
 */
#include "platform/video/MemoryFile.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace fl {

AVIOContext* MemoryFile::Open() {
  constexpr int kBuffer = 64 * 1024;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
  if (!buffer) return nullptr;
  AVIOContext* io =
      avio_alloc_context(buffer, kBuffer, 1, this, nullptr, &MemoryFile::Write, &MemoryFile::Seek);
  if (!io) av_free(buffer);
  return io;
}

void MemoryFile::Close(AVIOContext*& io) {
  if (!io) return;
  // The buffer is taken from the context, as libavformat may have replaced the one Open allocated.
  av_freep(&io->buffer);
  avio_context_free(&io);
}

int MemoryFile::Write(void* self, uint8_t* data, int size) {
  auto& file = *static_cast<MemoryFile*>(self);
  const size_t end = file.position_ + static_cast<size_t>(size);
  // Grows only past the end: with 100 bytes, writing 4 at position 10 overwrites in place and the
  // size stays 100.
  if (end > file.bytes_.size()) file.bytes_.resize(end);
  std::memcpy(file.bytes_.data() + file.position_, data, static_cast<size_t>(size));
  file.position_ = end;
  return size;
}

int64_t MemoryFile::Seek(void* self, int64_t offset, int whence) {
  auto& file = *static_cast<MemoryFile*>(self);
  const int64_t size = static_cast<int64_t>(file.bytes_.size());
  int64_t to = -1;
  switch (whence & ~AVSEEK_FORCE) {
    // A question about the size must not move the position.
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      to = offset;
      break;
    case SEEK_CUR:
      to = static_cast<int64_t>(file.position_) + offset;
      break;
    case SEEK_END:
      to = size + offset;
      break;
  }
  if (to < 0) return AVERROR(EINVAL);
  file.position_ = static_cast<size_t>(to);
  return to;
}

}  // namespace fl
