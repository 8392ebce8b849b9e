#pragma once
// The sound device through SDL_mixer: numbered channels that each play one clip at a time.
// Only the audio system uses it. One device per process: SDL_mixer has a single output, so
// while one engine holds it a second engine's Open fails and that engine runs silent.
//
// Clips are converted to the device's format once, the first time they are played, and kept
// while the clip exists (DropUnused lets go of the ones nobody holds any more).

#include <map>
#include <memory>
#include <string>

#include "platform/audio/Wav.h"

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
  // Converts `pcm` now if it has not been yet.
  void Prepare(const std::shared_ptr<const PcmClip>& pcm) { ChunkFor(pcm); }
  // Frees the converted form of every clip that no longer exists.
  void DropUnused();

 private:
  MixerDevice() = default;
  Mix_Chunk* ChunkFor(const std::shared_ptr<const PcmClip>& pcm);

  // Keyed by the clip's ownership, not its address: a weak key does not keep a clip made and
  // dropped again and again (generated sounds) alive, and a dead clip's address handed on to
  // a new clip can never find the old one's chunk. Null chunk: the mixer refused the clip.
  std::map<std::weak_ptr<const PcmClip>, Mix_Chunk*, std::owner_less<>> chunks_;
};

}  // namespace fl
