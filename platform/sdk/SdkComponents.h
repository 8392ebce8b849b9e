#pragma once
// The component types of the device SDK stand-ins, for an engine's registry.

#include "platform/core/ComponentType.h"
#include "platform/sdk/HapticsDriver.h"

namespace fl {

inline void RegisterSdkComponents(ComponentRegistry& registry) {
  registry.Add<HapticsDriver>();
}

}  // namespace fl
