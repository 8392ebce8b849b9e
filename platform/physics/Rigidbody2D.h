#pragma once
// Makes an object move under physics: it falls with gravity and can be pushed. Document
// type "Rigidbody2D", fields "mass", "gravityScale" (and the generic "enabled").
//
// What callers may rely on:
// - After each contacts step the object's world position is set to the body's (rotation
//   stays the object's own: bodies do not turn). Moving the object yourself, or moving its
//   parent, puts the body there at the next step and keeps its velocity.
// - Removing or disabling the component leaves the object where it is; the velocity is
//   kept in the component for when it comes back.
// - Units (see Physics2D.h): mass in kilograms, forces in newtons, impulses in
//   newton-seconds, with 100 canvas units to the metre. Velocity is in canvas units per
//   second. So a force F on mass m for one step of dt seconds adds 100*F*dt/m units/s.
// - Box2D limits a body to 2 m (200 units) per step: 12000 units/s at 60 frames a second.

#include <cstdint>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class b2Body;

namespace fl {

class Physics2D;

enum class ForceMode {
  Force,    // acts over the next physics step that moves time: impulse = force * dt
  Impulse,  // changes the velocity at once
};

class Rigidbody2D : public Component {
  FL_COMPONENT(Rigidbody2D)
 public:
  ~Rigidbody2D() override;

  float mass = 1.0f;          // kilograms; not above zero: logged and taken as 1
  float gravityScale = 1.0f;  // 0: floats; 1: falls at 981 units/s²

  // Forces add up until the next step in which time moves (a paused game keeps them).
  void AddForce(Vec2 force, ForceMode mode = ForceMode::Force);
  Vec2 Velocity() const;  // canvas units per second
  void SetVelocity(Vec2 unitsPerSecond);

 protected:
  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class Physics2D;
  float UsableMass() const;

  Physics2D* physics_ = nullptr;
  b2Body* body_ = nullptr;
  uint64_t bodyKey_ = 0;  // the owner's serial while attached
  Vec2 pendingForce_{};   // newtons, waiting for a step
  Vec2 velocity_{};       // units/s while not in the world
  mutable bool warnedMass_ = false;
};

}  // namespace fl
