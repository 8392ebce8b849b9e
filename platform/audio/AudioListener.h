#pragma once
// The ears of the scene, carried by the main camera's object. While the world has listeners
// and none of them is active and enabled, nothing is heard; the ad pause switches the
// camera's listener off (disables the component) and on again. Sources keep playing
// meanwhile and are heard again, at their own volumes, once a listener is back. Changes
// take effect at the end of the frame in which they happen.
//
// A world without any listener is heard (tests and tools need not make one), and the audio
// system has a switch of its own with the same effect for code that has no listener object
// at hand (AudioSystem::SetListenerOn).
//
// In documents: { "type": "AudioListener" }.

#include "platform/core/ComponentType.h"

namespace fl {

class AudioListener : public Component {
  FL_COMPONENT(AudioListener)
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool counted_ = false;  // registered with the audio system
  bool enabledCounted_ = false;
};

}  // namespace fl
