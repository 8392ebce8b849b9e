/*
 * Measures float PCM clips and serialises them as 16-bit WAV. EncodeWav16 builds the complete file
 * image in memory through the Put helpers, and WriteWav16 only copies that image to disk.
 */
#include "platform/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace fl {

float PcmClip::LengthSeconds() const {
  if (sampleRate <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(FrameCount()) / sampleRate);
}

// Integer division drops an incomplete last frame: 5 samples in 2 channels count as 2 frames.
int64_t PcmClip::FrameCount() const {
  if (channels <= 0) return 0;
  return static_cast<int64_t>(samples.size()) / channels;
}

float PcmClip::Peak() const {
  float peak = 0.0f;
  // A NaN sample is skipped, because std::max keeps its first argument when the comparison is
  // false.
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

float PcmClip::Rms() const {
  if (samples.empty()) return 0.0f;
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

float ToDbfs(float amplitude) {
  if (amplitude <= 0.0f) return -std::numeric_limits<float>::infinity();
  return 20.0f * std::log10(amplitude);
}

namespace {

// Shifts put the low byte first whatever the host's byte order; bits above the low 16 are dropped.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xff));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xffff);
  PutU16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> EncodeWav16(const PcmClip& clip) {
  const uint32_t channels = static_cast<uint32_t>(std::max(clip.channels, 1));
  const uint32_t rate = static_cast<uint32_t>(std::max(clip.sampleRate, 1));
  const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 100 samples
  // give 36 + 200 = 236.
  PutU32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);  // size of the PCM format block
  PutU16(out, 1);   // integer PCM
  PutU16(out, channels);
  PutU32(out, rate);
  PutU32(out, rate * channels * 2);
  PutU16(out, channels * 2);
  PutU16(out, 16);
  PutTag(out, "data");
  PutU32(out, dataBytes);
  // Every clip is encoded at start-up, so the sample loop stays free of library calls.
  out.resize(44 + static_cast<size_t>(dataBytes));
  // Taken only after the resize, which may move the buffer.
  uint8_t* p = out.data() + 44;
  for (float s : clip.samples) {
    // NaN must not reach the integer conversion (undefined behaviour); it becomes silence.
    const float c = s == s ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 keeps both signs symmetric, so -32768 never occurs: 0.5 becomes 16383.5 and
    // rounds to 16384, -0.5 to -16384.
    const float scaled = c * 32767.0f;
    // Round half away from zero, the same on every machine.
    const int q = static_cast<int>(scaled + (scaled < 0.0f ? -0.5f : 0.5f));
    const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(q));
    *p++ = static_cast<uint8_t>(u & 0xff);
    *p++ = static_cast<uint8_t>(u >> 8);
  }
  return out;
}

bool WriteWav16(const std::string& path, const PcmClip& clip) {
  const std::vector<uint8_t> bytes = EncodeWav16(clip);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  // Closing flushes buffered bytes, so a full disk may show only here; it also runs after a short
  // write.
  const bool closed = std::fclose(f) == 0;
  return written == bytes.size() && closed;
}

}  // namespace fl
