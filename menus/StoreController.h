#pragma once
// The cracker selection screen. Its class-wide state (the selected cracker number, the
// pending premium video) lives in the game session.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class StoreController : public fl::Component {
  FL_COMPONENT(StoreController)
};
