#pragma once
// The device an engine runs on, for what only a device has: a sound output and a motor to
// vibrate. The desktop program's device backend (platform/device) opens SDL's; the null
// backend (platform/null), for headless runs and tests, has neither, and every part goes on
// without them: silent, and vibration only recorded. Nothing else in the engine asks
// whether a run is headless.

#include <memory>
#include <string>

namespace fl {

class SoundOutput;  // platform/audio/SoundOutput.h
class Rumble;       // platform/sdk/Rumble.h

class Backend {
 public:
  virtual ~Backend() = default;
  // The sound output with `channels` channels, or null: with the reason in `error` when one
  // was there to open and could not be, empty when the device has none.
  virtual std::unique_ptr<SoundOutput> OpenSound(int channels, std::string& error) = 0;
  // The vibration motor, or null when the device has none.
  virtual std::unique_ptr<Rumble> OpenRumble() = 0;
};

}  // namespace fl
