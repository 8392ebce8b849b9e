#include "play/MultiFlower.h"

#include <algorithm>

#include "platform/documents/Describe.h"

FL_COMPONENT_TYPE(MultiFlower) {
  type.Field("fuseClip", &MultiFlower::fuseClip);
}

void MultiFlower::Start() {
  speed = 1.0f;
}

void MultiFlower::Update() {
  if (!canRotate) return;
  speed = isFinished ? std::max(speed - 0.1f, 0.0f) : std::min(speed + 0.1f, 200.0f);
  GetTransform().rotation += speed;
}
