#pragma once
// Four vibration levels under the player's switch ("vibro" exactly 1 means on), each one
// preset impulse of the haptics driver. The switch is read on every call, so turning it
// off silences the very next effect's buzz.

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/sdk/HapticsDriver.h"

class VibrationManager : public fl::Component {
  FL_COMPONENT(VibrationManager)
 public:
  fl::Ref<fl::HapticsDriver> vibro;

  void Start() override;
  void FirstLite();   // selection
  void SecondLite();  // rigid impact
  void ThirdLite();   // light impact
  void FourthLite();  // medium impact

 private:
  void Request(fl::HapticPreset preset);
};
