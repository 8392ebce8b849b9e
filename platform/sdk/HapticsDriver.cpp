/*
 * Turns each preset into a fixed pattern, runs the motor if there is one, and records what
 * happened. Play looks the pattern up with PatternOf, reduces it to one strength and one length,
 * and hands those to the Rumble obtained from the backend on the first request. The outcome goes
 * into the recent list and the log, whether or not a motor ran.
 */
#include "platform/sdk/HapticsDriver.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/core/Backend.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"

namespace fl {

FL_COMPONENT_TYPE(HapticsDriver) {}

namespace {

const HapticPattern kSelection{false, {{20, 40}}};
// The leading zero-length step changes neither result used for the motor: kRigid still totals 20
// ms with a peak of 255.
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

// Multiplying before dividing keeps the precision: amplitude 40 gives 40 * 65535 / 255 = 10280,
// and 255 gives 65535. The clamp keeps the result within 16 bits.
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

HapticsDriver::~HapticsDriver() = default;

// The asked flag stays set, so a Play after this records the request without opening a motor
// again.
void HapticsDriver::OnDestroy() {
  rumble_.reset();
}

void HapticsDriver::Play(HapticPreset preset) {
  const HapticPattern& pattern = PatternOf(preset);
  HapticRequest request;
  request.preset = preset;
  request.unscaledTime = GetEngine().GetTime().unscaledTime;
  request.frame = GetEngine().GetTime().frameCount;
  // The backend is asked once only; a null answer is remembered too, and later requests are just
  // recorded.
  if (!rumbleAsked_) {
    rumbleAsked_ = true;
    if (Backend* backend = GetEngine().GetBackend()) rumble_ = backend->OpenRumble();
  }
  // A motor has no waveforms: the strongest step, held for the whole pattern, is the
  // nearest feel.
  if (rumble_) request.rumbled = rumble_->Run(pattern.RumbleStrength(), pattern.TotalMs());
  ++requestCount_;
  recent_.push_back(request);
  while (recent_.size() > kRecentLimit) recent_.pop_front();
  Log::Verbose(std::string("haptics: ") + PresetName(preset) + " (" + pattern.Describe() + ")" +
               (request.rumbled ? ", motor ran" : ", recorded"));
}

}  // namespace fl
