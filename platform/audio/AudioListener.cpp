#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"

namespace fl {

FL_COMPONENT_TYPE(AudioListener) {}

// Counted from Awake (not construction): a listener on an object that has never been shown
// is not part of the world yet and must not mute it.
void AudioListener::Awake() {
  if (auto* audio = GetEngine().GetSystem<AudioSystem>()) {
    counted_ = true;
    audio->ListenerAdded();
  }
}

void AudioListener::OnEnable() {
  auto* audio = GetEngine().GetSystem<AudioSystem>();
  if (!audio || enabledCounted_) return;
  enabledCounted_ = true;
  audio->ListenerEnabled(true);
}

void AudioListener::OnDisable() {
  auto* audio = GetEngine().GetSystem<AudioSystem>();
  if (!audio || !enabledCounted_) return;
  enabledCounted_ = false;
  audio->ListenerEnabled(false);
}

void AudioListener::OnDestroy() {
  OnDisable();
  auto* audio = GetEngine().GetSystem<AudioSystem>();
  if (!audio || !counted_) return;
  counted_ = false;
  audio->ListenerRemoved();
}

}  // namespace fl
