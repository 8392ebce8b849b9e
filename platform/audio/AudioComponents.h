#pragma once
// The component types of the audio part, for an engine's registry.

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ComponentType.h"

namespace fl {

inline void RegisterAudioComponents(ComponentRegistry& registry) {
  registry.Add<AudioSource>();
  registry.Add<AudioListener>();
}

}  // namespace fl
