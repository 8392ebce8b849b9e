#pragma once
// Brings the backdrop to life: the object's picture (the player's background) gets the
// living layer made for it, the resource "Backdrops/" + the picture's file name
// (backgrounds/bg1 -> Backdrops/bg1): twinkling stars, flickering lamps and the like, laid
// over what the picture paints. When the picture changes (the shop's Use on the home
// screen) the layer changes with it. A picture without such a layer simply stays still.

#include <string>

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class BackdropLife : public fl::Component {
  FL_COMPONENT(BackdropLife)
 public:
  void Start() override;
  void Update() override;

 private:
  void Follow(const std::string& picture);
  std::string shown_;  // the picture the layer was made for
  fl::Ref<fl::Object> layer_;
};
