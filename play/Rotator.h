#pragma once
// A decoration that turns its object by `speed` degrees every frame, clockwise (the other
// way from the wheels), for as long as it exists.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class Rotator : public fl::Component {
  FL_COMPONENT(Rotator)
 public:
  float speed = 1.0f;  // degrees per frame

  void Update() override;
};
