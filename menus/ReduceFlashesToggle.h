#pragma once
// The "Reduce flashes" switch (the settings panel's row, the first-start notice): its picture
// shows whether the player's gentler light is on, and a tap turns it over and stores it
// (GentleFlashes), from the next frame on.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/render/Sprite.h"

class ReduceFlashesToggle : public fl::Component {
  FL_COMPONENT(ReduceFlashesToggle)
 public:
  fl::Sprite on;   // the switch's picture when the setting is on
  fl::Sprite off;  // and when it is off

  void OnEnable() override;
  // Bound to the button: the other way.
  void Toggle();

 private:
  void Refresh();
};
