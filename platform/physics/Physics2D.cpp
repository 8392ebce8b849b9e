#include "platform/physics/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include <box2d/box2d.h>

#include "platform/base/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace fl {

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr uint16_t kPlainCategory = 0x0001;
constexpr uint16_t kTriggerCategory = 0x0002;

b2Vec2 ToMeters(Vec2 v) {
  return {v.x / Physics2D::kUnitsPerMeter, v.y / Physics2D::kUnitsPerMeter};
}
Vec2 ToUnits(const b2Vec2& v) {
  return {v.x * Physics2D::kUnitsPerMeter, v.y * Physics2D::kUnitsPerMeter};
}

// Box2D shapes for an outline. Fixtures and point tests both come from here, so a point
// test on a collider agrees with what the world's fixture would say.
struct B2Shape {
  b2PolygonShape polygon;
  b2CircleShape circle;
  const b2Shape* shape = nullptr;

  explicit B2Shape(const ColliderShape& s) {
    switch (s.kind) {
      case ColliderShape::Kind::None:
        break;
      case ColliderShape::Kind::Box: {
        b2Vec2 points[4];
        for (int i = 0; i < 4; ++i) points[i] = ToMeters(s.points[i]);
        polygon.Set(points, 4);
        // Box2D keeps a skin around polygons for stacking; triggers and pointer tests
        // here must match the outline that is drawn, not one a unit larger.
        polygon.m_radius = 0.0f;
        shape = &polygon;
        break;
      }
      case ColliderShape::Kind::Circle:
        circle.m_p = ToMeters(s.center);
        circle.m_radius = s.radius / Physics2D::kUnitsPerMeter;
        shape = &circle;
        break;
    }
  }
};

b2Transform ToB2(const BodyFrame& f) {
  return b2Transform(ToMeters(f.position), b2Rot(f.angle));
}

bool Finite(const BodyFrame& f) {
  return std::isfinite(f.position.x) && std::isfinite(f.position.y) && std::isfinite(f.angle);
}

Collider2D* ColliderOf(const b2Fixture* f) {
  // Box2D 2.4 offers the user data only through a non-const fixture.
  return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

}  // namespace

struct Physics2D::Entry {
  uint64_t key = 0;  // the object's serial
  // Valid while the entry exists: components detach when disabled, and at the latest in
  // their destructors, which run before their object is gone.
  Object* object = nullptr;
  b2Body* body = nullptr;
  std::vector<Collider2D*> colliders;
  Rigidbody2D* rigidbody = nullptr;
  BodyFrame placed;  // the object's frame when the body was last put there or followed
  b2Vec2 before{};   // body position before the step
};

// Two colliders in touch, the one that sorts first in `a`.
struct Physics2D::Pair {
  Collider2D* a;
  Collider2D* b;
  uint64_t keyA, idA, keyB, idB;
  auto Order() const { return std::tie(keyA, idA, keyB, idB); }
  bool operator<(const Pair& o) const { return Order() < o.Order(); }
  bool Involves(const Collider2D* c) const { return a == c || b == c; }
};

Physics2D::Physics2D(Engine&) : world_(std::make_unique<b2World>(ToMeters(kDefaultGravity))) {}

Physics2D::~Physics2D() {
  // Components normally leave before the system does (the engine removes the world
  // first); any still here must not reach back into a freed world.
  for (auto& e : entries_) {
    for (Collider2D* c : e->colliders) {
      c->physics_ = nullptr;
      c->fixture_ = nullptr;
    }
    if (e->rigidbody) {
      e->rigidbody->physics_ = nullptr;
      e->rigidbody->body_ = nullptr;
    }
  }
  entries_.clear();
  world_.reset();
}

Vec2 Physics2D::Gravity() const {
  return ToUnits(world_->GetGravity());
}
void Physics2D::SetGravity(Vec2 g) {
  world_->SetGravity(ToMeters(g));
}
int Physics2D::BodyCount() const {
  return world_->GetBodyCount();
}

bool Physics2D::ShapeContains(const ColliderShape& shape, const BodyFrame& frame, Vec2 world) {
  B2Shape s(shape);
  if (!s.shape || !Finite(frame)) return false;
  return s.shape->TestPoint(ToB2(frame), ToMeters(world));
}

// ---------------------------------------------------------------- attach and detach

Physics2D::Entry& Physics2D::EntryFor(Object& object) {
  const uint64_t key = object.Serial();
  auto it =
      std::lower_bound(entries_.begin(), entries_.end(), key,
                       [](const std::unique_ptr<Entry>& e, uint64_t k) { return e->key < k; });
  if (it != entries_.end() && (*it)->key == key) return **it;
  auto entry = std::make_unique<Entry>();
  entry->key = key;
  entry->object = &object;
  entry->placed = BodyFrame::Of(object.transform.WorldMatrix());
  b2BodyDef def;
  // Dynamic even when the game moves it: Box2D only pairs bodies of which one is dynamic.
  def.type = b2_dynamicBody;
  def.gravityScale = 0.0f;
  def.fixedRotation = true;
  // A sleeping pair is never re-tested, and teleports do not wake bodies.
  def.allowSleep = false;
  if (Finite(entry->placed)) {
    def.position = ToMeters(entry->placed.position);
    def.angle = entry->placed.angle;
  }
  entry->body = world_->CreateBody(&def);
  return **entries_.insert(it, std::move(entry));
}

