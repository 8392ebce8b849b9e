#pragma once
// The desktop device: sound through SDL_mixer (MixerDevice.h) and vibration through the first
// attached game controller. The window and the offscreen pictures are made apart from it
// (Window.h, Screenshot.h); headless runs use the null backend instead.

#include "platform/core/Backend.h"

namespace fl {

class SdlBackend final : public Backend {
 public:
  std::unique_ptr<SoundOutput> OpenSound(int channels, std::string& error) override;
  std::unique_ptr<Rumble> OpenRumble() override;
};

}  // namespace fl
