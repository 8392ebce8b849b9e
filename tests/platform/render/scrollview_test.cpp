// Scroll views: content follows the finger (also from a button inside), glides and slows
// down, respects its ends, and shares its drag events with components beside it.

#include <cmath>
#include <string>
#include <vector>

#include "platform/documents/Describe.h"
#include "platform/null/HeadlessDriver.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "platform/render/ScrollView.h"
#include "tests/support/TestWorld.h"

namespace {

using fl::PointerAction;
using fl::ScrollView;
using fl::Vec2;

std::vector<std::string>* g_heard = nullptr;

// Writes down each drag event with the content's x at that moment.
void Note(const char* who, const char* what, const fl::Component& c) {
  if (!g_heard) return;
  auto* sv = c.Owner().GetComponent<ScrollView>();
  float x = sv && sv->content ? sv->content->transform.anchoredPosition.x : 0.0f;
  g_heard->push_back(std::string(who) + " " + what + " " + std::to_string(std::lround(x)));
}

// A neighbour that says it takes drags (the engine calls it).
class DragTaker : public fl::Component {
  FL_COMPONENT(DragTaker)
 public:
  bool ReceivesDrag() const override { return true; }
  void OnBeginDrag(const fl::PointerEvent&) override { Note("taker", "begin", *this); }
  void OnDrag(const fl::PointerEvent& e) override {
    if (e.dragging) Note("taker", "drag", *this);
  }
  void OnEndDrag(const fl::PointerEvent&) override { Note("taker", "end", *this); }
};
FL_COMPONENT_TYPE(DragTaker) {}

// A neighbour that only overrides the hooks (the scroll view passes them on).
class DragEar : public fl::Component {
  FL_COMPONENT(DragEar)
 public:
  void OnBeginDrag(const fl::PointerEvent&) override { Note("ear", "begin", *this); }
  void OnDrag(const fl::PointerEvent& e) override {
    if (e.dragging) Note("ear", "drag", *this);
  }
  void OnEndDrag(const fl::PointerEvent&) override { Note("ear", "end", *this); }
};
FL_COMPONENT_TYPE(DragEar) {}

// A 600x400 window onto a strip three windows wide whose left edge starts at the
// window's left edge, so the content's x may range from -1200 to 0. A button sits in the
// strip at canvas (-150, 0).
class Scrolling : public fltest::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    g_heard = &heard;
  }
  void TearDown() override {
    TestWorld::TearDown();
    g_heard = nullptr;
  }

  void Build(bool early = false, bool taker = false) {
    view = engine->CreateObject("Shop");
    view->transform.size = {600, 400};
    if (early) view->AddComponent<DragEar>();
    sv = view->AddComponent<ScrollView>();
    if (taker) view->AddComponent<DragTaker>();
    sv->vertical = false;
    content = engine->CreateObject("Content", view);
    content->transform.anchor = {0, 0.5f};
    content->transform.pivot = {0, 0.5f};
    content->transform.size = {1800, 400};
    sv->content = content;
    fl::Object* b = engine->CreateObject("Card", content);
    b->transform.anchor = {0, 0.5f};
    b->transform.anchoredPosition = {150, 0};
    b->transform.size = {200, 100};
    b->AddComponent<fl::Image>();
    button = b->AddComponent<fl::Button>();
    button->AddListener([this] { ++clicks; });
  }

  float X() const { return content->transform.anchoredPosition.x; }

  // Down at `from`, then `steps` moves, one per frame, to `to`; no release.
  void Drag(Vec2 from, Vec2 to, int steps) {
    fl::Camera& cam = engine->MainCamera();
    engine->PostPointer(PointerAction::Down, cam.WorldToScreen(from));
    engine->Frame(1.0f / 60.0f);
    for (int i = 1; i <= steps; ++i) {
      Vec2 p = from + (to - from) * (static_cast<float>(i) / steps);
      engine->PostPointer(PointerAction::Move, cam.WorldToScreen(p));
      engine->Frame(1.0f / 60.0f);
    }
  }
  void Release(Vec2 at) {
    engine->PostPointer(PointerAction::Up, engine->MainCamera().WorldToScreen(at));
    engine->Frame(1.0f / 60.0f);
  }

  fl::Object* view = nullptr;
  fl::Object* content = nullptr;
  ScrollView* sv = nullptr;
  fl::Button* button = nullptr;
  int clicks = 0;
  std::vector<std::string> heard;
};

TEST_F(Scrolling, DragStartingOnAButtonMovesTheContentAndDoesNotClick) {
  Build();
  Drag({-150, 0}, {-300, 40}, 5);
  EXPECT_FLOAT_EQ(X(), -150.0f) << "content stays under the finger, threshold included";
  EXPECT_FLOAT_EQ(content->transform.anchoredPosition.y, 0.0f) << "vertical is off";
  EXPECT_TRUE(sv->IsDragging());
  Release({-300, 40});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->IsPressed());
  EXPECT_FALSE(sv->IsDragging());

  // A plain tap on the same button still clicks.
  Frames(120);
  Vec2 card = content->FindChild("Card")->transform.WorldPosition();
  Drag(card, card, 0);
  Release(card);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Scrolling, PressOnTheBareViewAlsoDrags) {
  Build();
  Drag({250, 150}, {150, 150}, 4);  // no picture there, only the scroll view's rectangle
  EXPECT_FLOAT_EQ(X(), -100.0f);
  EXPECT_EQ(engine->SelectedObject(), view);
}

