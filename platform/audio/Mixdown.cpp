/*
 * Mixes numbered channels into a growing stereo buffer, in step with a clock given as a function.
 * Calls that change what sounds, and Busy, first run CatchUp, which mixes with the old settings up
 * to the present frame; a change is therefore heard from the moment it was made. Clips are
 * converted to mono at the mix's rate once and cached, so the mixing loop only steps through
 * samples. Mix limits a copy, which leaves the raw buffer free to grow further.
 */
#include "platform/audio/Mixdown.h"

#include <algorithm>
#include <cmath>

#include "platform/sdk/Rumble.h"

namespace fl {

namespace {

// The device's mixer keeps a channel's gain in steps of 1/128.
float MixerGain(float gain) {
  // Written as a negated test so that a NaN gain also gives 0. A gain of 0.3 becomes 38.4 steps,
  // rounds to 38 and plays at 0.296875.
  if (!(gain > 0.0f)) return 0.0f;
  return std::clamp(std::round(gain * 128.0f), 0.0f, 128.0f) / 128.0f;
}

}  // namespace

MixdownOutput::MixdownOutput(std::function<double()> now, int channels)
    : now_(std::move(now)), channels_(static_cast<size_t>(std::max(channels, 0))) {}

void MixdownOutput::SetChannelCount(int channels) {
  CatchUp();
  channels_.resize(static_cast<size_t>(std::max(channels, 0)));
}

std::shared_ptr<const std::vector<float>> MixdownOutput::Converted(
    const std::shared_ptr<const PcmClip>& pcm) {
  if (!pcm) return nullptr;
  if (auto it = converted_.find(pcm); it != converted_.end()) return it->second;
  // Mono at the mix's rate; a clip at another rate is resampled linearly, other channel
  // counts are folded to their mean.
  auto out = std::make_shared<std::vector<float>>();
  const int ch = std::max(1, pcm->channels);
  const int64_t frames = pcm->FrameCount();
  auto at = [&](int64_t f) {
    float v = 0.0f;
    for (int c = 0; c < ch; ++c) v += pcm->samples[static_cast<size_t>(f * ch + c)];
    return v / static_cast<float>(ch);
  };
  if (frames > 0 && pcm->sampleRate > 0) {
    const double step = static_cast<double>(pcm->sampleRate) / kRate;
    // A 100-frame clip at 22050 Hz has step 0.5 and gives 200 frames; the last one, at 99.5, has
    // no right neighbour and holds frame 99.
    const auto n = static_cast<size_t>(static_cast<double>(frames) / step);
    out->resize(n);
    for (size_t i = 0; i < n; ++i) {
      const double x = static_cast<double>(i) * step;
      const auto f = static_cast<int64_t>(x);
      const float t = static_cast<float>(x - static_cast<double>(f));
      (*out)[i] = f + 1 < frames ? at(f) + (at(f + 1) - at(f)) * t : at(f);
    }
  }
  converted_.emplace(pcm, out);
  return out;
}

void MixdownOutput::CatchUp() {
  const double now = now_ ? now_() : 0.0;
  const auto target = static_cast<size_t>(std::max(0.0, std::floor(now * kRate + 0.5)));
  const size_t from = mix_.size() / 2;
  // A clock that stands still or runs back mixes nothing: frames already in the mix are never
  // rewritten.
  if (target <= from) return;
  mix_.resize(2 * target, 0.0f);
  for (Channel& c : channels_) {
    if (!c.playing || !c.samples || c.samples->empty()) continue;
    const std::vector<float>& s = *c.samples;
    for (size_t f = from; f < target; ++f) {
      if (c.position >= s.size()) {
        if (!c.loop) {
          c.playing = false;
          break;
        }
        c.position = 0;
      }
      const float v = s[c.position++] * c.gain;
      mix_[2 * f] += v * c.pan.left;
      mix_[2 * f + 1] += v * c.pan.right;
    }
    // A one-shot that ends exactly at the target frame is stopped here, or Busy would report it as
    // playing until a later catch-up.
    if (!c.loop && c.position >= s.size()) c.playing = false;
  }
}

void MixdownOutput::Start(int channel, const std::shared_ptr<const PcmClip>& pcm, bool loop,
                          float gain, float pan) {
  CatchUp();
  if (channel < 0 || channel >= ChannelCount()) return;
  Channel& c = channels_[static_cast<size_t>(channel)];
  // Clears the channel before the clip is looked at, so starting a null or empty clip still
  // silences what played there.
  c = Channel{};
  if (!pcm || pcm->samples.empty()) return;
  c.samples = Converted(pcm);
  c.loop = loop;
  c.gain = MixerGain(gain);
  c.pan = PanLaw(pan);
  c.playing = true;
}

void MixdownOutput::SetGain(int channel, float gain) {
  CatchUp();
  if (channel >= 0 && channel < ChannelCount())
    channels_[static_cast<size_t>(channel)].gain = MixerGain(gain);
}

float MixdownOutput::Gain(int channel) const {
  return channel >= 0 && channel < ChannelCount() ? channels_[static_cast<size_t>(channel)].gain
                                                  : 0.0f;
}

void MixdownOutput::SetPan(int channel, float pan) {
  CatchUp();
  if (channel >= 0 && channel < ChannelCount())
    channels_[static_cast<size_t>(channel)].pan = PanLaw(pan);
}

void MixdownOutput::Halt(int channel) {
  CatchUp();
  if (channel >= 0 && channel < ChannelCount())
    channels_[static_cast<size_t>(channel)].playing = false;
}

bool MixdownOutput::Busy(int channel) const {
  // Only mixing notices that a one-shot has run out, so even this const query has to bring the mix
  // up to date first.
  const_cast<MixdownOutput*>(this)->CatchUp();
  return channel >= 0 && channel < ChannelCount() &&
         channels_[static_cast<size_t>(channel)].playing;
}

void MixdownOutput::DropUnused() {
  for (auto it = converted_.begin(); it != converted_.end();)
    it = it->first.expired() ? converted_.erase(it) : std::next(it);
}

PcmClip MixdownOutput::Mix() {
  CatchUp();
  // A new bus for each call: the limiter keeps state between buffers, and this pass starts again
  // at frame 0.
  MasterBus bus(kRate);
  // Run the tail of the look-ahead out, then drop the bus's delay from the front.
  std::vector<float> out = mix_;
  out.resize(out.size() + 2 * static_cast<size_t>(bus.Latency()), 0.0f);
  bus.Process(out.data(), out.size() / 2);
  // Latency counts frames, hence the factor 2. As many frames go from the front as were padded on,
  // so the clip lines up with the mix and has its length.
  out.erase(out.begin(), out.begin() + 2 * bus.Latency());
  PcmClip clip;
  clip.sampleRate = kRate;
  clip.channels = 2;
  clip.samples = std::move(out);
  return clip;
}

std::unique_ptr<Rumble> MixdownBackend::OpenRumble() {
  return nullptr;
}

std::unique_ptr<SoundOutput> MixdownBackend::OpenSound(int channels, std::string&) {
  // The output shares ownership of the clock's holder, so SetClock works after the sound is
  // opened. Until then the time reads 0 and nothing is mixed.
  auto clock = clock_;
  auto output =
      std::make_unique<MixdownOutput>([clock] { return *clock ? (*clock)() : 0.0; }, channels);
  // A plain pointer beside the caller's ownership: it is valid only while the returned output
  // lives, and another call replaces it.
  output_ = output.get();
  return output;
}

}  // namespace fl
