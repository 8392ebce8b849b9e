/*
 * Maps four argument-free operations to haptic presets, all passing through Request, which checks
 * the player's switch before it reaches the driver. Scene events and the sound manager can both
 * call them.
 */
#include "audio/VibrationManager.h"

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "state/GameState.h"

FL_COMPONENT_TYPE(VibrationManager) {
  type.Op("FirstLite", &VibrationManager::FirstLite)
      .Op("SecondLite", &VibrationManager::SecondLite)
      .Op("ThirdLite", &VibrationManager::ThirdLite)
      .Op("FourthLite", &VibrationManager::FourthLite);
}

void VibrationManager::Start() {
  vibro = GetEngine().FindObjectOfType<fl::HapticsDriver>();
}

void VibrationManager::Request(fl::HapticPreset preset) {
  // An unset preference reads as 0, so nothing buzzes until the switch is stored as 1.
  if (GetEngine().Prefs().GetInt(keys::Vibro, 0) != 1) return;
  if (fl::HapticsDriver* driver = vibro.Get()) driver->Play(preset);
}

void VibrationManager::FirstLite() {
  Request(fl::HapticPreset::Selection);
}
void VibrationManager::SecondLite() {
  Request(fl::HapticPreset::RigidImpact);
}
void VibrationManager::ThirdLite() {
  Request(fl::HapticPreset::LightImpact);
}
void VibrationManager::FourthLite() {
  Request(fl::HapticPreset::MediumImpact);
}
