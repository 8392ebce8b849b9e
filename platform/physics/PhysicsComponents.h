#pragma once
// The component types of the physics part, for an engine's registry.

#include "platform/core/ComponentType.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace fl {

inline void RegisterPhysicsComponents(ComponentRegistry& registry) {
  registry.Add<Rigidbody2D>();
  registry.Add<BoxCollider2D>();
  registry.Add<CircleCollider2D>();
}

}  // namespace fl
