#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundOutput.h"
#include "platform/base/Log.h"
#include "platform/core/Backend.h"

namespace fl {

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), channels_(kInitialChannels) {
  Backend* backend = engine.GetBackend();
  if (!backend) return;
  std::string error;
  device_ = backend->OpenSound(kInitialChannels, error);
  if (!device_ && !error.empty()) Log::Warning("sound: " + error + "; the game runs without sound");
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetListenerOn(bool on) {
  listenerOn_ = on;
  SyncAudible();
}

bool AudioSystem::WantsAudible() const {
  return listenerOn_ && !engine_.ApplicationPaused() && (listeners_ == 0 || enabledListeners_ > 0);
}

void AudioSystem::Prepare(const AudioClip& clip) {
  if (device_ && clip.Usable()) device_->Prepare(clip.Asset()->Pcm());
}

void AudioSystem::Prepare(const AudioClip& clip, PcmClip converted) {
  if (device_ && clip.Usable()) device_->Adopt(clip.Asset()->Pcm(), std::move(converted));
}

std::function<PcmClip(const PcmClip&)> AudioSystem::Converter() const {
  return device_ ? device_->ConverterForWorkers() : nullptr;
}

void AudioSystem::Arrived(const AudioClip& clip) {
  if (!device_ || !clip.Usable()) return;
  for (size_t i = 0; i < channels_.size(); ++i) {
    AudioSource* s = channels_[i].owner.Get();
    // Only the clip itself: a varied play made before the arrival holds silence of its own.
    if (!s || !channels_[i].held || s->channel_ != static_cast<int>(i) || !s->looping_ ||
        !s->IsPlaying() || s->playing_.Asset() != clip.Asset())
      continue;
    device_->Start(static_cast<int>(i), AtRate(clip.Asset()->Pcm()), true, GainOf(*s),
                   s->PanStereo());
  }
}

void AudioSystem::SetPlaybackRate(double rate) {
  if (!(rate > 0.0) || rate == rate_) return;
  rate_ = rate;
  slowed_.clear();
}

// The device converts from the clip's own sample rate, so a clip that says it was sampled
// slower is stretched, pitch and all, by the device's own resampler.
std::shared_ptr<const PcmClip> AudioSystem::AtRate(const std::shared_ptr<const PcmClip>& pcm) {
  if (rate_ == 1.0 || !pcm) return pcm;
  for (auto it = slowed_.begin(); it != slowed_.end();)
    it = it->first.expired() ? slowed_.erase(it) : std::next(it);
  auto& copy = slowed_[pcm];
  if (!copy) {
    PcmClip slowed = *pcm;
    slowed.sampleRate = std::max(1, static_cast<int>(std::lround(pcm->sampleRate * rate_)));
    copy = std::make_shared<const PcmClip>(std::move(slowed));
  }
  return copy;
}

int AudioSystem::HeldChannels() const {
  int n = 0;
  for (const Channel& c : channels_) n += c.held;
  return n;
}

float AudioSystem::GainOf(const AudioSource& source) const {
  return audible_ ? source.Volume() : 0.0f;
}

void AudioSystem::SyncAudible() {
  bool audible = WantsAudible();
  if (audible == audible_) return;
  audible_ = audible;
  if (!device_) return;
  for (size_t i = 0; i < channels_.size(); ++i)
    if (const AudioSource* s = channels_[i].owner.Get(); s && channels_[i].held)
      device_->SetGain(static_cast<int>(i), GainOf(*s));
}

int AudioSystem::FreeChannel() {
  // Lowest free number first, so the same play order always lands on the same channels.
  for (size_t i = 0; i < channels_.size(); ++i)
    if (!channels_[i].held) return static_cast<int>(i);
  int first = ChannelCount();
  channels_.resize(channels_.size() * 2);
  if (device_) device_->SetChannelCount(ChannelCount());
  Log::Verbose("sound: every channel was taken; now " + std::to_string(ChannelCount()));
  return first;
}

int AudioSystem::StartVoice(AudioSource& source) {
  int ch = source.channel_;
  if (ch < 0 || ch >= ChannelCount() || channels_[ch].owner.Get() != &source) ch = FreeChannel();
  channels_[ch].owner = &source;
  channels_[ch].held = true;
  source.channel_ = ch;
  if (device_)
    device_->Start(ch, AtRate(source.playing_.Asset()->Pcm()), source.looping_, GainOf(source),
                   source.PanStereo());
  return ch;
}

void AudioSystem::Free(int channel) {
  if (device_) device_->Halt(channel);
  Channel& c = channels_[channel];
  if (AudioSource* s = c.owner.Get(); s && s->channel_ == channel) s->channel_ = -1;
  c.owner.Reset();
  c.held = false;
}

void AudioSystem::ReleaseVoice(AudioSource& source) {
  int ch = source.channel_;
  if (ch >= 0 && ch < ChannelCount() && channels_[ch].owner.Get() == &source) Free(ch);
  source.channel_ = -1;
}

void AudioSystem::UpdateVoice(const AudioSource& source) {
  int ch = source.channel_;
  if (device_ && ch >= 0 && ch < ChannelCount() && channels_[ch].owner.Get() == &source) {
    device_->SetGain(ch, GainOf(source));
    device_->SetPan(ch, source.PanStereo());
  }
}

// Listener changes are taken up at the end of the frame: a camera object being replaced at a
// scene change passes through "listeners, none enabled" for a moment, and sound must not
// drop out for that.
void AudioSystem::ListenerAdded() {
  ++listeners_;
}
void AudioSystem::ListenerRemoved() {
  --listeners_;
}
void AudioSystem::ListenerEnabled(bool enabled) {
  enabledListeners_ += enabled ? 1 : -1;
}

void AudioSystem::AfterFrame(Engine& engine) {
  // The application pause is set between frames by the window; it is followed here too.
  SyncAudible();
  const double now = engine.GetTime().unscaledTime;
  for (size_t i = 0; i < channels_.size(); ++i) {
    Channel& c = channels_[i];
    if (!c.held) continue;
    const AudioSource* s = c.owner.Get();
    // Sources free their channel when they go away; this catches one that could not.
    if (!s) {
      Free(static_cast<int>(i));
      continue;
    }
    if (s->IsPlaying()) continue;
    const double end = s->startTime_ + s->playing_.LengthExact();
    if (!device_ || !device_->Busy(static_cast<int>(i)) || now >= end + kGraceSeconds)
      Free(static_cast<int>(i));
  }
  if (device_) device_->DropUnused();
}

}  // namespace fl
