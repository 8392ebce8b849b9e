#pragma once
// The cracker catalogue. What the rest of the game relies on is the selected cracker
// number, kept for the whole process (never stored): 1-61 ordinary crackers, 62-78
// premium, 0 while nothing has been chosen.

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class StoreController : public fl::Component {
  FL_COMPONENT(StoreController)
 public:
  static inline int32_t selectedItem = 0;
};
