#pragma once
// Sound output of one engine: hands the mixer channels out to audio sources, keeps their
// loudness in step with the listener switch, and frees channels whose play has ended.
//
// It plays on the sound output of the engine's backend. On the null backend (headless runs),
// or when the output cannot be opened (one warning line), it runs without one and
// everything behaves the same except that nothing is heard. A missing output never stops
// the game. The desktop's output is one per process: an engine made while another one holds
// it runs without one. The output closes with the engine.
//
// What the game sees does not depend on the device: whether a source is playing is worked
// out from the engine's unscaled time (see AudioSource.h), and channels are counted the same
// way with and without a device. A channel is held from Play until Stop, until the object
// goes away or is hidden, or until its play has ended (then at the latest kGraceSeconds
// later, so a device running a little behind the game clock is not cut off mid-tail).
//
// Listening: everything is silent while the listener switch is off (the ad pause), while the
// world has audio listener components and none of them is active and enabled, and while the
// application is paused (in the background). Sources keep running meanwhile; only their
// loudness goes to zero, and comes back when the switch is on again.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/audio/Wav.h"
#include "platform/base/Ref.h"
#include "platform/core/Engine.h"

namespace fl {

class AudioClip;
class AudioSource;
class SoundOutput;

class AudioSystem : public FrameSystem {
 public:
  static constexpr int kInitialChannels = 96;    // dozens of overlapping effects at once
  static constexpr double kGraceSeconds = 0.25;  // longest a channel outlives its play

  explicit AudioSystem(Engine& engine);
  ~AudioSystem() override;

  // False: no sound output (the null backend, or it failed to open).
  bool HasDevice() const { return device_ != nullptr; }
  // The output itself, for a look at what it was told; null without one.
  const SoundOutput* Output() const { return device_.get(); }

  // The main listener switch (the ad pause turns it off); on at start.
  void SetListenerOn(bool on);
  bool ListenerOn() const { return listenerOn_; }
  // Whether sources are heard at all (see the top of this file). The switch above takes
  // effect at once; listener components and the application pause at the end of the frame.
  bool Audible() const { return audible_; }

  // Channels there are (grows when every one is taken) and channels sources hold now.
  int ChannelCount() const { return static_cast<int>(channels_.size()); }
  int HeldChannels() const;

  // Converts the clip for the sound device now instead of at its first play (clips loaded
  // by name are prepared as they load). Nothing to do without a device.
  void Prepare(const AudioClip& clip);
  // The same with the conversion already made by Converter() on another thread.
  void Prepare(const AudioClip& clip, PcmClip converted);
  // The output's converter for worker threads (SoundOutput.h); null without a device.
  std::function<PcmClip(const PcmClip&)> Converter() const;
  // The clip's samples have just arrived (see AudioClip.h): a loop still playing it starts
  // sounding now, from the clip's start. One-shots begin before then stay silent.
  void Arrived(const AudioClip& clip);

  // How fast what starts playing from now on plays: 0.5 is an octave lower and twice as
  // long, as a slowed tape (slow motion). What is already playing keeps its speed.
  void SetPlaybackRate(double rate);
  double PlaybackRate() const { return rate_; }

  void AfterFrame(Engine& engine) override;

  // --- for AudioSource and AudioListener
  // Starts the source's current play on a channel (its own if it holds one) and returns it.
  int StartVoice(AudioSource& source);
  // Stops and frees the source's channel, if it holds one.
  void ReleaseVoice(AudioSource& source);
  // Applies the source's volume, pan and the listener state to its channel.
  void UpdateVoice(const AudioSource& source);
  void ListenerAdded();
  void ListenerRemoved();
  void ListenerEnabled(bool enabled);

 private:
  struct Channel {
    Ref<AudioSource> owner;
    bool held = false;
  };
  int FreeChannel();
  float GainOf(const AudioSource& source) const;
  bool WantsAudible() const;
  // Brings every channel's loudness in line with WantsAudible, when it has changed.
  void SyncAudible();
  void Free(int channel);
  // `pcm` as it plays at the playback rate.
  std::shared_ptr<const PcmClip> AtRate(const std::shared_ptr<const PcmClip>& pcm);

  Engine& engine_;
  std::unique_ptr<SoundOutput> device_;
  std::vector<Channel> channels_;
  bool listenerOn_ = true;
  int listeners_ = 0;
  int enabledListeners_ = 0;
  bool audible_ = true;  // as applied to the channels
  double rate_ = 1.0;
  // Slowed copies, made once per clip and rate; emptied when the rate changes.
  std::map<std::weak_ptr<const PcmClip>, std::shared_ptr<const PcmClip>, std::owner_less<>> slowed_;
};

}  // namespace fl
