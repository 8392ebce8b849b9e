#include "menus/StoreController.h"

#include "platform/documents/Describe.h"

FL_COMPONENT_TYPE(StoreController) {}
