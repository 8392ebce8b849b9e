#pragma once
// A video clip with its sound, written as WebM (VP9 picture, Opus sound): pictures go in one
// at a time at a fixed frame rate, stereo sound in any amount at any time before the end.
//
// The clip is made in memory and written whole at Finish, beside its name and renamed into
// place (platform/base/WholeFile), so a full disk or a folder that takes nothing leaves no part
// of a clip behind. The same pictures and sound give the same bytes on every run: the muxer
// writes no date nor random identifiers, and the encoder's threads split the picture in tiles
// and rows whose coding does not depend on which thread finishes first (though it does on how
// many threads there are).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Pixels.h"

namespace fl {

struct ClipFormat {
  int width = 540, height = 960;  // pictures must come at this size
  int fps = 30;
  int soundRate = 44100;  // frames a second of the sound handed in (resampled for Opus)
  int threads = 4;        // encoder threads: a number, not the machine's, as the bytes vary with it
  int quality = 34;       // VP9 constant quality, 0 (best) to 63
  // The encoders asked of the codec library by name. Only tests change them, to see a build
  // without one.
  std::string videoEncoder = "libvpx-vp9";
  std::string soundEncoder = "libopus";
};

class ClipWriter {
 public:
  // Opens the encoders; Ok() is false, with the reason in Error(), when one is missing or
  // refuses the format.
  explicit ClipWriter(const ClipFormat& format);
  ~ClipWriter();
  ClipWriter(const ClipWriter&) = delete;
  ClipWriter& operator=(const ClipWriter&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // The next picture, shown for 1/fps seconds. False once anything failed.
  bool AddFrame(const Pixels& picture);
  // Stereo samples, interleaved, at the format's sound rate, following what came before.
  bool AddSound(const std::vector<float>& stereo);
  // Encodes what is left and writes the clip as `path`; false, with the reason, when the clip
  // or the file could not be made (nothing is then left under `path` nor beside it).
  bool Finish(const std::string& path);

  int64_t Frames() const { return frames_; }

 private:
  struct Codecs;
  bool Fail(const std::string& what, int averror);
  bool EncodeSound(bool flush);
  bool Drain(int stream);

  ClipFormat format_;
  std::unique_ptr<Codecs> codecs_;
  int64_t frames_ = 0;
  std::string error_;
};

// The libav error code `averror` in words.
std::string AvErrorText(int averror);

}  // namespace fl
