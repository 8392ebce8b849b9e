#pragma once
// Says that the panel it sits on opens over the home screen's home panel (the settings, the
// shop, the daily gift). The back key quits only while none of them shows
// (GameManager::BareHome), so a panel added to the home screen later is covered by carrying
// one, and nothing else needs to know about it.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class CoversHome : public fl::Component {
  FL_COMPONENT(CoversHome)
};
