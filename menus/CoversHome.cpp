/*
 * Registers a component that has no fields or operations to bind.
 */
#include "menus/CoversHome.h"

#include "platform/documents/Describe.h"

FL_COMPONENT_TYPE(CoversHome) {}
