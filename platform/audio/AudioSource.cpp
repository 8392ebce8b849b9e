/*
 * Keeps playback as a few recorded values read against the engine's unscaled clock, with
 * AudioSystem, if the engine has one, following along on a mixer channel. Play records clip, loop
 * flag and start time, from which IsPlaying and Time answer. The channel number is shared:
 * AudioSystem sets it in StartVoice and resets it to -1 when it frees the channel.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/documents/Describe.h"

namespace fl {

FL_COMPONENT_TYPE(AudioSource) {
  type.Field("clip", &AudioSource::clip)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("volume",
             [](AudioSource& s, const nlohmann::json& v, FieldContext& ctx) {
               // Goes through the setter, so values from documents are clamped too.
               float volume = s.Volume();
               FieldCodec<float>::Read(v, volume, ctx);
               s.SetVolume(volume);
             })
      .Field("panStereo",
             [](AudioSource& s, const nlohmann::json& v, FieldContext& ctx) {
               float pan = s.PanStereo();
               FieldCodec<float>::Read(v, pan, ctx);
               s.SetPanStereo(pan);
             })
      .Op("Play", &AudioSource::Play)
      .Op("Stop", &AudioSource::Stop);
}

void AudioSource::SetVolume(float volume) {
  volume_ = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN fails the test: 0
  if (channel_ >= 0)
    if (auto* audio = GetEngine().GetSystem<AudioSystem>()) audio->UpdateVoice(*this);
}

void AudioSource::SetPanStereo(float pan) {
  // Only NaN differs from itself; std::clamp would pass it through.
  pan_ = pan == pan ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
  if (channel_ >= 0)
    if (auto* audio = GetEngine().GetSystem<AudioSystem>()) audio->UpdateVoice(*this);
}

void AudioSource::Play() {
  Stop();
  if (!clip.Usable() || !IsActiveAndEnabled()) return;
  playRequested_ = true;
  // Recorded before StartVoice, which reads playing_ and looping_ to start the device.
  playing_ = clip;
  looping_ = loop;
  startTime_ = GetEngine().GetTime().unscaledTime;
  if (auto* audio = GetEngine().GetSystem<AudioSystem>()) audio->StartVoice(*this);
}

void AudioSource::Stop() {
  playRequested_ = false;
  if (channel_ >= 0)
    if (auto* audio = GetEngine().GetSystem<AudioSystem>()) audio->ReleaseVoice(*this);
  channel_ = -1;
}

bool AudioSource::IsPlaying() const {
  if (!playRequested_) return false;
  if (looping_) return true;
  // A play that ran out leaves playRequested_ set, so the clock decides: started at 10 with length
  // 0.5, it is playing at 10.49 but not at 10.5.
  return GetEngine().GetTime().unscaledTime < startTime_ + playing_.LengthExact();
}

float AudioSource::Time() const {
  if (!IsPlaying()) return 0.0f;
  double elapsed = GetEngine().GetTime().unscaledTime - startTime_;
  // Play refuses length 0, so the divisor is positive; 1.2 s into a 0.5 s loop gives 0.2.
  if (looping_) elapsed = std::fmod(elapsed, playing_.LengthExact());
  return static_cast<float>(elapsed);
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::OnDestroy() {
  Stop();
}

}  // namespace fl
