#pragma once
// A small looping animated picture (GIF) of a clip, to send in a chat message: the pictures are
// scaled down as they come and kept, and at Finish one palette for the whole loop is chosen from
// all their colours (a flicker of palettes from picture to picture would show). A loop that
// would come out larger than its budget is written again with every other picture, each shown
// twice as long, until it fits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Pixels.h"

namespace fl {

struct LoopFormat {
  int width = 270, height = 480;      // pictures of any size are scaled to this
  double fps = 15.0;                  // pictures a second as they are handed in
  size_t maxBytes = 8 * 1024 * 1024;  // what a chat message takes
  std::string encoder = "gif";        // tests name one that is not there
};

class LoopingPictureWriter {
 public:
  explicit LoopingPictureWriter(const LoopFormat& format);
  ~LoopingPictureWriter();
  LoopingPictureWriter(const LoopingPictureWriter&) = delete;
  LoopingPictureWriter& operator=(const LoopingPictureWriter&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  bool AddFrame(const Pixels& picture);
  // Writes the loop whole as `path`, or nothing; false with the reason.
  bool Finish(const std::string& path);

 private:
  struct Scaler;
  bool Fail(const std::string& what, int averror);
  // The loop's bytes with every `step`-th picture; empty on an error.
  std::string Encode(const std::vector<uint32_t>& palette, const std::vector<uint8_t>& lookup,
                     size_t step);

  LoopFormat format_;
  std::unique_ptr<Scaler> scaler_;
  std::vector<std::vector<uint16_t>> pictures_;  // 5 bits a colour: what the palette sees
  std::vector<uint32_t> histogram_;              // of those colours, over every picture
  std::string error_;
};

// 256 colours (0xAARRGGBB, opaque) that stand for the colours counted in `histogram` (indexed
// by 5-bit red, green, blue, red highest), by median cut: the box of colours with the most
// pixels times its widest extent is split at its median until there are 256.
std::vector<uint32_t> MedianCutPalette(const std::vector<uint32_t>& histogram);

}  // namespace fl
