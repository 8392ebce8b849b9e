/*
 * Opens the sound output and the vibration motor for the engine, choosing the browser's vibration
 * or a game controller at compile time. The controller motor is lazy: SDL's controller support
 * starts at the first Run, not when the motor is made. Each Run goes through Find, which keeps the
 * held controller while it is attached and otherwise searches again.
 */
#include "platform/device/SdlBackend.h"

#include <SDL.h>

#include "platform/base/Log.h"
#include "platform/device/MixerDevice.h"
#if defined(__EMSCRIPTEN__)
#include "platform/device/RumbleWeb.h"
#endif
#include "platform/sdk/Rumble.h"

namespace fl {

namespace {

// The first attached game controller, looked for again whenever the one held is unplugged.
class ControllerRumble final : public Rumble {
 public:
  ~ControllerRumble() override {
    if (controller_) SDL_GameControllerClose(controller_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  bool Run(uint16_t strength, int milliseconds) override {
    // Find comes first because controller_ may be null until it succeeds. Both of the controller's
    // motors get the same strength.
    return Find() && SDL_GameControllerRumble(controller_, strength, strength,
                                              static_cast<Uint32>(milliseconds)) == 0;
  }

 private:
  bool Find() {
    if (controller_ && SDL_GameControllerGetAttached(controller_)) return true;
    if (controller_) {
      SDL_GameControllerClose(controller_);  // unplugged; look for another
      controller_ = nullptr;
    }
    if (!started_) {
      // A failed start leaves started_ false, so the next Run tries again; a success is recorded
      // once, to match the single quit in the destructor.
      if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Verbose(std::string("haptics: no game controller support (") + SDL_GetError() + ")");
        return false;
      }
      started_ = true;
    }
    // Indices count plain joysticks too. If 0 is a plain joystick and 1 fails to open, 2 is tried
    // next.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (!SDL_IsGameController(i)) continue;
      if ((controller_ = SDL_GameControllerOpen(i))) {
        const char* name = SDL_GameControllerName(controller_);
        Log::Verbose(std::string("haptics: rumbling game controller '") + (name ? name : "?") +
                     "'");
        return true;
      }
    }
    return false;
  }

  SDL_GameController* controller_ = nullptr;
  bool started_ = false;  // this motor started SDL's game controller support
};

}  // namespace

std::unique_ptr<SoundOutput> SdlBackend::OpenSound(int channels, std::string& error) {
  return MixerDevice::Open(channels, error);
}

std::unique_ptr<Rumble> SdlBackend::OpenRumble() {
#if defined(__EMSCRIPTEN__)
  return OpenBrowserVibration();
#else
  return std::make_unique<ControllerRumble>();
#endif
}

}  // namespace fl
