#pragma once
// The backend of headless runs and tests: no sound output and no motor, so nothing depends
// on what the machine has or has plugged in, and every run repeats exactly.

#include "platform/audio/SoundOutput.h"
#include "platform/core/Backend.h"
#include "platform/sdk/Rumble.h"

namespace fl {

class NullBackend final : public Backend {
 public:
  std::unique_ptr<SoundOutput> OpenSound(int, std::string&) override { return nullptr; }
  std::unique_ptr<Rumble> OpenRumble() override { return nullptr; }
};

}  // namespace fl
