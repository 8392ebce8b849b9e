/*
 * Holds a body's mass, velocity and waiting force for the physics system. While attached, the
 * Box2D body owns the velocity; while detached, velocity_ does, and attaching and detaching copy
 * it across. Forces wait here until a contacts step that moves time.
 */
#include "platform/physics/Rigidbody2D.h"

#include <cmath>
#include <string>

#include <box2d/box2d.h>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/physics/Physics2D.h"

namespace fl {

FL_COMPONENT_TYPE(Rigidbody2D) {
  type.Field("mass", &Rigidbody2D::mass).Field("gravityScale", &Rigidbody2D::gravityScale);
}

Rigidbody2D::~Rigidbody2D() {
  // Physics2D clears physics_ in its own destructor, so this does not reach a freed system.
  if (physics_) physics_->Detach(*this);
}

void Rigidbody2D::OnEnable() {
  if (Physics2D* p = GetEngine().GetSystem<Physics2D>()) p->Attach(*this);
}

void Rigidbody2D::OnDisable() {
  if (physics_) physics_->Detach(*this);
}

float Rigidbody2D::UsableMass() const {
  if (std::isfinite(mass) && mass > 0.0f) return mass;
  // ApplyBodySettings asks again at every step, so the warning is given once per component.
  if (!warnedMass_) {
    warnedMass_ = true;
    Log::Warning("'" + Owner().PathName() + "': Rigidbody2D mass " + std::to_string(mass) +
                 " is not above zero; using 1");
  }
  return 1.0f;
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode mode) {
  if (!std::isfinite(force.x) || !std::isfinite(force.y)) {
    Log::Warning("'" + Owner().PathName() +
                 "': Rigidbody2D.AddForce with a non-finite force ignored");
    return;
  }
  // Forces add up until the step; any other mode changes velocity now: 3 at mass 2 adds 3 * 100 /
  // 2 = 150 units/s.
  if (mode == ForceMode::Force) {
    pendingForce_ += force;
    return;
  }
  // By the mass as set now: the body itself learns of a changed mass only at the next step.
  SetVelocity(Velocity() + force * (Physics2D::kUnitsPerMeter / UsableMass()));
}

Vec2 Rigidbody2D::Velocity() const {
  if (!body_) return velocity_;
  const b2Vec2 v = body_->GetLinearVelocity();
  return {v.x * Physics2D::kUnitsPerMeter, v.y * Physics2D::kUnitsPerMeter};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
  velocity_ = v;
  if (body_)
    body_->SetLinearVelocity({v.x / Physics2D::kUnitsPerMeter, v.y / Physics2D::kUnitsPerMeter});
}

}  // namespace fl
