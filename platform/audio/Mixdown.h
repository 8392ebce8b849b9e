#pragma once
// A sound output that plays into memory instead of a speaker: the channels are mixed the way
// the device mixes them (gains in the mixer's steps, the same stereo placement, float sums,
// the master bus at the end), in step with the engine's clock rather than a sound card's. A
// headless run on the mixdown backend can then be heard and measured as a player would hear
// it: `render_sounds --mix-turn N` writes a whole autoplayed turn this way.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/audio/MasterBus.h"
#include "platform/audio/SoundOutput.h"
#include "platform/core/Backend.h"
#include "platform/sdk/Rumble.h"

namespace fl {

class MixdownOutput final : public SoundOutput {
 public:
  static constexpr int kRate = 44100;

  // `now` gives the seconds the mix has reached (the engine's unscaled time).
  MixdownOutput(std::function<double()> now, int channels);

  void SetChannelCount(int channels) override;
  int ChannelCount() const override { return static_cast<int>(channels_.size()); }
  void Start(int channel, const std::shared_ptr<const PcmClip>& pcm, bool loop, float gain,
             float pan) override;
  void SetGain(int channel, float gain) override;
  float Gain(int channel) const override;
  void SetPan(int channel, float pan) override;
  void Halt(int channel) override;
  bool Busy(int channel) const override;
  void Prepare(const std::shared_ptr<const PcmClip>& pcm) override { Converted(pcm); }
  void DropUnused() override;

  // The mix from the start up to now, stereo at kRate, after the master bus.
  PcmClip Mix();

 private:
  struct Channel {
    std::shared_ptr<const std::vector<float>> samples;  // mono at kRate
    size_t position = 0;
    bool loop = false;
    bool playing = false;
    float gain = 0.0f;
    PanGains pan{1.0f, 1.0f};
  };
  std::shared_ptr<const std::vector<float>> Converted(const std::shared_ptr<const PcmClip>& pcm);
  // Mixes every channel from where the mix stands up to `now`.
  void CatchUp();

  std::function<double()> now_;
  std::vector<Channel> channels_;
  std::map<std::weak_ptr<const PcmClip>, std::shared_ptr<const std::vector<float>>,
           std::owner_less<>>
      converted_;
  std::vector<float> mix_;  // stereo, before the master bus
};

// A backend for headless runs that are to be listened to: no motor, and a mixdown output.
// Tell it the engine's clock once the engine exists.
class MixdownBackend final : public Backend {
 public:
  std::unique_ptr<SoundOutput> OpenSound(int channels, std::string& error) override;
  std::unique_ptr<Rumble> OpenRumble() override;

  void SetClock(std::function<double()> now) { *clock_ = std::move(now); }
  // The output handed to the engine; null before it asked for one.
  MixdownOutput* Output() const { return output_; }

 private:
  std::shared_ptr<std::function<double()>> clock_ = std::make_shared<std::function<double()>>();
  MixdownOutput* output_ = nullptr;
};

}  // namespace fl
