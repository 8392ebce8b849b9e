// 2D physics through real frames: trigger contacts between colliders the game moves,
// rigid bodies that fall and are pushed, and point tests on turned and scaled outlines.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "tests/support/TestWorld.h"

namespace {

// Shared by every TouchLog, so entries stand in the order the contacts were delivered. SetUp
// empties it once per test; a test that builds a new engine for each case must clear it again
// itself.
std::vector<std::string> g_heard;

// Writes down every trigger contact its object hears, as "self<-other".
class TouchLog : public fl::Component {
  FL_COMPONENT(TouchLog)
 public:
  std::string label;  // empty: the object's name
  std::function<void(fl::Collider2D&)> react;
  // The entry is written before react runs, so a contact stays on record even when the reaction
  // switches off or destroys the other collider.
  void OnTriggerEnter2D(fl::Collider2D& other) override {
    g_heard.push_back((label.empty() ? Owner().Name() : label) + "<-" + other.Owner().Name());
    if (react) react(other);
  }
};
FL_COMPONENT_TYPE(TouchLog) {}

using Heard = std::vector<std::string>;

class Physics : public fltest::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    g_heard.clear();
    // The pointer belongs to the engine that exists now. After another MakeEngine it has to be
    // fetched again before use.
    physics = engine->GetSystem<fl::Physics2D>();
    ASSERT_NE(physics, nullptr);
  }

  fl::Object* Place(const std::string& name, fl::Vec2 pos, fl::Vec2 size, fl::Object* parent) {
    fl::Object* o = engine->CreateObject(name, parent);
    o->transform.anchoredPosition = pos;
    o->transform.size = size;
    return o;
  }
  // The collider's own size is left alone, so it takes the object's rectangle: a size of {30, 100}
  // reaches 15 to each side and 50 up and down from pos.
  fl::Object* Box(const std::string& name, fl::Vec2 pos, fl::Vec2 size, bool trigger,
                  fl::Object* parent = nullptr) {
    fl::Object* o = Place(name, pos, size, parent);
    o->AddComponent<fl::BoxCollider2D>()->isTrigger = trigger;
    o->AddComponent<TouchLog>();
    return o;
  }
  // No radius is set on the collider. The square rectangle with sides of 2 * radius supplies it.
  fl::Object* Circle(const std::string& name, fl::Vec2 pos, float radius, bool trigger,
                     fl::Object* parent = nullptr) {
    fl::Object* o = Place(name, pos, {2 * radius, 2 * radius}, parent);
    o->AddComponent<fl::CircleCollider2D>()->isTrigger = trigger;
    o->AddComponent<TouchLog>();
    return o;
  }
  // Swapping leaves g_heard empty, so each call returns just what was heard since the last one,
  // and a later check can't be satisfied by old entries.
  static Heard Take() {
    Heard out;
    out.swap(g_heard);
    return out;
  }
  // World height rather than anchoredPosition, so a scaled parent is taken into account.
  float Y(fl::Object* o) const { return o->transform.WorldPosition().y; }

  fl::Physics2D* physics = nullptr;
};

// ------------------------------------------------------------------ trigger contacts

TEST_F(Physics, FlameDraggedAcrossFuseBeginsOnceAndAgainOnlyAfterComingBack) {
  // Also while a rigid body elsewhere makes Box2D solve (and could put idle bodies to sleep).
  for (bool withBody : {false, true}) {
    SCOPED_TRACE(withBody ? "with a rigid body" : "colliders only");
    MakeEngine();
    g_heard.clear();
    // It has no collider and no TouchLog, so it gives the solver something to do without adding
    // entries to the log.
    if (withBody) Place("Balloon", {400, 800}, {10, 10}, nullptr)->AddComponent<fl::Rigidbody2D>();
    Box("Fuse", {0, 0}, {30, 100}, false);
    fl::Object* flame = Box("Flame", {-200.5f, 0}, {40, 40}, true);
    std::vector<float> contactAt;
    // Records where the flame stood at each contact. From -200.5, 56 steps of 3 lead to -32.5, the
    // first place inside 35; on the way back from 199.5, 55 steps lead to 34.5.
    flame->GetComponent<TouchLog>()->react = [&](fl::Collider2D&) {
      contactAt.push_back(flame->transform.anchoredPosition.x);
    };
    // Moved between frames in steps of 3, as a finger drags it; the boxes overlap while
    // |x| < 35, and the step before each first overlap leaves a gap of half a unit.
    auto dragTo = [&](float x) {
      float& at = flame->transform.anchoredPosition.x;
      // Exact comparison ends the loop because MoveTowards lands on its target instead of passing
      // it: the 400 units take 133 full steps and a last one of 1.
      while (at != x) {
        at = fl::MoveTowards(at, x, 3.0f);
        Frames(1);
      }
      Frames(40);  // long enough at rest for Box2D to let bodies sleep
    };

    dragTo(199.5f);
    // One entry per side for the whole crossing: neither the many overlapping frames nor the rest
    // afterwards may add another. Fuse was created first, so it hears first.
    EXPECT_EQ(Take(), (Heard{"Fuse<-Flame", "Flame<-Fuse"}));
    dragTo(-200.5f);
    EXPECT_EQ(Take(), (Heard{"Fuse<-Flame", "Flame<-Fuse"}));
    EXPECT_EQ(contactAt, (std::vector<float>{-32.5f, 34.5f}));
  }
}

