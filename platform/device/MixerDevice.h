#pragma once
// The sound output of the device backend, through SDL_mixer, opened in 32-bit float so that
// the channels sum without clipping; the sum then runs through the master bus's limiter in
// the post-mix step, which alone keeps the output under full scale. One device per process:
// SDL_mixer has a single output, so while one engine holds it a second engine's Open fails
// and that engine runs silent.
//
// Clips are converted to the device's format once, when they are prepared or first played, and
// kept while the clip exists (DropUnused lets go of the ones nobody holds any more). The
// device's copy is stereo: twice the clip's own samples for a mono one, which all of them
// are. Beyond kKeptBytes of copies, the ones played longest ago that are only the clip laid
// out in two channels (no resampling: a plain copy, a fraction of a millisecond to make
// again) go until they play again.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/MasterBus.h"
#include "platform/audio/SoundOutput.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace fl {

class MixerDevice final : public SoundOutput {
 public:
  // Null, with the reason in `error`, when there is no usable sound device.
  static std::unique_ptr<MixerDevice> Open(int channels, std::string& error);
  ~MixerDevice() override;
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;

  void SetChannelCount(int channels) override;
  int ChannelCount() const override;
  // A clip the mixer cannot take is logged once and stays silent.
  void Start(int channel, const std::shared_ptr<const PcmClip>& pcm, bool loop, float gain,
             float pan) override;
  void SetGain(int channel, float gain) override;
  // Balance: the far side is lowered, the near side stays, so a centred sound is unchanged.
  void SetPan(int channel, float pan) override;
  // In the mixer's steps of 1/128.
  float Gain(int channel) const override;
  void Halt(int channel) override;
  bool Busy(int channel) const override;
  // Converts `pcm` to the device's format now if it has not been yet.
  void Prepare(const std::shared_ptr<const PcmClip>& pcm) override { ChunkFor(pcm); }
  // Resampled (SDL's converter) and laid out as the device's stereo float, on any thread.
  Converter ConverterForWorkers() const override { return &ToDeviceFormat; }
  void Adopt(const std::shared_ptr<const PcmClip>& pcm, PcmClip converted) override;
  // `pcm` as the device plays it: 44.1 kHz stereo float. Empty when SDL cannot convert it,
  // and for a streamed clip.
  static PcmClip ToDeviceFormat(const PcmClip& pcm);
  // A long clip of another rate (the music loop) is not copied for the device: its stereo
  // float copy at 44.1 kHz would be several times its own size (11 MB for the 32-second
  // loop). It plays through the mixer's music stream from a 16-bit copy at its own rate,
  // resampled as it plays; one at a time, on the channel it was started on.
  static bool Streamed(const PcmClip& pcm);
  void DropUnused() override;

  // Runs `starts` with the mixing held, so every channel it starts begins in the same buffer.
  void Together(const std::function<void()>& starts);

  // The largest sample the post-mix step has been handed (over full scale when channels
  // summed past it) and the largest it put out; for tests and diagnostics.
  float PeakIntoLimiter() const;
  float PeakOut() const;
  // Bytes of the device's copies of clips held now.
  size_t KeptBytes() const { return bytes_; }
  static constexpr size_t kKeptBytes = 8u << 20;

 private:
  MixerDevice() = default;
  static void PostMix(void* self, uint8_t* stream, int bytes);
  Mix_Chunk* ChunkFor(const std::shared_ptr<const PcmClip>& pcm);

  // Keyed by the clip's ownership, not its address: a weak key does not keep a clip made and
  // dropped again and again (generated sounds) alive, and a dead clip's address handed on to
  // a new clip can never find the old one's chunk. Null chunk: the mixer refused the clip.
  struct Chunk {
    Mix_Chunk* chunk = nullptr;
    std::unique_ptr<PcmClip> samples;  // what the chunk plays
    uint64_t used = 0;                 // when it last started, on uses_
    bool remade = false;               // cheap to make again: not resampled
  };
  // Lets go of copies cheap to make again, played longest ago and not playing now (nor
  // `keep`, about to), until the copies kept are within kKeptBytes.
  void Trim(const Mix_Chunk* keep);
  size_t bytes_ = 0;  // of every chunk's samples
  uint64_t uses_ = 0;
  std::map<std::weak_ptr<const PcmClip>, Chunk, std::owner_less<>> chunks_;
  // The streamed clip playing or last played: its 16-bit copy and the mixer's stream of it.
  struct Stream {
    std::weak_ptr<const PcmClip> pcm;
    std::vector<uint8_t> wav;
    Mix_Music* music = nullptr;
  };
  Stream stream_;
  int streamChannel_ = -1;  // the channel the stream stands for; -1: none
  void StartStream(int channel, const std::shared_ptr<const PcmClip>& pcm, bool loop, float gain);
  void HaltStream();
  std::unique_ptr<MasterBus> bus_;  // runs on the device's thread
  uint32_t deviceId_ = 0;           // SDL's id of the device SDL_mixer opened; 0 if not found
  std::atomic<float> peakIn_{0.0f};
  std::atomic<float> peakOut_{0.0f};
};

}  // namespace fl
