#pragma once
// Decoded PCM audio as the game keeps it in memory, and its 16-bit WAV form: the audio layer
// hands WAV bytes to the mixer, the sound tools write them to disk for listening.

#include <cstdint>
#include <string>
#include <vector>

namespace fl {

struct PcmClip {
  int sampleRate = 44100;      // frames per second
  int channels = 1;            // samples of one frame are interleaved
  std::vector<float> samples;  // nominal range -1..1; WAV encoding clamps anything outside

  float LengthSeconds() const;
  int64_t FrameCount() const;
  float Peak() const;  // largest |sample|, 0 for an empty clip
  float Rms() const;   // over all samples, 0 for an empty clip
};

// Level in dBFS of a linear amplitude (1.0 = 0 dBFS); -inf for 0.
float ToDbfs(float amplitude);

// A complete RIFF/WAVE file: 16-bit signed PCM, little-endian, same rate and channel count as
// the clip. Samples are clamped to -1..1 and rounded to the nearest step, so the bytes depend
// only on the samples.
std::vector<uint8_t> EncodeWav16(const PcmClip& clip);
// Writes EncodeWav16's bytes; false if the file cannot be written completely.
bool WriteWav16(const std::string& path, const PcmClip& clip);

}  // namespace fl
