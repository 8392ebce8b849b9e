#pragma once
// 2D physics on Box2D: trigger contacts between colliders and rigid bodies that fall and
// can be pushed. One per engine, installed as a FrameSystem; colliders and rigid bodies
// find it through Engine::GetSystem<Physics2D>() when they are enabled.
//
// Units. Box2D works in metres; 100 canvas units make a metre, so the canvas is
// 10.8 m x 19.2 m and Box2D's tolerances (0.5 unit) stay far below anything visible.
// Gravity is 9.81 m/s² down, 981 units/s²: a body let go at the centre of the canvas
// leaves the bottom after about 1.4 s. Mass is in kilograms (1 by default), force in
// newtons: a push of 8000 N over one 1/60 s step gives 1 kg about 133 m/s, which Box2D
// caps at 2 m per step, so the body leaves the top of the canvas from the centre within
// five frames.
//
// Each body belongs to one object. Objects whose colliders have no Rigidbody2D are moved
// by the game: their bodies are put where the objects are before every step and are not
// simulated (Box2D makes no contacts between bodies it does not simulate, so these are
// dynamic bodies without gravity that are teleported instead). An object with a
// Rigidbody2D is simulated, and the object follows its body.
//
// Once per frame, at the contacts step (frame step 3):
//   1. every body is put at its object's current world placement; changed outlines are
//      rebuilt
//   2. forces waiting on rigid bodies act, if this frame moves time
//   3. Box2D steps once by the frame's scaled time. With time scale 0 it steps by 0:
//      nothing moves and forces wait, but overlaps are still checked and reported, since
//      the things that touch here (a lighter in the player's hand) are moved by hand,
//      not by time
//   4. objects with rigid bodies are moved to their bodies
//   5. trigger contacts that began in this step are delivered: OnTriggerEnter2D(other
//      collider) on every active, enabled component of both objects. Pairs go in order of
//      (lower object serial, higher object serial), the lower object's side first, so the
//      order never depends on addresses or on Box2D's internal lists.
// Overlaps are judged where the objects were at the start of the step, which is where
// they were last drawn; a rigid body's move in this step counts at the next one.
// A pair that keeps overlapping is reported once; it is reported again only after the
// two separate, or after either collider was disabled, hidden or removed in between.

#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Engine.h"

class b2World;
class b2Body;

namespace fl {

class Collider2D;
class Rigidbody2D;
struct BodyFrame;
struct ColliderShape;

class Physics2D : public FrameSystem {
 public:
  static constexpr float kUnitsPerMeter = 100.0f;
  static constexpr Vec2 kDefaultGravity{0.0f, -981.0f};  // canvas units/s²

  explicit Physics2D(Engine& engine);
  ~Physics2D() override;
  Physics2D(const Physics2D&) = delete;
  Physics2D& operator=(const Physics2D&) = delete;

  void Contacts(Engine& engine) override;

  Vec2 Gravity() const;  // canvas units/s²
  void SetGravity(Vec2 unitsPerSecond2);

  // Attached colliders whose outline holds the point, as placed at the last step, in
  // (object serial, collider) order.
  std::vector<Collider2D*> OverlapPoint(Vec2 world) const;
  // Box2D bodies alive (one per object with an attached collider or rigid body).
  int BodyCount() const;

  // Box2D's point test on an outline placed at `frame`; the same shape the world uses.
  static bool ShapeContains(const ColliderShape& shape, const BodyFrame& frame, Vec2 world);

  // Called by the components when they are enabled and disabled; not for game code.
  void Attach(Collider2D& collider);
  void Detach(Collider2D& collider);
  void Attach(Rigidbody2D& body);
  void Detach(Rigidbody2D& body);

 private:
  struct Entry;
  struct Pair;
  Entry& EntryFor(Object& object);
  void DropIfEmpty(uint64_t key);
  void Rebuild(Entry& entry, Collider2D& collider, const ColliderShape& shape);
  void Place(Entry& entry);
  void ApplyBodySettings(Entry& entry);
  void WriteBack(float dt);
  std::vector<Pair> Touching() const;
  void Deliver(const std::vector<Pair>& begun);

  std::unique_ptr<b2World> world_;
  std::vector<std::unique_ptr<Entry>> entries_;  // in order of object serial
  std::vector<Pair> touching_;                   // pairs overlapping after the last step
  uint64_t nextColliderId_ = 0;
};

}  // namespace fl
