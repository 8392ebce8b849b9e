#include "platform/device/RumbleWeb.h"

#include <emscripten.h>

namespace fl {

namespace {

// A browser refuses to vibrate before the player has touched the page, and complains in its
// console each time it is asked: until then nothing is asked.
// clang-format off
EM_JS(int, VibrateFor, (int milliseconds), {
  if (typeof navigator.vibrate !== "function") return 0;
  if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return 0;
  return navigator.vibrate(milliseconds) ? 1 : 0;
});
// clang-format on

// The vibration call knows lengths only, not strengths: a pulse is its pattern's length.
class BrowserVibration final : public Rumble {
 public:
  bool Run(uint16_t strength, int milliseconds) override {
    return strength > 0 && milliseconds > 0 && VibrateFor(milliseconds) != 0;
  }
};

}  // namespace

std::unique_ptr<Rumble> OpenBrowserVibration() {
  return std::make_unique<BrowserVibration>();
}

}  // namespace fl