void Physics2D::DropIfEmpty(uint64_t key) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [key](const std::unique_ptr<Entry>& e) { return e->key == key; });
  if (it == entries_.end()) return;
  Entry& e = **it;
  if (!e.colliders.empty() || e.rigidbody) return;
  world_->DestroyBody(e.body);
  entries_.erase(it);
}

void Physics2D::Attach(Collider2D& c) {
  if (c.physics_) return;
  Entry& e = EntryFor(c.Owner());
  if (c.id_ == 0) c.id_ = ++nextColliderId_;
  c.physics_ = this;
  c.bodyKey_ = e.key;
  e.colliders.push_back(&c);
  Rebuild(e, c, c.BodyShape(e.placed.shape));
}

void Physics2D::Detach(Collider2D& c) {
  if (c.physics_ != this) return;
  std::erase_if(touching_, [&c](const Pair& p) { return p.Involves(&c); });
  for (auto& e : entries_) {
    if (e->key != c.bodyKey_) continue;
    if (c.fixture_) e->body->DestroyFixture(c.fixture_);
    // Destroying a fixture makes Box2D recompute the mass from densities (all zero).
    ApplyBodySettings(*e);
    std::erase(e->colliders, &c);
    break;
  }
  c.fixture_ = nullptr;
  c.built_ = {};
  c.physics_ = nullptr;
  DropIfEmpty(c.bodyKey_);
}

void Physics2D::Attach(Rigidbody2D& rb) {
  if (rb.physics_) return;
  Entry& e = EntryFor(rb.Owner());
  if (e.rigidbody) {
    Log::Warning("'" + rb.Owner().PathName() +
                 "' has more than one Rigidbody2D; only the first moves it");
    DropIfEmpty(e.key);
    return;
  }
  e.rigidbody = &rb;
  rb.physics_ = this;
  rb.body_ = e.body;
  rb.bodyKey_ = e.key;
  ApplyBodySettings(e);
  e.body->SetLinearVelocity(ToMeters(rb.velocity_));
}

void Physics2D::Detach(Rigidbody2D& rb) {
  if (rb.physics_ != this) return;
  rb.velocity_ = ToUnits(rb.body_->GetLinearVelocity());
  const uint64_t key = rb.bodyKey_;
  for (auto& e : entries_) {
    if (e->rigidbody != &rb) continue;
    e->rigidbody = nullptr;
    // Back to following its object, which stays where the body last put it.
    e->body->SetLinearVelocity(b2Vec2_zero);
    ApplyBodySettings(*e);
    break;
  }
  rb.physics_ = nullptr;
  rb.body_ = nullptr;
  DropIfEmpty(key);
}

void Physics2D::ApplyBodySettings(Entry& e) {
  if (!e.rigidbody) {
    e.body->SetGravityScale(0.0f);
    return;
  }
  const Rigidbody2D& rb = *e.rigidbody;
  e.body->SetGravityScale(std::isfinite(rb.gravityScale) ? rb.gravityScale : 1.0f);
  const float mass = rb.UsableMass();
  if (e.body->GetMass() != mass) {
    b2MassData data;
    data.mass = mass;
    data.center = b2Vec2_zero;
    data.I = 0.0f;
    e.body->SetMassData(&data);
  }
}

void Physics2D::Rebuild(Entry& e, Collider2D& c, const ColliderShape& shape) {
  if (c.fixture_ && shape == c.built_ && c.isTrigger == c.builtTrigger_) return;
  if (!c.fixture_ && shape.kind == ColliderShape::Kind::None) return;
  if (c.fixture_) {
    e.body->DestroyFixture(c.fixture_);
    c.fixture_ = nullptr;
  }
  c.built_ = shape;
  c.builtTrigger_ = c.isTrigger;
  B2Shape s(shape);
  if (s.shape) {
    b2FixtureDef def;
    def.shape = s.shape;
    def.isSensor = true;  // nothing here pushes anything; contacts are only reported
    def.density = 0.0f;   // mass comes from Rigidbody2D alone
    // Two plain colliders are never reported, so Box2D need not pair them at all. A
    // changed isTrigger rebuilds the fixture rather than refiltering it: Box2D looks for
    // pairs of a refiltered fixture only after the next step has been solved.
    def.filter.categoryBits = c.isTrigger ? kTriggerCategory : kPlainCategory;
    def.filter.maskBits = c.isTrigger ? 0xFFFF : kTriggerCategory;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    c.fixture_ = e.body->CreateFixture(&def);
  }
  ApplyBodySettings(e);
}

// ---------------------------------------------------------------- the step

