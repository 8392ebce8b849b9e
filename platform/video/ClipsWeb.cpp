// The browser build makes no clips: its codec libraries are not built for the web. Every
// writer says so at once, and the share button reports it as any failed clip.

#include "platform/video/ClipWriter.h"
#include "platform/video/LoopingPicture.h"

namespace fl {

namespace {
constexpr const char* kNoClips = "clips are not made in the browser build";
}  // namespace

struct ClipWriter::Codecs {};

ClipWriter::ClipWriter(const ClipFormat& format) : format_(format), error_(kNoClips) {}
ClipWriter::~ClipWriter() = default;
bool ClipWriter::AddFrame(const Pixels&) {
  return false;
}
bool ClipWriter::AddSound(const std::vector<float>&) {
  return false;
}
bool ClipWriter::Finish(const std::string&) {
  return false;
}

std::string AvErrorText(int) {
  return kNoClips;
}

struct LoopingPictureWriter::Scaler {};

LoopingPictureWriter::LoopingPictureWriter(const LoopFormat& format)
    : format_(format), error_(kNoClips) {}
LoopingPictureWriter::~LoopingPictureWriter() = default;
bool LoopingPictureWriter::AddFrame(const Pixels&) {
  return false;
}
bool LoopingPictureWriter::Finish(const std::string&) {
  return false;
}

}  // namespace fl
