#pragma once
// Base of the 2D colliders: an outline attached to an object that takes part in trigger
// contacts (Physics2D) and is a pointer target (the engine's hit test asks it whether a
// point is inside).
//
// What callers may rely on:
// - The outline follows the object's world placement: position, rotation, scale (also
//   unequal and inherited) apply to it. `offset` is in the object's own units, measured
//   from the centre of the object's rectangle, and is scaled and turned with it.
// - Changes of `offset`, size, radius or placement reach the physics world at the next
//   contacts step; ContainsWorldPoint always uses the current placement.
// - A contact is reported when at least one of the two colliders is a trigger. Colliders
//   never push anything, trigger or not: the game has no solid collisions.
// - Disabling the component or hiding its object takes it out of the world at once
//   (a contact still waiting to be delivered in this step is dropped); enabling it again
//   reports overlaps it is in as new contacts.
// - An outline thinner than half a canvas unit counts as no outline: it touches nothing
//   and contains no point.

#include <cstdint>

#include "platform/base/Math.h"
#include "platform/core/Component.h"

class b2Fixture;

namespace fl {

class Physics2D;

// A collider's outline in the space of its body: canvas units, relative to the object's
// world position, with the world rotation taken out (it is the body's angle).
struct ColliderShape {
  enum class Kind : uint8_t { None, Box, Circle };
  Kind kind = Kind::None;
  Vec2 points[4]{};  // Box: the four corners (a parallelogram under shear)
  Vec2 center{};     // Circle
  float radius = 0.0f;
  constexpr bool operator==(const ColliderShape&) const = default;
};

// An object's world placement split the way a body needs it: where the body is, how far
// it is turned, and the rest (scale and shear) that goes into the shapes.
struct BodyFrame {
  Vec2 position{};     // canvas units
  float angle = 0.0f;  // radians, counter-clockwise
  Affine shape;        // linear part only: maps the object's local units to body space
  static BodyFrame Of(const Affine& world);
};

class Collider2D : public Component {
 public:
  ~Collider2D() override;

  bool isTrigger = false;  // reports overlaps with any other collider
  Vec2 offset{};           // from the rectangle's centre, in the object's own units

  // The outline in body space for a placement whose linear part is `shape`.
  virtual ColliderShape BodyShape(const Affine& shape) const = 0;
  // The outline at the object's current placement.
  ColliderShape CurrentShape(BodyFrame* frame = nullptr) const;

  bool IsPointerTarget() const override { return true; }
  // Box2D's own point test on the outline at the current placement.
  bool ContainsWorldPoint(float x, float y) const override;

  // In the physics world (active, enabled, and there is a Physics2D).
  bool IsAttached() const { return physics_ != nullptr; }

  // Thinner than this (canvas units) is no outline; keeps Box2D away from degenerate
  // polygons, which it would silently replace by a 2 m box.
  static constexpr float kMinExtent = 0.5f;

 protected:
  Collider2D() = default;
  // The centre of the object's rectangle in its own units, where offsets start.
  Vec2 RectCentre() const;

  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class Physics2D;
  Physics2D* physics_ = nullptr;
  b2Fixture* fixture_ = nullptr;
  ColliderShape built_;  // what fixture_ was made from
  bool builtTrigger_ = false;
  uint64_t id_ = 0;       // order among colliders, fixed at the first attach
  uint64_t bodyKey_ = 0;  // the owner's serial while attached
};

}  // namespace fl
