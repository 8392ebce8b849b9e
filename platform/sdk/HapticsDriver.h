#pragma once
// The haptics package's preset driver: one component in the scene that plays a preset
// impulse per request, without waiting for it and without merging requests.
//
// Each preset stands for a fixed vibrator pattern, given as the phone's vibrator would be
// asked for it: a one-shot pulse, or a waveform of (duration, amplitude) steps played once,
// amplitudes on the vibrator's 1..255 scale (0 is off).
//
//   Selection     one-shot: 20 ms at 40
//   RigidImpact   waveform: 0 ms off, then 20 ms at 255
//   LightImpact   waveform: 0 ms off, then 20 ms at 40
//   MediumImpact  waveform: 0 ms off, then 40 ms at 120
//
// A request runs the backend's motor, if it has one (on the desktop: the first attached game
// controller), at the pattern's strongest amplitude scaled from 0..255 to 0..0xFFFF, for the
// pattern's whole length; otherwise (the null backend) it is only recorded. Every
// request is kept in a short list of recent requests (for tests and the autoplayer) and
// written to the log as a verbose line (shown with --verbose).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ComponentType.h"
#include "platform/sdk/Rumble.h"

namespace fl {

template <class E>
struct EnumNames;

enum class HapticPreset { Selection, RigidImpact, LightImpact, MediumImpact };

template <>
struct EnumNames<HapticPreset> {
  static constexpr std::pair<const char*, HapticPreset> names[] = {
      {"Selection", HapticPreset::Selection},
      {"RigidImpact", HapticPreset::RigidImpact},
      {"LightImpact", HapticPreset::LightImpact},
      {"MediumImpact", HapticPreset::MediumImpact}};
};

struct HapticStep {
  int durationMs = 0;
  int amplitude = 0;  // 0 off, 1..255
  bool operator==(const HapticStep&) const = default;
};

struct HapticPattern {
  bool waveform = false;  // false: a one-shot pulse (exactly one step)
  std::vector<HapticStep> steps;

  int TotalMs() const;
  int PeakAmplitude() const;
  // A game controller's motor strength for it: the strongest step, 0..255 scaled to 0..0xFFFF.
  uint16_t RumbleStrength() const;
  // "one-shot 20 ms at 40", "waveform 0 ms off, 20 ms at 255".
  std::string Describe() const;
};

// The fixed pattern of a preset.
const HapticPattern& PatternOf(HapticPreset preset);
const char* PresetName(HapticPreset preset);

struct HapticRequest {
  HapticPreset preset = HapticPreset::Selection;
  double unscaledTime = 0.0;  // engine time of the request
  int64_t frame = 0;          // engine frame of the request
  bool rumbled = false;       // the motor ran
};

class HapticsDriver : public Component {
  FL_COMPONENT(HapticsDriver)
 public:
  static constexpr size_t kRecentLimit = 32;  // requests kept, newest last

  ~HapticsDriver() override;

  void Play(HapticPreset preset);
  // The newest requests, oldest first; at most kRecentLimit.
  const std::deque<HapticRequest>& Recent() const { return recent_; }
  // Every request since the driver was made.
  int64_t RequestCount() const { return requestCount_; }
  void ClearRecent() { recent_.clear(); }
  // Whether the backend gave a motor (known from the first request on).
  bool HasMotor() const { return rumble_ != nullptr; }

  void OnDestroy() override;

 private:
  std::deque<HapticRequest> recent_;
  int64_t requestCount_ = 0;
  std::unique_ptr<Rumble> rumble_;
  bool rumbleAsked_ = false;
};

}  // namespace fl
