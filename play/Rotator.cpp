/*
 * Turns its object by a fixed step per update, ignoring elapsed time.
 */
#include "play/Rotator.h"

#include "platform/documents/Describe.h"

FL_COMPONENT_TYPE(Rotator) {
  type.Field("speed", &Rotator::speed);
}

void Rotator::Update() {
  GetTransform().rotation -= speed;
}