void Physics2D::Place(Entry& e) {
  BodyFrame now = BodyFrame::Of(e.object->transform.WorldMatrix());
  const bool moved = now.position != e.placed.position || now.angle != e.placed.angle;
  // Only on a change: a rigid body that nobody moved keeps its own exact position rather
  // than one rounded through the object's transform.
  if (moved && Finite(now)) e.body->SetTransform(ToMeters(now.position), now.angle);
  e.placed = now;
  for (Collider2D* c : e.colliders) Rebuild(e, *c, c->BodyShape(now.shape));
  ApplyBodySettings(e);
}

void Physics2D::WriteBack(float dt) {
  if (dt <= 0.0f) return;
  for (auto& e : entries_) {
    if (!e->rigidbody) continue;
    const b2Vec2 p = e->body->GetPosition();
    if (p == e->before) continue;
    e->object->transform.SetWorldPosition(ToUnits(p));
    e->placed = BodyFrame::Of(e->object->transform.WorldMatrix());
  }
}

void Physics2D::Contacts(Engine& engine) {
  float dt = engine.GetTime().deltaTime;
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;

  bool simulated = false;
  for (auto& e : entries_) Place(*e);
  for (auto& e : entries_) {
    e->before = e->body->GetPosition();
    simulated = simulated || e->rigidbody;
    if (!e->rigidbody || dt <= 0.0f) continue;
    Rigidbody2D& rb = *e->rigidbody;
    if (rb.pendingForce_ != Vec2{})
      e->body->ApplyForceToCenter({rb.pendingForce_.x, rb.pendingForce_.y}, true);
    rb.pendingForce_ = {};
  }
  // With nothing simulated a step of 0 is enough: overlaps are found before Box2D solves,
  // and solving hundreds of teleported bodies, each its own island, would cost for nothing.
  if (!simulated) dt = 0.0f;
  world_->Step(dt, kVelocityIterations, kPositionIterations);
  WriteBack(dt);

  std::vector<Pair> now = Touching();
  std::vector<Pair> begun;
  std::set_difference(now.begin(), now.end(), touching_.begin(), touching_.end(),
                      std::back_inserter(begun));
  // Stored before delivery: a callback that disables a collider must find its pairs here
  // to forget them.
  touching_ = std::move(now);
  Deliver(begun);
}

std::vector<Physics2D::Pair> Physics2D::Touching() const {
  std::vector<Pair> out;
  for (const b2Contact* k = world_->GetContactList(); k; k = k->GetNext()) {
    if (!k->IsTouching()) continue;
    Collider2D* a = ColliderOf(k->GetFixtureA());
    Collider2D* b = ColliderOf(k->GetFixtureB());
    if (!a || !b || (!a->isTrigger && !b->isTrigger)) continue;
    if (!a->IsActiveAndEnabled() || !b->IsActiveAndEnabled()) continue;  // marked for removal
    Pair p{a, b, a->bodyKey_, a->id_, b->bodyKey_, b->id_};
    if (std::tie(p.keyB, p.idB) < std::tie(p.keyA, p.idA))
      p = {b, a, b->bodyKey_, b->id_, a->bodyKey_, a->id_};
    out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void Physics2D::Deliver(const std::vector<Pair>& begun) {
  // Callbacks may disable, hide or remove anything, including colliders of pairs still
  // to come: hold references and re-check before every call.
  auto live = [](const Ref<Collider2D>& r) {
    Collider2D* c = r.Get();
    return c && c->IsAttached() && c->IsActiveAndEnabled();
  };
  auto deliver = [&](const Ref<Collider2D>& self, const Ref<Collider2D>& other) {
    if (!live(self) || !live(other)) return;
    std::vector<Ref<Component>> targets;
    for (auto& comp : self->Owner().Components())
      if (comp->IsActiveAndEnabled()) targets.emplace_back(comp.get());
    for (auto& t : targets) {
      if (!live(self) || !live(other)) return;
      if (Component* comp = t.Get(); comp && comp->IsActiveAndEnabled())
        comp->OnTriggerEnter2D(*other.Get());
    }
  };
  std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> refs;
  refs.reserve(begun.size());
  for (const Pair& p : begun) refs.emplace_back(p.a, p.b);
  for (auto& [a, b] : refs) {
    deliver(a, b);
    deliver(b, a);
  }
}

// ---------------------------------------------------------------- queries

std::vector<Collider2D*> Physics2D::OverlapPoint(Vec2 world) const {
  struct Query : b2QueryCallback {
    b2Vec2 point;
    std::vector<Collider2D*> hits;
    bool ReportFixture(b2Fixture* f) override {
      if (f->TestPoint(point)) hits.push_back(ColliderOf(f));
      return true;
    }
  } query;
  query.point = ToMeters(world);
  b2AABB box;
  box.lowerBound = query.point;
  box.upperBound = query.point;
  world_->QueryAABB(&query, box);
  std::sort(query.hits.begin(), query.hits.end(), [](const Collider2D* x, const Collider2D* y) {
    return std::tie(x->bodyKey_, x->id_) < std::tie(y->bodyKey_, y->id_);
  });
  return query.hits;
}

}  // namespace fl
