// A sound recipe, any text, as the start reads it: outlined, and when short enough to render
// quickly, rendered into the shape the outline promised with samples that are all numbers.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/audio/Synth.h"
#include "platform/documents/Document.h"

namespace {
// Longer recipes are only read: the reader bounds what they render, not how soon.
constexpr double kRenderedSeconds = 1.0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fl::DocErrors errors;
  auto doc = fl::ParseDocument("fuzz.json",
                               std::string_view(reinterpret_cast<const char*>(data), size), errors);
  if (doc == nullptr) return 0;
  std::string error;
  const auto outline = fl::OutlineSound(doc->Root(), "fuzz.json", error);
  if (!outline) {
    if (error.rfind("fuzz.json: ", 0) != 0) std::abort();  // a fault names the file
    return 0;
  }
  if (outline->Seconds() * outline->takes > kRenderedSeconds) return 0;
  const auto sound = fl::SynthesizeSound(doc->Root(), "fuzz.json", error);
  if (!sound || static_cast<int>(sound->takes.size()) != outline->takes) std::abort();
  for (const fl::PcmClip& take : sound->takes) {
    if (static_cast<int64_t>(take.FrameCount()) != outline->frames) std::abort();
    for (float s : take.samples)
      if (!std::isfinite(s)) std::abort();
  }
  return 0;
}
