#pragma once
// Spins the loading screen's emblem about its centre.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class LoadingVectorRotator : public fl::Component {
  FL_COMPONENT(LoadingVectorRotator)
 public:
  float RotateSpeed = 0.5f;  // degrees per second, counter-clockwise; negative turns clockwise

  void Update() override;
};
