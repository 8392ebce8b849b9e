#include "platform/sdk/HapticsDriver.h"

#include <algorithm>

#include <SDL.h>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"

namespace fl {

FL_COMPONENT_TYPE(HapticsDriver) {}

namespace {

const HapticPattern kSelection{false, {{20, 40}}};
const HapticPattern kRigid{true, {{0, 0}, {20, 255}}};
const HapticPattern kLight{true, {{0, 0}, {20, 40}}};
const HapticPattern kMedium{true, {{0, 0}, {40, 120}}};

}  // namespace

int HapticPattern::TotalMs() const {
  int total = 0;
  for (const HapticStep& s : steps) total += s.durationMs;
  return total;
}

int HapticPattern::PeakAmplitude() const {
  int peak = 0;
  for (const HapticStep& s : steps) peak = std::max(peak, s.amplitude);
  return peak;
}

uint16_t HapticPattern::RumbleStrength() const {
  return static_cast<uint16_t>(std::clamp(PeakAmplitude(), 0, 255) * 0xFFFF / 255);
}

std::string HapticPattern::Describe() const {
  std::string text = waveform ? "waveform " : "one-shot ";
  for (size_t i = 0; i < steps.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(steps[i].durationMs) + " ms ";
    text +=
        steps[i].amplitude == 0 ? std::string("off") : "at " + std::to_string(steps[i].amplitude);
  }
  return text;
}

const HapticPattern& PatternOf(HapticPreset preset) {
  switch (preset) {
    case HapticPreset::Selection:
      return kSelection;
    case HapticPreset::RigidImpact:
      return kRigid;
    case HapticPreset::LightImpact:
      return kLight;
    case HapticPreset::MediumImpact:
      return kMedium;
  }
  return kSelection;
}

const char* PresetName(HapticPreset preset) {
  for (const auto& [name, value] : EnumNames<HapticPreset>::names)
    if (value == preset) return name;
  return "?";
}

HapticsDriver::~HapticsDriver() {
  CloseController();
}

void HapticsDriver::OnDestroy() {
  CloseController();
}

bool HapticsDriver::FindController() {
  if (controller_ && SDL_GameControllerGetAttached(controller_)) return true;
  if (controller_) {
    SDL_GameControllerClose(controller_);  // unplugged; look for another
    controller_ = nullptr;
  }
  // Headless runs must not depend on what is plugged into the machine.
  if (GetEngine().Options().headless) return false;
  if (!sdlStarted_) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      Log::Verbose(std::string("haptics: no game controller support (") + SDL_GetError() + ")");
      return false;
    }
    sdlStarted_ = true;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    if ((controller_ = SDL_GameControllerOpen(i))) {
      const char* name = SDL_GameControllerName(controller_);
      Log::Verbose(std::string("haptics: rumbling game controller '") + (name ? name : "?") + "'");
      return true;
    }
  }
  return false;
}

void HapticsDriver::CloseController() {
  if (controller_) SDL_GameControllerClose(controller_);
  controller_ = nullptr;
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  sdlStarted_ = false;
}

void HapticsDriver::Play(HapticPreset preset) {
  const HapticPattern& pattern = PatternOf(preset);
  HapticRequest request;
  request.preset = preset;
  request.unscaledTime = GetEngine().GetTime().unscaledTime;
  request.frame = GetEngine().GetTime().frameCount;
  if (FindController()) {
    // Controllers have no waveforms: the strongest step, held for the whole pattern, is the
    // nearest feel.
    const Uint16 strength = pattern.RumbleStrength();
    request.rumbled = SDL_GameControllerRumble(controller_, strength, strength,
                                               static_cast<Uint32>(pattern.TotalMs())) == 0;
  }
  ++requestCount_;
  recent_.push_back(request);
  while (recent_.size() > kRecentLimit) recent_.pop_front();
  Log::Verbose(std::string("haptics: ") + PresetName(preset) + " (" + pattern.Describe() + ")" +
               (request.rumbled ? ", controller rumbled" : ", recorded"));
}

}  // namespace fl
