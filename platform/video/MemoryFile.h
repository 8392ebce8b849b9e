#pragma once
// A file in memory that a muxer writes and seeks in as in a file on disk: the muxers go back
// to fill in sizes and the seek index, so a stream that only grows would not do.

#include <cstdint>
#include <string_view>
#include <vector>

struct AVIOContext;

namespace fl {

class MemoryFile {
 public:
  // The muxer's view of this file, to be freed with Close. The file must outlive it.
  AVIOContext* Open();
  // Frees what Open made (its buffer too, which the context does not own) and nulls `io`.
  static void Close(AVIOContext*& io);
  std::string_view Bytes() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }

 private:
  static int Write(void* self, uint8_t* data, int size);
  static int64_t Seek(void* self, int64_t offset, int whence);

  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace fl
