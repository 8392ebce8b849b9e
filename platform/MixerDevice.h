#pragma once
// The sound device through SDL_mixer: numbered channels that each play one clip at a time.
// Only the audio system uses it. One device per process: SDL_mixer has a single output, so
// while one engine holds it a second engine's Open fails and that engine runs silent.
//
// Clips are converted to the device's format once, the first time they are played, and kept
// until the device closes.

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/Wav.h"

struct Mix_Chunk;

namespace fl {

class MixerDevice {
 public:
  // Null, with the reason in `error`, when there is no usable sound device.
  static std::unique_ptr<MixerDevice> Open(int channels, std::string& error);
  ~MixerDevice();
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;

  // Grows (or shrinks) the channel count; existing channels below it keep playing.
  void SetChannelCount(int channels);
  // Plays `pcm` on `channel` from its start (looping until halted when asked) at gain 0..1.
  // A clip the mixer cannot take is logged once and stays silent.
  void Start(int channel, const std::shared_ptr<const PcmClip>& pcm, bool loop, float gain);
  void SetGain(int channel, float gain);
  void Halt(int channel);
  // Whether the channel is still sounding.
  bool Busy(int channel) const;

 private:
  MixerDevice() = default;
  Mix_Chunk* ChunkFor(const std::shared_ptr<const PcmClip>& pcm);

  struct Converted {
    std::shared_ptr<const PcmClip> pcm;  // keeps the key alive as long as the chunk
    Mix_Chunk* chunk = nullptr;          // null: the mixer refused it
  };
  std::unordered_map<const PcmClip*, Converted> chunks_;
};

}  // namespace fl
