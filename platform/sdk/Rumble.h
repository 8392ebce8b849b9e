#pragma once
// A motor that vibrates the device (on the desktop: an attached game controller). The
// backend opens it (Backend::OpenRumble); the haptics driver asks it to run.

#include <cstdint>

namespace fl {

class Rumble {
 public:
  virtual ~Rumble() = default;
  // Runs the motor at `strength` (0..0xFFFF) for `milliseconds`; false when nothing answered
  // (no controller attached right now).
  virtual bool Run(uint16_t strength, int milliseconds) = 0;
};

}  // namespace fl