TEST_F(Physics, PairIsReportedWhenEitherColliderIsATrigger) {
  struct Case {
    const char* name;
    bool triggerA, triggerB;
    bool circleA, circleB;
    bool reported;
  };
  const Case cases[] = {
      {"solid boxes", false, false, false, false, false},
      {"trigger box on solid box", true, false, false, false, true},
      {"solid box on trigger box", false, true, false, false, true},
      {"two trigger boxes", true, true, false, false, true},
      {"solid circles", false, false, true, true, false},
      {"trigger circle on solid box", true, false, true, false, true},
      {"solid box on trigger circle", false, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeEngine();
    physics = engine->GetSystem<fl::Physics2D>();
    g_heard.clear();
    auto make = [&](const char* name, fl::Vec2 pos, bool trigger, bool circle) {
      return circle ? Circle(name, pos, 30, trigger) : Box(name, pos, {60, 60}, trigger);
    };
    make("A", {0, 0}, c.triggerA, c.circleA);
    // Every mix of shapes overlaps at this distance. Two circles of radius 30 are about 41.2
    // apart, less than 60; a circle beside a box has the box's nearest edge 10 from its centre.
    make("B", {40, 10}, c.triggerB, c.circleB);
    Frames(3);
    EXPECT_EQ(Take(), c.reported ? (Heard{"A<-B", "B<-A"}) : Heard{});
  }
}

TEST_F(Physics, CollidersOfOneObjectDoNotTouchEachOther) {
  // The object has a log and two overlapping triggers, so a self contact would show up as
  // "Both<-Both".
  fl::Object* o = Box("Both", {0, 0}, {60, 60}, true);
  o->AddComponent<fl::CircleCollider2D>()->isTrigger = true;
  Frames(2);
  EXPECT_EQ(Take(), Heard{});
}

TEST_F(Physics, ContactGoesToEveryActiveEnabledComponentOfBothObjects) {
  fl::Object* fuse = Box("Fuse", {0, 0}, {30, 100}, false);
  fuse->GetComponent<TouchLog>()->label = "first";
  fuse->AddComponent<TouchLog>()->label = "second";
  fuse->AddComponent<TouchLog>()->label = "off";
  // Index 2 is the log added last, as GetComponents returns them in the order they were added.
  // Switched off, it must stay silent while the two before it hear the contact in that same order.
  fuse->GetComponents<TouchLog>()[2]->SetEnabled(false);
  Box("Flame", {0, 0}, {40, 40}, true);
  Frames(1);
  EXPECT_EQ(Take(), (Heard{"first<-Flame", "second<-Flame", "Flame<-Fuse"}));
}

TEST_F(Physics, PairsGoInOrderOfObjectSerialsWhateverOrderTheyWereEnabledIn) {
  std::vector<fl::Object*> fuses;
  for (const char* name : {"F1", "F2", "F3"}) {
    fl::Object* f = Box(name, {0, 0}, {30, 100}, false);
    // Hidden right after creation, so the order of enabling can be chosen below, apart from the
    // order of creation that sets the serials.
    f->SetActive(false);
    fuses.push_back(f);
    if (fuses.size() == 1) Box("Flame", {500, 0}, {40, 40}, true);  // serial between F1 and F2
  }
  // Enables F3, then F1, then F2. The flame is still 500 away, so this alone must report nothing.
  for (int i : {2, 0, 1}) fuses[static_cast<size_t>(i)]->SetActive(true);
  Frames(1);
  ASSERT_EQ(Take(), Heard{});
  engine->FindObject("Flame")->transform.anchoredPosition = {0, 0};
  Frames(1);
  // Within a pair the object with the lower serial hears first: F1 comes before Flame, but Flame
  // comes before F2 and F3. The pairs themselves follow the same order.
  EXPECT_EQ(Take(),
            (Heard{"F1<-Flame", "Flame<-F1", "Flame<-F2", "F2<-Flame", "Flame<-F3", "F3<-Flame"}));
}

TEST_F(Physics, SwitchingAColliderOffAndOnMidOverlapBeginsAgain) {
  struct Case {
    const char* name;
    std::function<void(fl::Object& flame, bool on)> set;
    // When false, no step runs between off and on, so the world never sees the collider missing at
    // a step; the overlap must begin anew all the same.
    bool frameBetween;
  };
  const Case cases[] = {
      {"collider disabled",
       [](fl::Object& f, bool on) { f.GetComponent<fl::BoxCollider2D>()->SetEnabled(on); }, true},
      {"object hidden", [](fl::Object& f, bool on) { f.SetActive(on); }, true},
      {"parent hidden", [](fl::Object& f, bool on) { f.Parent()->SetActive(on); }, true},
      {"off and on before the next step",
       [](fl::Object& f, bool on) { f.GetComponent<fl::BoxCollider2D>()->SetEnabled(on); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeEngine();
    physics = engine->GetSystem<fl::Physics2D>();
    g_heard.clear();
    Box("Fuse", {0, 0}, {30, 100}, false);
    fl::Object* hand = engine->CreateObject("Hand");
    // The flame hangs under Hand so that one case can hide it through its parent.
    fl::Object* flame = Box("Flame", {0, 0}, {40, 40}, true, hand);
    Frames(2);
    ASSERT_EQ(Take(), (Heard{"Fuse<-Flame", "Flame<-Fuse"}));

    c.set(*flame, false);
    if (c.frameBetween) {
      // Moving away and back while switched off is not a contact either.
      flame->transform.anchoredPosition = {300, 0};
      Frames(2);
      // At x = 5 the boxes would overlap again, 5 being less than 35, so silence here comes from
      // the switch and not from distance.
      flame->transform.anchoredPosition = {5, 0};
      Frames(2);
      EXPECT_EQ(Take(), Heard{});
    }
    c.set(*flame, true);
    Frames(3);
    EXPECT_EQ(Take(), (Heard{"Fuse<-Flame", "Flame<-Fuse"}));
  }
}

TEST_F(Physics, SwitchingOffInsideACallbackDropsContactsStillToBeDelivered) {
  fl::Object* fuseA = Box("FuseA", {0, 0}, {30, 100}, false);
  Box("FuseB", {10, 0}, {30, 100}, false);
  fl::Object* flame = Box("Flame", {500, 0}, {40, 40}, true);
  // FuseA has the lowest serial and is told first. Its reaction disables the flame's collider
  // while three notices are outstanding: Flame's own about FuseA, and both sides of the pair with
  // FuseB.
  fuseA->GetComponent<TouchLog>()->react = [&](fl::Collider2D& other) { other.SetEnabled(false); };
  Frames(1);
  // At x = 5 the flame overlaps FuseA at 0 and FuseB at 10 in the same step, so both pairs are due
  // together.
  flame->transform.anchoredPosition = {5, 0};
  Frames(2);
  EXPECT_EQ(Take(), Heard{"FuseA<-Flame"});
}

TEST_F(Physics, RemovingObjectsMidOverlapIsSafe) {
  fl::Object* fuse = Box("Fuse", {0, 0}, {30, 100}, false);
  fl::Object* flame = Box("Flame", {0, 0}, {40, 40}, true);
  Box("Other", {0, 0}, {30, 100}, false);
  Frames(1);
  // Two pairs, Fuse with Flame and Flame with Other, each heard by both sides. Fuse and Other
  // overlap too, but both are solid and report nothing.
  ASSERT_EQ(Take().size(), 4u);
  ASSERT_EQ(physics->BodyCount(), 3);

  engine->Destroy(flame);
  Frames(1);
  EXPECT_EQ(physics->BodyCount(), 2);
  EXPECT_EQ(Take(), Heard{});

  // The fuse's reaction removes the new flame while its pair with Other is still to come.
  fl::Object* flame2 = Box("Flame2", {0, 0}, {40, 40}, true);
  // The reaction destroys the object whose contact is being delivered. Of the four notices due,
  // just the first may arrive; the rest would name an object on its way out.
  fuse->GetComponent<TouchLog>()->react = [&](fl::Collider2D& other) {
    engine->Destroy(&other.Owner());
  };
  Frames(3);
  EXPECT_EQ(Take(), Heard{"Fuse<-Flame2"});
  EXPECT_EQ(physics->BodyCount(), 2);
  (void)flame2;

  // Removing only the collider takes the body too; the object stays.
  fl::Object* flame3 = Box("Flame3", {0, 0}, {40, 40}, true);
  // Cleared so that Flame3 survives its contact and can lose its collider alone.
  fuse->GetComponent<TouchLog>()->react = nullptr;
  Frames(1);
  Take();
  engine->Destroy(flame3->GetComponent<fl::BoxCollider2D>());
  Frames(2);
  EXPECT_EQ(physics->BodyCount(), 2);
  EXPECT_EQ(engine->FindObject("Flame3"), flame3);

  engine->Destroy(fuse);
  Frames(1);
  // Only Other still has a collider; Flame3 remains as an object without a body.
  EXPECT_EQ(physics->BodyCount(), 1);
}

TEST_F(Physics, TriggerAreaWithClimbingOffsetMeetsWhatIsAboveItInOrder) {
  // The area starts 301 below three pieces 100 apart (never exactly touching at a step);
  // the area switches each piece's collider off when it reaches it, so it is met once. The offset
  // is in the area's own units, so a scaled area climbs faster on the canvas.
  struct Case {
    float scale;
    std::vector<float> offsetsAtContact;
  };
  // At scale 1 the half heights add up to 20, and the first piece is 101 above the area, so
  // contact needs an offset over 81: 84 is the first multiple of 4. At scale 2 they add up to 30
  // and the offset counts double: 2 * offset > 71 gives 36.
  const Case cases[] = {{1.0f, {84, 184, 284}}, {2.0f, {36, 88, 136}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    MakeEngine();
    physics = engine->GetSystem<fl::Physics2D>();
    g_heard.clear();
    fl::Object* chain = Box("Chain", {0, -300}, {60, 20}, true);
    chain->transform.localScale = {c.scale, c.scale, 1};
    auto* area = chain->GetComponent<fl::BoxCollider2D>();
    std::vector<float> offsets;
    // The offset is read inside the callback, so it is the value of the very step that made
    // contact.
    chain->GetComponent<TouchLog>()->react = [&](fl::Collider2D& other) {
      offsets.push_back(area->offset.y);
      other.SetEnabled(false);
    };
    // Created from the top down, so serials run against the order of meeting. Sub1 can come first
    // in the log only because it is reached in an earlier frame.
    for (int k = 3; k >= 1; --k)
      Box("Sub" + std::to_string(k), {0, -299 + 100.0f * static_cast<float>(k)}, {60, 20}, false);
    for (int frame = 0; frame < 120; ++frame) {
      // The offset grows before the frame runs, so frame n tests 4 * n. After 120 frames it is
      // 480, beyond the last piece at either scale.
      area->offset.y += 4.0f;
      Frames(1);
    }
    EXPECT_EQ(offsets, c.offsetsAtContact);
    Heard heard = Take();
    // The pieces log nothing: Chain has the lower serial and hears first, and its reaction
    // switches the piece off before the piece's own turn.
    EXPECT_EQ(heard, (Heard{"Chain<-Sub1", "Chain<-Sub2", "Chain<-Sub3"}));
  }
}

TEST_F(Physics, ContactsAreStillReportedWhileTimeStandsStill) {
  Box("Fuse", {0, 0}, {30, 100}, false);
  fl::Object* flame = Box("Flame", {300, 0}, {40, 40}, true);
  Frames(1);
  // With no simulated time passing, the moved flame must still be placed in the world and its
  // overlaps found.
  engine->SetTimeScale(0.0f);
  flame->transform.anchoredPosition = {0, 0};
  Frames(1);
  EXPECT_EQ(Take(), (Heard{"Fuse<-Flame", "Flame<-Fuse"}));
}

TEST_F(Physics, ChangedSizeOrTriggerReachesTheWorldAtTheNextStep) {
  struct Case {
    const char* name;
    fl::Vec2 flameAt;
    bool flameTrigger;
    // Changes plain fields of the collider with no call to the physics system, so the step itself
    // has to notice the difference.
    std::function<void(fl::BoxCollider2D&)> change;
  };
  const Case cases[] = {
      {"grown",
       {100, 0},
       true,
       [](fl::BoxCollider2D& c) {
         // At x = 100 the box covered 80 to 120; now it covers 0 to 200 and reaches the fuse,
         // which ends at 15.
         c.size = {200, 40};
       }},
      {"moved by offset",
       {100, 0},
       true,
       [](fl::BoxCollider2D& c) {
         // Shifts the box's centre from 100 to 10, so it covers -10 to 30 while the object stays
         // where it is.
         c.offset = {-90, 0};
       }},
      {"made a trigger", {0, 0}, false, [](fl::BoxCollider2D& c) { c.isTrigger = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeEngine();
    g_heard.clear();
    Box("Fuse", {0, 0}, {30, 100}, false);
    fl::Object* flame = Box("Flame", c.flameAt, {40, 40}, c.flameTrigger);
    Frames(2);
    // Nothing so far: in two cases the boxes are apart, and in the third they overlap but both are
    // solid.
    ASSERT_EQ(Take(), Heard{});
    c.change(*flame->GetComponent<fl::BoxCollider2D>());
    Frames(1);
    EXPECT_EQ(Take(), (Heard{"Fuse<-Flame", "Flame<-Fuse"}));
  }
}

// ------------------------------------------------------------------ rigid bodies

TEST_F(Physics, PushOf8000UpLeavesTheTopOfTheCanvasWithinTwoSeconds) {
  // Also from a stage shrunk to a tenth: the push and the climb are in world units.
  for (float stageScale : {1.0f, 0.1f}) {
    SCOPED_TRACE(stageScale);
    MakeEngine();
    fl::Object* stage = engine->CreateObject("Stage");
    stage->transform.localScale = {stageScale, stageScale, 1};
    fl::Object* alien = Place("Alien", {0, 0}, {120, 160}, stage);
    alien->AddComponent<fl::Rigidbody2D>()->AddForce({0, 8000});
    int frames = 0;
    // 120 frames are the two seconds at 60 frames a second, and they also stop the loop if the
    // body never gets there.
    while (Y(alien) <= 960.0f && frames < 120) {
      Frames(1);
      ++frames;
    }
    EXPECT_GT(Y(alien), 960.0f);
    // The push reaches the cap of 200 units per step, so 960 takes about 5 frames. Ten leaves
    // room, yet fails if the stage's scale of 0.1 slows the climb.
    EXPECT_LE(frames, 10);
  }
}

TEST_F(Physics, BodyWithoutPushFallsWithGravity) {
  fl::Object* o = Place("Rock", {0, 0}, {50, 50}, nullptr);
  auto* rb = o->AddComponent<fl::Rigidbody2D>();
  fl::Object* floater = Place("Floater", {200, 0}, {50, 50}, nullptr);
  floater->AddComponent<fl::Rigidbody2D>()->gravityScale = 0.0f;
  EXPECT_NEAR(physics->Gravity().x, 0.0f, 1e-6f);
  EXPECT_NEAR(physics->Gravity().y, fl::Physics2D::kDefaultGravity.y, 1e-3f);
  // With n = 60 the sum is 1830 and the drop about 498.7 units. The textbook g*t*t/2 would give
  // 490.5, which the tolerance of 0.5 tells apart.
  Frames(60);
  // Box2D integrates velocity first: after n steps of h the drop is g*h*h*n(n+1)/2.
  EXPECT_NEAR(Y(o), -981.0f / 3600.0f * 1830.0f, 0.5f);
  EXPECT_NEAR(rb->Velocity().y, -981.0f, 0.5f);
  EXPECT_EQ(Y(floater), 0.0f);
}

TEST_F(Physics, ForcesAndImpulsesChangeVelocityByMassAndStep) {
  struct Case {
    const char* name;
    float mass;
    std::vector<std::pair<fl::Vec2, fl::ForceMode>> pushes;
    // One metre is 100 units and a step 1/60 s: a force of 600 on 1 kg gives 600 / 60 = 10 m/s, so
    // 1000 units/s. An impulse skips the step time: 10 / 2 kg = 5 m/s, so 500. A force of 8000
    // would give about 13333, but 2 m per step allows 12000.
    float velocityAfterStep;  // units/s
  };
  using FM = fl::ForceMode;
  const Case cases[] = {
      {"force on 1 kg", 1.0f, {{{0, 600}, FM::Force}}, 1000.0f},
      {"force on 2 kg", 2.0f, {{{0, 600}, FM::Force}}, 500.0f},
      {"forces add up", 1.0f, {{{0, 300}, FM::Force}, {{0, 300}, FM::Force}}, 1000.0f},
      {"impulse on 2 kg", 2.0f, {{{0, 10}, FM::Impulse}}, 500.0f},
      {"capped at 2 m per step", 1.0f, {{{0, 8000}, FM::Force}}, 12000.0f},
      {"bad mass taken as 1 kg", 0.0f, {{{0, 600}, FM::Force}}, 1000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeEngine();
    fltest::LogCapture log;
    fl::Object* o = Place("Body", {0, 0}, {50, 50}, nullptr);
    auto* rb = o->AddComponent<fl::Rigidbody2D>();
    rb->gravityScale = 0.0f;
    rb->mass = c.mass;
    // All pushes are given before the first step, so they have to be held and summed until it
    // runs, with the mass set above.
    for (auto& [push, mode] : c.pushes) rb->AddForce(push, mode);
    Frames(1);
    EXPECT_NEAR(rb->Velocity().y, c.velocityAfterStep, 0.05f);
    // Kept so that the second frame's travel can be measured by itself; it must equal the first,
    // as gravity is off and the force is used up.
    const float y1 = Y(o);
    EXPECT_NEAR(y1, c.velocityAfterStep / 60.0f, 0.01f);
    // A force acts for one step only: the body coasts on.
    Frames(1);
    EXPECT_NEAR(rb->Velocity().y, c.velocityAfterStep, 0.05f);
    EXPECT_NEAR(Y(o) - y1, c.velocityAfterStep / 60.0f, 0.01f);
    // The warning must appear for the mass of 0 and stay away for valid ones.
    EXPECT_EQ(log.Has(fl::LogLevel::Warning, "mass"), c.mass <= 0.0f);
  }
}

TEST_F(Physics, PausedTimeHoldsBodiesAndTheirForces) {
  fl::Object* o = Place("Body", {0, 0}, {50, 50}, nullptr);
  auto* rb = o->AddComponent<fl::Rigidbody2D>();
  fl::Object* faller = Place("Faller", {200, 0}, {50, 50}, nullptr);
  faller->AddComponent<fl::Rigidbody2D>();
  rb->gravityScale = 0.0f;
  engine->SetTimeScale(0.0f);
  // Given while time stands still, so the force must wait. The five frames may neither use it up
  // nor add it again.
  rb->AddForce({0, 600});
  Frames(5);
  EXPECT_EQ(Y(o), 0.0f);
  EXPECT_EQ(Y(faller), 0.0f);
  EXPECT_EQ(rb->Velocity().y, 0.0f);
  engine->SetTimeScale(1.0f);
  Frames(1);
  // The waiting force acts once, in the first step that has a length: 600 / 60 = 10 m/s, or 1000
  // units/s.
  EXPECT_NEAR(rb->Velocity().y, 1000.0f, 0.05f);
}

TEST_F(Physics, RemovingTheRigidBodyLeavesTheObjectWhereItIs) {
  // The launch: a body added at run time, pushed once, taken away 2 s later while it is
  // still climbing. The object keeps its collider, which goes on following it.
  fl::Object* alien = Place("Alien", {0, -400}, {120, 160}, nullptr);
  alien->AddComponent<fl::BoxCollider2D>();
  auto* rb = alien->AddComponent<fl::Rigidbody2D>();
  rb->AddForce({0, 8000});
  engine->Destroy(rb, 2.0f);
  // One frame short of the two seconds, so the body must still be there and climbing.
  Frames(119);
  ASSERT_NE(alien->GetComponent<fl::Rigidbody2D>(), nullptr);
  const float climbing = Y(alien);
  Frames(1);
  EXPECT_GT(Y(alien), climbing);
  // The delay runs out within these frames; the exact frame is left open.
  Frames(2);
  ASSERT_EQ(alien->GetComponent<fl::Rigidbody2D>(), nullptr);
  const float left = Y(alien);
  Frames(30);
  // Exact equality, since once the rigid body is gone nothing may move the object, not even by
  // rounding.
  EXPECT_EQ(Y(alien), left);
  EXPECT_EQ(physics->BodyCount(), 1);
  // The collider's remaining body must have kept up with the object: it is found at the final
  // height, far from where it started.
  EXPECT_EQ(physics->OverlapPoint({0, left}).size(), 1u);
}

TEST_F(Physics, MovingARigidBodyByHandKeepsItsVelocity) {
  fl::Object* o = Place("Body", {0, 0}, {50, 50}, nullptr);
  auto* rb = o->AddComponent<fl::Rigidbody2D>();
  rb->gravityScale = 0.0f;
  // 600 units/s is 10 units per frame, which all the heights below build on.
  rb->SetVelocity({0, 600});
  Frames(2);
  o->transform.anchoredPosition = {300, -100};
  Frames(1);
  EXPECT_EQ(o->transform.anchoredPosition.x, 300.0f);
  // The step continues from the height set by hand, -100 + 10, and not from the 20 the body had
  // reached before.
  EXPECT_NEAR(Y(o), -100.0f + 10.0f, 0.01f);
  // Switched off and on, it picks up where it was, at the speed it had.
  rb->SetEnabled(false);
  Frames(3);
  // Three frames at the old speed would have added 30, so an unchanged height shows the disabled
  // body is held.
  EXPECT_NEAR(Y(o), -90.0f, 0.01f);
  rb->SetEnabled(true);
  Frames(1);
  // One frame adds the usual 10 to -90, so the velocity outlived being switched off.
  EXPECT_NEAR(Y(o), -80.0f, 0.01f);
}

// ------------------------------------------------------------------ point tests

TEST_F(Physics, ContainsWorldPointFollowsRotationScaleOffsetAndPivot) {
  enum Kind { kBox, kDisc };
  struct Case {
    const char* name;
    Kind kind;
    fl::Vec2 size;  // box size, or circle rectangle (radius 0: from it)
    float radius;
    // Turns and scales with the object. Turned by 90, {30, 0} points up, so a box 100 long reaches
    // from -20 to 80: 79 is in, -25 is out. Scaled by 2, the right edge is at 2 * (30 + 50) = 160.
    fl::Vec2 offset;
    // In degrees. A 100 by 100 box turned by 45 has its corner 70.7 out along x, so 68 is inside,
    // while {49, 49} is 69.3 along a direction where the side is just 50 away.
    float rotation;
    // A circle stays round and takes the larger factor: radius 50 at {2, 1} becomes 100. A box
    // with a factor of 0 has no area and contains nothing, not even its own centre.
    fl::Vec2 scale;
    // At {0, 0} the object's position is the lower left corner, so the box covers 0 to 100 and 0
    // to 40 from there.
    fl::Vec2 pivot;
    fl::Vec2 point;  // relative to the object's position (100, 50)
    bool inside;
  };
  // clang-format off
  const Case cases[] = {
    // name, shape, size, radius, offset, rotation, scale, pivot, point, inside
    {"box edge in",         kBox,  {100, 40},  0,  {},      0,  {1, 1}, {.5, .5}, {49, 19}, true},
    {"box edge out",        kBox,  {100, 40},  0,  {},      0,  {1, 1}, {.5, .5}, {51, 0},  false},
    {"box 90 along",        kBox,  {100, 40},  0,  {},      90, {1, 1}, {.5, .5}, {0, 49},  true},
    {"box 90 across",       kBox,  {100, 40},  0,  {},      90, {1, 1}, {.5, .5}, {21, 0},  false},
    {"box 45 corner",       kBox,  {100, 100}, 0,  {},      45, {1, 1}, {.5, .5}, {68, 0},  true},
    {"box 45 old corner",   kBox,  {100, 100}, 0,  {},      45, {1, 1}, {.5, .5}, {49, 49}, false},
    {"box 2x wide",         kBox,  {100, 40},  0,  {},      0,  {2, 1}, {.5, .5}, {99, 0},  true},
    {"box 2x same height",  kBox,  {100, 40},  0,  {},      0,  {2, 1}, {.5, .5}, {0, 21},  false},
    {"offset turned",       kBox,  {100, 40},  0,  {30, 0}, 90, {1, 1}, {.5, .5}, {0, 79},  true},
    {"offset turned far",   kBox,  {100, 40},  0,  {30, 0}, 90, {1, 1}, {.5, .5}, {0, -25}, false},
    {"offset scaled",       kBox,  {100, 40},  0,  {30, 0}, 0,  {2, 2}, {.5, .5}, {155, 0}, true},
    {"pivot corner",        kBox,  {100, 40},  0,  {},      0,  {1, 1}, {0, 0},   {99, 39}, true},
    {"pivot corner behind", kBox,  {100, 40},  0,  {},      0,  {1, 1}, {0, 0},   {-1, 5},  false},
    {"size from rect",      kBox,  {0, 0},     0,  {},      0,  {1, 1}, {.5, .5}, {39, 29}, true},
    {"collapsed box",       kBox,  {100, 40},  0,  {},      0,  {0, 1}, {.5, .5}, {0, 0},   false},
    {"circle",              kDisc, {100, 100}, 50, {},      0,  {1, 1}, {.5, .5}, {35, 35}, true},
    {"circle off rim",      kDisc, {100, 100}, 50, {},      0,  {1, 1}, {.5, .5}, {36, 36}, false},
    {"radius from rect",    kDisc, {80, 60},   0,  {},      0,  {1, 1}, {.5, .5}, {0, 29},  true},
    {"larger scale",        kDisc, {100, 100}, 50, {},      0,  {2, 1}, {.5, .5}, {0, 99},  true},
    {"circle offset 90",    kDisc, {100, 100}, 20, {40, 0}, 90, {1, 1}, {.5, .5}, {0, 55},  true},
    {"circle old place",    kDisc, {100, 100}, 20, {40, 0}, 90, {1, 1}, {.5, .5}, {40, 0},  false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A zero box size must fall back to the rectangle, so that case gets one of 80 by 60, whose
    // half sides of 40 and 30 hold {39, 29}.
    fl::Object* o =
        Place(c.name, {100, 50}, c.kind == kBox && c.size == fl::Vec2{} ? fl::Vec2{80, 60} : c.size,
              nullptr);
    o->transform.rotation = c.rotation;
    o->transform.localScale = {c.scale.x, c.scale.y, 1};
    o->transform.pivot = c.pivot;
    fl::Collider2D* col = nullptr;
    if (c.kind == kBox) {
      auto* box = o->AddComponent<fl::BoxCollider2D>();
      box->size = c.size;
      col = box;
    } else {
      auto* circle = o->AddComponent<fl::CircleCollider2D>();
      circle->radius = c.radius;
      col = circle;
    }
    col->offset = c.offset;
    const fl::Vec2 p = fl::Vec2{100, 50} + c.point;
    // Asked before any frame has run, so the answer must come from the transform as it stands and
    // not from the last step.
    EXPECT_EQ(col->ContainsWorldPoint(p.x, p.y), c.inside);
    // The world's fixture, placed at the step, gives the same answer.
    Frames(1);
    auto hits = physics->OverlapPoint(p);
    EXPECT_EQ(std::find(hits.begin(), hits.end(), col) != hits.end(), c.inside);
    engine->Destroy(o);
    Frames(1);
  }
}

TEST_F(Physics, ShearedBoxUnderTurnedStretchedParentMatchesItsRectangle) {
  // A turned child of a turned, unequally scaled parent is a parallelogram on the canvas.
  fl::Object* parent = Place("Parent", {-50, 80}, {10, 10}, nullptr);
  parent->transform.localScale = {2.0f, 0.7f, 1};
  parent->transform.rotation = 30;
  fl::Object* o = Place("Child", {20, -10}, {90, 50}, parent);
  o->transform.rotation = 45;
  o->transform.pivot = {0.3f, 0.6f};
  auto* box = o->AddComponent<fl::BoxCollider2D>();
  Frames(1);
  // Counted so that the test can't pass by skipping points or by never landing in the box.
  int inside = 0, checked = 0;
  for (float x = -400; x <= 400; x += 7.3f)
    for (float y = -400; y <= 400; y += 7.3f) {
      // Undoes the turns and scales of both child and parent, so the skewed shape can be checked
      // as an upright rectangle.
      fl::Vec2 local = o->transform.WorldToLocal({x, y});
      fl::Vec2 lo = o->transform.RectMin(), hi = o->transform.RectMax();
      // Points within a hair of the edge may fall either way after rounding.
      const float margin = 0.05f;
      bool in = local.x > lo.x + margin && local.x < hi.x - margin && local.y > lo.y + margin &&
                local.y < hi.y - margin;
      bool out = local.x < lo.x - margin || local.x > hi.x + margin || local.y < lo.y - margin ||
                 local.y > hi.y + margin;
      if (!in && !out) continue;
      ++checked;
      inside += in;
      EXPECT_EQ(box->ContainsWorldPoint(x, y), in) << x << "," << y;
      // The child has the one collider in the world, so a hit list holds one entry or none.
      EXPECT_EQ(physics->OverlapPoint({x, y}).size(), in ? 1u : 0u) << x << "," << y;
    }
  // The box covers 90 * 50 * 2 * 0.7 = 6300 square units and a grid cell about 53.3, so some 118
  // points should fall inside.
  EXPECT_GT(inside, 50);
  EXPECT_GT(checked, inside);
}

TEST_F(Physics, PressOnAColliderReachesTheObjectThatTakesThePointer) {
  fl::Object* lighter = Place("Lighter", {200, -300}, {80, 200}, nullptr);
  lighter->transform.rotation = 90;  // lying down: wide, not tall
  lighter->AddComponent<fl::BoxCollider2D>();
  fl::Camera& cam = engine->MainCamera();
  // Lying down, it covers x 100 to 300 and y -340 to -260. Standing, it would end at x = 240 and
  // miss this point, but would hold {200, -350}, which must now miss.
  EXPECT_EQ(engine->HitTest(cam.WorldToScreen({290, -300})), lighter);
  EXPECT_EQ(engine->HitTest(cam.WorldToScreen({200, -350})), nullptr);
  lighter->GetComponent<fl::BoxCollider2D>()->SetEnabled(false);
  // The same point no longer hits, so it is the enabled collider that makes the object take the
  // press.
  EXPECT_EQ(engine->HitTest(cam.WorldToScreen({290, -300})), nullptr);
}

// ------------------------------------------------------------------ documents

TEST_F(Physics, CollidersAndBodiesComeFromDocuments) {
  WriteAsset(
      "resources/Things/Cracker.json",
      {{"name", "Cracker"},
       {"pos", {0, 0}},
       {"size", {100, 100}},
       {"components",
        {{{"type", "BoxCollider2D"}, {"isTrigger", true}, {"offset", {0, 30}}, {"size", {40, 20}}},
         {{"type", "Rigidbody2D"}, {"mass", 2.5}, {"gravityScale", 0}}}},
       {"children",
        {{{"name", "Ball"},
          {"pos", {300, 0}},
          {"components", {{{"type", "CircleCollider2D"}, {"radius", 15}, {"enabled", false}}}}}}}});
  fltest::LogCapture log;
  // Returns null on failure; the assertion below then shows the last logged line as the reason.
  fl::Object* o = engine->InstantiateResource("Things/Cracker");
  ASSERT_NE(o, nullptr) << (log.lines.empty() ? "" : log.lines.back().text);
  auto* box = o->GetComponent<fl::BoxCollider2D>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_EQ(box->offset, (fl::Vec2{0, 30}));
  EXPECT_EQ(box->size, (fl::Vec2{40, 20}));
  auto* rb = o->GetComponent<fl::Rigidbody2D>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->mass, 2.5f);
  EXPECT_EQ(rb->gravityScale, 0.0f);
  auto* ball = o->FindChild("Ball")->GetComponent<fl::CircleCollider2D>();
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->radius, 15.0f);
  // Read from the document as disabled, so the collider exists with its fields filled in but isn't
  // attached to the world.
  EXPECT_FALSE(ball->IsAttached());
  // The offset of 30 and height of 20 put the box between y = 20 and 40, which leaves the object's
  // own position outside.
  EXPECT_TRUE(box->ContainsWorldPoint(0, 39));
  EXPECT_FALSE(box->ContainsWorldPoint(0, 0));
  Frames(1);
  // The box and the rigid body on Cracker share one body, and Ball's disabled collider makes none.
  EXPECT_EQ(physics->BodyCount(), 1);
}

TEST_F(Physics, BadColliderFieldNamesTheField) {
  WriteAsset("resources/Things/Bad.json",
             {{"name", "Bad"}, {"components", {{{"type", "BoxCollider2D"}, {"size", "big"}}}}});
  fltest::LogCapture log;
  // A single field of the wrong type makes the whole object fail, rather than building it with a
  // default size.
  EXPECT_EQ(engine->InstantiateResource("Things/Bad"), nullptr);
  EXPECT_TRUE(log.Has(fl::LogLevel::Error, "size"));
}

}  // namespace
