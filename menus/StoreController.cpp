#include "menus/StoreController.h"

#include "platform/Describe.h"

FL_COMPONENT_TYPE(StoreController) {}
