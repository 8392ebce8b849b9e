#pragma once
// Where sound goes: numbered channels that each play one clip at a time. The backend opens
// it (Backend::OpenSound); only the audio system plays on it.

#include <functional>
#include <memory>

#include "platform/audio/Wav.h"

namespace fl {

// How loud a sound placed at `pan` (-1 left .. 1 right) is on each side: a balance, so the far
// side is lowered and the near side stays, and a centred sound is played as it is.
struct PanGains {
  float left;
  float right;
};
inline PanGains PanLaw(float pan) {
  const float p = pan == pan ? (pan < -1.0f ? -1.0f : pan > 1.0f ? 1.0f : pan) : 0.0f;
  return {p > 0.0f ? 1.0f - p : 1.0f, p < 0.0f ? 1.0f + p : 1.0f};
}

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;

  // Grows (or shrinks) the channel count; existing channels below it keep playing.
  virtual void SetChannelCount(int channels) = 0;
  virtual int ChannelCount() const = 0;
  // Plays `pcm` on `channel` from its start (looping until halted when asked) at gain 0..1,
  // placed at `pan` between left (-1) and right (1).
  virtual void Start(int channel, const std::shared_ptr<const PcmClip>& pcm, bool loop, float gain,
                     float pan) = 0;
  virtual void SetGain(int channel, float gain) = 0;
  virtual void SetPan(int channel, float pan) = 0;
  // The gain the channel plays at, as the output keeps it (it may round).
  virtual float Gain(int channel) const = 0;
  virtual void Halt(int channel) = 0;
  // Whether the channel is still sounding.
  virtual bool Busy(int channel) const = 0;
  // Makes `pcm` ready to play now rather than at its first play.
  virtual void Prepare(const std::shared_ptr<const PcmClip>& pcm) = 0;
  // The slow part of Prepare (converting samples to the output's own format) as a routine
  // that any thread may run and that holds nothing of the output, so it may outlive it. What
  // it makes of a clip, handed to Adopt on the main thread, prepares the clip at once. Null:
  // nothing is slow enough to be worth it.
  using Converter = std::function<PcmClip(const PcmClip&)>;
  virtual Converter ConverterForWorkers() const { return nullptr; }
  // `converted` is what ConverterForWorkers made of `pcm`.
  virtual void Adopt(const std::shared_ptr<const PcmClip>& pcm, PcmClip converted) {
    (void)converted;
    Prepare(pcm);
  }
  // Lets go of what was made ready for clips that no longer exist.
  virtual void DropUnused() = 0;
};

}  // namespace fl