TEST_F(Scrolling, NeighboursHearEveryDragEventOnceInComponentOrder) {
  Build(/*early=*/true, /*taker=*/true);
  Drag({-150, 0}, {-250, 0}, 2);
  Release({-250, 0});
  // The neighbour before the scroll view sees the content before it moves, the one after
  // sees it moved.
  EXPECT_EQ(heard, (std::vector<std::string>{"ear begin 0", "taker begin 0", "ear drag 0",
                                             "taker drag -50", "ear drag -50", "taker drag -100",
                                             "ear end -100", "taker end -100"}));
}

TEST_F(Scrolling, FingerTravelIsConvertedFromWindowPixels) {
  struct Case {
    bool horizontal;
    Vec2 screenMove;  // pixels, y down
    Vec2 expected;    // canvas units, y up
  };
  const Case cases[] = {
      {true, {-50, 0}, {-100, 0}},
      {true, {-50, -30}, {-100, 0}},
      {false, {0, -60}, {0, 120}},  // finger up the screen lifts the content
  };
  for (const Case& c : cases) {
    MakeEngine();
    Build();
    sv->horizontal = c.horizontal;
    sv->vertical = !c.horizontal;
    sv->movementType = fl::MovementType::Unrestricted;
    engine->MainCamera().SetScreenSize(540, 960);  // half a canvas unit per pixel
    Vec2 start = engine->MainCamera().WorldToScreen({200, 100});
    engine->PostPointer(PointerAction::Down, start);
    Frames(1);
    for (int i = 1; i <= 4; ++i) {
      engine->PostPointer(PointerAction::Move, start + c.screenMove * (i / 4.0f));
      Frames(1);
    }
    EXPECT_NEAR(content->transform.anchoredPosition.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(content->transform.anchoredPosition.y, c.expected.y, 1e-3f);
  }
}

TEST_F(Scrolling, GlideSlowsByTheDecelerationRateAndStops) {
  Build();
  sv->movementType = fl::MovementType::Unrestricted;
  sv->SetVelocity({-1200, 0});
  engine->SetTimeScale(0.0f);  // an ad pause does not freeze menus
  Frames(60);
  // One second of gliding leaves decelerationRate of the speed.
  EXPECT_NEAR(sv->Velocity().x, -1200 * 0.135f, 1.0f);
  // Distance = integral of v0 * rate^t over one second, near enough at 60 steps.
  float expected = -1200 * (1 - 0.135f) / -std::log(0.135f);
  EXPECT_NEAR(X(), expected, std::fabs(expected) * 0.02f);
  Frames(300);
  EXPECT_EQ(sv->Velocity(), Vec2(0, 0));
  float stopped = X();
  Frames(30);
  EXPECT_EQ(X(), stopped);

  sv->SetVelocity({500, 0});
  sv->StopMovement();
  Frames(5);
  EXPECT_EQ(X(), stopped);
}

TEST_F(Scrolling, FlingCarriesOnAfterReleaseAndSettlesWithinTheEnds) {
  Build();
  Drag({250, 0}, {-250, 0}, 5);  // 500 units in 5 frames
  float atRelease = X();
  Release({-250, 0});
  EXPECT_LT(sv->Velocity().x, -1000.0f);
  Frames(10);
  EXPECT_LT(X(), atRelease - 50.0f) << "the content keeps going after the finger lifts";
  Frames(600);
  EXPECT_EQ(sv->Velocity(), Vec2(0, 0));
  EXPECT_GE(X(), -1200.0f - 0.01f);
  EXPECT_LE(X(), 0.0f);
}

TEST_F(Scrolling, EndsAreElasticOrClamped) {
  struct Case {
    fl::MovementType type;
    float minDuring, maxDuring;  // content x while dragged 300 units past the left end
  };
  const Case cases[] = {
      {fl::MovementType::Elastic, 10.0f, 299.0f},
      {fl::MovementType::Clamped, 0.0f, 0.0f},
      {fl::MovementType::Unrestricted, 300.0f, 300.0f},
  };
  for (const Case& c : cases) {
    MakeEngine();
    Build();
    sv->movementType = c.type;
    sv->inertia = false;  // the spring-back works without gliding
    Drag({-200, 0}, {100, 0}, 6);
    EXPECT_GE(X(), c.minDuring - 1e-3f) << static_cast<int>(c.type);
    EXPECT_LE(X(), c.maxDuring + 1e-3f) << static_cast<int>(c.type);
    Release({100, 0});
    Frames(90);
    if (c.type == fl::MovementType::Unrestricted) {
      EXPECT_NEAR(X(), 300.0f, 1e-3f);
    } else {
      EXPECT_NEAR(X(), 0.0f, 0.01f) << "springs back to the end";
      EXPECT_EQ(sv->Velocity(), Vec2(0, 0));
    }
  }
}

TEST_F(Scrolling, ReadsFromDocuments) {
  fltest::LogCapture logs;
  nlohmann::json doc = {{"name", "Shop"},
                        {"size", {600, 400}},
                        {"components",
                         {{{"type", "ScrollView"},
                           {"content", "Content"},
                           {"vertical", false},
                           {"movementType", "Clamped"},
                           {"decelerationRate", 0.2}}}},
                        {"children", {{{"name", "Content"}, {"size", {1800, 400}}}}}};
  fl::Object* o = engine->Instantiate(Doc(doc));
  ASSERT_NE(o, nullptr);
  auto* s = o->GetComponent<ScrollView>();
  EXPECT_EQ(s->content.Get(), o->FindChild("Content"));
  EXPECT_EQ(s->movementType, fl::MovementType::Clamped);
  EXPECT_FALSE(s->vertical);
  EXPECT_FLOAT_EQ(s->decelerationRate, 0.2f);

  doc["components"][0]["movementType"] = "Bouncy";
  EXPECT_EQ(engine->Instantiate(Doc(doc, "shop.json")), nullptr);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "shop.json: object 'Shop': ScrollView.movementType"));
}

}  // namespace
