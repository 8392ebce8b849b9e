#pragma once
// Brings the backdrop to life: when the scene starts, the object's picture (set by the
// play area to the player's background) gets the living layer made for it, the resource
// "Backdrops/" + the picture's file name (backgrounds/bg1 -> Backdrops/bg1): twinkling
// stars, flickering lamps and the like, laid over what the picture paints. A picture
// without such a layer simply stays still.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class BackdropLife : public fl::Component {
  FL_COMPONENT(BackdropLife)
 public:
  void Start() override;
};
