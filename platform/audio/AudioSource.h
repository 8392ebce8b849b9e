#pragma once
// A voice on an object: plays its clip once or in a loop, at a volume from 0 to 1.
//
// Whether it is playing is game state and must come out the same in every run, so it is
// worked out from the engine's unscaled time (which runs on through an ad pause, when sound
// is only muted): a source played at time t0 with a clip of length L is playing while
// unscaled time < t0 + L; a looping one until Stop. The sound device, when there is one,
// plays alongside; its timing never changes what IsPlaying answers.
//
// Hiding or removing the object (or disabling the component) stops the source and frees
// its channel. Nothing plays when the source is made unless playOnAwake is set, which plays
// it every time the component becomes enabled.
//
// In documents: { "type": "AudioSource", "clip": "sounds/fuse_crackle", "volume": 0.8,
// "panStereo": 0, "loop": true, "playOnAwake": false }.

#include "platform/audio/AudioClip.h"
#include "platform/core/ComponentType.h"

namespace fl {

class AudioSource : public Component {
  FL_COMPONENT(AudioSource)
 public:
  AudioClip clip;            // what Play plays; a change while playing counts from the next Play
  bool loop = false;         // likewise taken at Play
  bool playOnAwake = false;  // play whenever the component becomes enabled

  // Always within 0..1 (NaN gives 0); a change is heard at once.
  float Volume() const { return volume_; }
  void SetVolume(float volume);
  // Where the sound sits between the left (-1) and the right (1) speaker; 0, the middle, by
  // default. Always within -1..1 (NaN gives 0); a change is heard at once.
  float PanStereo() const { return pan_; }
  void SetPanStereo(float pan);

  // Plays the clip from its start, restarting it if it is playing. Without a usable clip
  // (none, or a broken recipe: length 0), or while the component is not active and enabled,
  // it only stops what was playing.
  void Play();
  void Stop();
  bool IsPlaying() const;
  // Seconds into the clip while playing (a loop starts over at 0 every clip length); 0 when
  // not playing.
  float Time() const;
  // The channel it holds, or -1 (not playing, or the play has ended and its channel is free).
  int Channel() const { return channel_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  float volume_ = 1.0f;
  float pan_ = 0.0f;
  bool playRequested_ = false;  // played and not stopped; IsPlaying also checks the clock
  bool looping_ = false;        // loop as it was at Play
  double startTime_ = 0.0;      // unscaled seconds
  AudioClip playing_;           // clip as it was at Play
  int channel_ = -1;
};

}  // namespace fl
