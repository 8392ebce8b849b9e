// Animators: clips that move, scale, turn and fade objects at their keys; step keys and
// loops; trigger transitions and clip-end hand-overs; the enabled flag; restarting by
// clearing and setting the controller; and the errors a broken or missing controller gives.

#include <string>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorSystem.h"
#include "platform/documents/Describe.h"
#include "platform/render/Graphic.h"
#include "tests/support/TestWorld.h"

namespace {

using nlohmann::json;

// Something with a colour to fade and fields for component tracks.
class Tint : public fl::Graphic {
  FL_COMPONENT(Tint)
 public:
  // A string has no values in between, so its track changes all at once at a key: at 0.25 s it is
  // still "rest", at 0.5 s "pulled".
  std::string label = "rest";
  float level = 0.0f;
};
// Tracks reach these fields by the registered names, as in "Tint.level". A name not listed here,
// such as "Tint.sprite", is an error in the controller.
FL_COMPONENT_TYPE(Tint) {
  type.Field("label", &Tint::label).Field("level", &Tint::level);
}

// Exactly representable in binary, so 64 frames add up to exactly one second. A new animator shows
// time 0 on its first frame, so frame n shows (n - 1) / 64 seconds; this is why the tests run 1 +
// 16 frames to reach 0.25 s.
constexpr float kDt = 1.0f / 64.0f;

// A plain key: numbers blend from its value towards the next key.
json Key(float t, json v) {
  return json::array({t, v});
}
// A step key holds its value until the next key is reached, then jumps to that key's value.
json StepKey(float t, json v) {
  return json::array({t, v, "step"});
}

// One clip of one second over the object and its child "Wing".
json PopController(bool loop = false) {
  // The only state is also the starting one, as no default is named. A scale given as one number
  // sets x, y and z, while a pair sets x and y and leaves z at 1. The scale keys end at 0.5 s,
  // half way through the clip, and their last value holds from there on.
  return {{"states",
           {{{"name", "Pop"},
             {"clip",
              {{"length", 1.0},
               {"loop", loop},
               {"tracks",
                {{{"property", "position"}, {"keys", {Key(0, {0, 0}), Key(1, {100, -50})}}},
                 {{"property", "scale"}, {"keys", {Key(0, 1), Key(0.5, {2, 3})}}},
                 {{"property", "alpha"}, {"keys", {Key(0, 1), Key(1, 0)}}},
                 {{"property", "Tint.level"}, {"keys", {Key(0, 0), Key(1, 10)}}},
                 {{"property", "Tint.label"}, {"keys", {Key(0, "rest"), Key(0.5, "pulled")}}},
                 {{"path", "Wing"},
                  {"property", "rotation"},
                  {"keys", {StepKey(0, 0), Key(0.5, 45), Key(1, 90)}}}}}}}}}}};
}

// A small state graph. Idle is the default; UpdateBack leads from Open to Close only; Fire has no
// "from" and so leads from any state, and its "next" returns to Idle when the clip ends. Open sits
// at x 10 and Close at x 20, so the position shows which of them wrote last. Idle and Fire share x
// 0 and differ in y, which rises to 50 during Fire.
json ShowController() {
  json still = {{"tracks", {{{"property", "position"}, {"keys", {Key(0, {0, 0})}}}}}};
  // The function is called on the spot with x = 0, so slide holds the finished clip and not the
  // function.
  json slide = [](float x) {
    return json{
        {"length", 0.5},
        {"tracks", {{{"property", "position"}, {"keys", {Key(0, {x, 0}), Key(0.5, {x, 50})}}}}}};
  }(0);
  return {{"defaultState", "Idle"},
          {"states",
           {{{"name", "Idle"}, {"clip", still}},
            {{"name", "Open"},
             {"clip",
              {{"length", 0.5},
               {"tracks", {{{"property", "position"}, {"keys", {Key(0, {10, 0})}}}}}}}},
            {{"name", "Close"},
             {"clip",
              {{"length", 0.5},
               {"tracks",
                {{{"property", "position"}, {"keys", {Key(0, {20, 0}), Key(0.5, {20, 100})}}}}}}}},
            {{"name", "Fire"}, {"clip", slide}, {"next", "Idle"}}}},
          {"transitions",
           {{{"trigger", "UpdateBack"}, {"from", "Open"}, {"to", "Close"}},
            {{"trigger", "Fire"}, {"to", "Fire"}}}}};
}

class Animators : public fltest::TestWorld {
 protected:
  Animators() {
    // Set in the constructor, which runs before SetUp, so the type is listed before a test body
    // starts. Engines that a test makes later need it as well, since their documents also contain
    // a Tint.
    testTypes = {[](fl::ComponentRegistry& r) { r.Add<Tint>(); }};
  }
  // "Body" with a Tint and an Animator, and a child "Wing".
  fl::Animator* Make(const json& controller, bool enabled = true) {
    // The controller may be an asset name or a whole controller written inline. The difference
    // matters when it is broken: an inline one is part of this document and stops it from
    // building.
    json doc = {{"name", "Body"},
                {"components",
                 {{{"type", "Tint"}},
                  {{"type", "Animator"}, {"enabled", enabled}, {"controller", controller}}}},
                {"children", {{{"name", "Wing"}}}}};
    fl::Object* o = engine->Instantiate(Doc(doc, "gun.json"));
    // Null when the document did not build, which the tests of broken controllers expect.
    return o ? o->GetComponent<fl::Animator>() : nullptr;
  }
  void Run(int frames) { Frames(frames, kDt); }
  static fl::Transform& T(fl::Animator* a) { return a->Owner().transform; }
  static fl::Transform& Wing(fl::Animator* a) { return a->Owner().FindChild("Wing")->transform; }
  static Tint& TintOf(fl::Animator* a) { return *a->Owner().GetComponent<Tint>(); }
};

TEST_F(Animators, ClipMovesScalesTurnsAndFadesAtItsKeys) {
  WriteAsset("resources/Animators/Pop.json", PopController());
  fl::Animator* a = Make("Pop");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->CurrentState(), "Pop");
  struct Check {
    int frames;  // since the animator started: the first frame shows time 0
    fl::Vec2 pos;
    fl::Vec3 scale;
    float wing;
    float alpha;
    float level;
    const char* label;
  };
  // Frame 17 shows 16/64 = 0.25 s. Position is a quarter of the way, but scale is half way to its
  // key at 0.5 s: x goes from 1 to 1.5 and y from 1 to 2. Frame 49 shows 0.75 s, where the wing is
  // half way from 45 to 90 degrees, at 67.5.
  const Check checks[] = {
      {1, {0, 0}, {1, 1, 1}, 0, 1.0f, 0.0f, "rest"},
      {17, {25, -12.5f}, {1.5f, 2, 1}, 0, 0.75f, 2.5f, "rest"},  // 0.25 s: the wing waits
      {33, {50, -25}, {2, 3, 1}, 45, 0.5f, 5.0f, "pulled"},      // 0.5 s
      {49, {75, -37.5f}, {2, 3, 1}, 67.5f, 0.25f, 7.5f, "pulled"},
      {65, {100, -50}, {2, 3, 1}, 90, 0.0f, 10.0f, "pulled"},   // the end
      {200, {100, -50}, {2, 3, 1}, 90, 0.0f, 10.0f, "pulled"},  // and it stays there
  };
  int ran = 0;
  for (const Check& c : checks) {
    // The table counts frames from the start, so only the difference is run: 1, then 16, then 16
    // and so on.
    Run(c.frames - ran);
    ran = c.frames;
    SCOPED_TRACE("frame " + std::to_string(c.frames));
    EXPECT_NEAR(T(a).anchoredPosition.x, c.pos.x, 1e-3f);
    EXPECT_NEAR(T(a).anchoredPosition.y, c.pos.y, 1e-3f);
    EXPECT_NEAR(T(a).localScale.x, c.scale.x, 1e-4f);
    EXPECT_NEAR(T(a).localScale.y, c.scale.y, 1e-4f);
    EXPECT_NEAR(T(a).localScale.z, c.scale.z, 1e-4f);
    EXPECT_NEAR(Wing(a).rotation, c.wing, 1e-3f);
    EXPECT_NEAR(TintOf(a).color.a, c.alpha, 1e-4f);
    EXPECT_NEAR(TintOf(a).level, c.level, 1e-3f);
    EXPECT_EQ(TintOf(a).label, c.label);
  }
}

TEST_F(Animators, LoopingClipWrapsAndGameTimeScaleFreezesIt) {
  fl::Animator* a = Make(PopController(/*loop=*/true));
  ASSERT_NE(a, nullptr);
  // 81 frames show 80/64 = 1.25 s. The clip is one second long, so it wraps to 0.25 s and x is
  // back at 25 instead of staying at 100.
  Run(1 + 64 + 16);  // 1.25 s
  EXPECT_NEAR(T(a).anchoredPosition.x, 25.0f, 1e-3f);
  engine->SetTimeScale(0.0f);
  Run(30);
  EXPECT_NEAR(a->StateTime(), 0.25f, 1e-5f);
  a->unscaledTime = true;  // a menu animating through an ad pause
  // With time scale still at 0, the 16 frames now count in real time and carry the clip from 0.25
  // s to 0.5 s.
  Run(16);
  EXPECT_NEAR(T(a).anchoredPosition.x, 50.0f, 1e-3f);
}

TEST_F(Animators, TriggersTakeTheirTransitionsAndClipEndsHandOver) {
  fl::Animator* a = Make(ShowController());
  ASSERT_NE(a, nullptr);
  Run(1);
  EXPECT_EQ(a->CurrentState(), "Idle");

  // "UpdateBack" leads only from Open: in Idle it waits.
  a->SetTrigger("UpdateBack");
  Run(3);
  EXPECT_EQ(a->CurrentState(), "Idle");
  // Play only accepts the state here; entering it is left to the next frame.
  ASSERT_TRUE(a->Play("Open"));
  Run(1);  // Open is entered, and the waiting trigger takes it on to Close at once
  EXPECT_EQ(a->CurrentState(), "Close");
  // The start of Close, not of Open at x 10: both changes happen within one frame, and the new
  // state begins at time 0.
  EXPECT_EQ(T(a).anchoredPosition, fl::Vec2(20, 0));
  // 16 frames are 0.25 s, half of the clip, so y is half way to 100.
  Run(16);
  EXPECT_NEAR(T(a).anchoredPosition.y, 50.0f, 1e-3f);

  // "Fire" leads from any state; its clip ends in Idle.
  a->SetTrigger("Fire");
  // The trigger is taken out of Close, a state that the Fire transition does not mention.
  Run(1);
  EXPECT_EQ(a->CurrentState(), "Fire");
  EXPECT_EQ(T(a).anchoredPosition, fl::Vec2(0, 0));
  // 31 frames after the first one Fire stands at 31/64 = 0.484 s, just short of its 0.5 s. The
  // next frame reaches the length exactly, and that already hands over to Idle.
  Run(31);
  EXPECT_EQ(a->CurrentState(), "Fire");
  Run(1);
  EXPECT_EQ(a->CurrentState(), "Idle");

  // A trigger no transition uses is a mistake worth one warning, and is dropped.
  fltest::LogCapture logs;
  a->SetTrigger("Fier");
  a->SetTrigger("Fier");
  EXPECT_EQ(logs.Count(fl::LogLevel::Warning), 1u);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "has no trigger 'Fier'"));
  // Unlike an unknown trigger, an unknown state is an error, and the caller is told through the
  // return value.
  EXPECT_FALSE(a->Play("Nowhere"));
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "has no state 'Nowhere'"));
}

TEST_F(Animators, DisabledAnimatorHoldsAndResumesWhereItStopped) {
  fl::Animator* a = Make(PopController(), /*enabled=*/false);
  ASSERT_NE(a, nullptr);
  Run(20);
  EXPECT_EQ(T(a).anchoredPosition, fl::Vec2(0, 0));  // never started
  EXPECT_FLOAT_EQ(a->StateTime(), 0.0f);
  a->SetEnabled(true);  // the rooster's show switches it on: the clip starts now
  Run(1 + 16);
  EXPECT_NEAR(T(a).anchoredPosition.x, 25.0f, 1e-3f);
  a->SetEnabled(false);
  T(a).anchoredPosition = {-7, -7};  // game code may move it meanwhile
  Run(40);
  EXPECT_EQ(T(a).anchoredPosition, fl::Vec2(-7, -7));
  a->SetEnabled(true);
  // No extra first frame this time: the state was already entered, so 16 frames lead straight from
  // 0.25 s to 0.5 s. Keys hold absolute positions, so x becomes 50 whatever was written while the
  // animator was off.
  Run(16);
  EXPECT_NEAR(a->StateTime(), 0.5f, 1e-5f);
  EXPECT_NEAR(T(a).anchoredPosition.x, 50.0f, 1e-3f);
  // A hidden object's animator stands still too.
  a->Owner().SetActive(false);
  Run(16);
  a->Owner().SetActive(true);
  // Checked before another frame runs, so hiding and showing must not reset or advance the time by
  // themselves.
  EXPECT_NEAR(a->StateTime(), 0.5f, 1e-5f);
}

TEST_F(Animators, ClearingThenSettingTheControllerRestartsFromTheDefaultState) {
  WriteAsset("resources/Animators/Body.json", ShowController());
  fl::Animator* a = Make("Body");
  ASSERT_NE(a, nullptr);
  // Set before the first frame, so that frame already leaves Idle and shows Fire at time 0.
  // Another 16 frames reach 0.25 s, where y is half of 50.
  a->SetTrigger("Fire");
  Run(1 + 16);
  EXPECT_EQ(a->CurrentState(), "Fire");
  EXPECT_NEAR(T(a).anchoredPosition.y, 25.0f, 1e-3f);

  a->SetController(nullptr);
  // An empty state name means that no controller is loaded. The object keeps the last values
  // written, as the checks below show.
  EXPECT_EQ(a->CurrentState(), "");
  Run(10);
  EXPECT_NEAR(T(a).anchoredPosition.y, 25.0f, 1e-3f);  // left as it was

  a->SetController("Body");
  EXPECT_EQ(a->ControllerName(), "Body");
  // The default state is in place as soon as the controller is set, before any frame has run.
  EXPECT_EQ(a->CurrentState(), "Idle");
  EXPECT_FLOAT_EQ(a->StateTime(), 0.0f);
  a->SetTrigger("Fire");
  Run(1);
  EXPECT_EQ(a->CurrentState(), "Fire");
  EXPECT_FLOAT_EQ(a->StateTime(), 0.0f);
  EXPECT_NEAR(T(a).anchoredPosition.y, 0.0f, 1e-3f);  // the firing animation from its start
}

TEST_F(Animators, MissingControllerIsLoggedOnceAndDoesNothing) {
  fltest::LogCapture logs;
  fl::Animator* a = Make("Nope");
  fl::Animator* b = Make("Nope");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The third request for the same missing name, after two animators; together they may log a
  // single error.
  a->SetController("Nope");
  Run(10);
  EXPECT_EQ(logs.Count(fl::LogLevel::Error), 1u);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "Body: Animator: controller 'Nope': no such asset"));
  EXPECT_EQ(a->CurrentState(), "");
  EXPECT_EQ(T(a).anchoredPosition, fl::Vec2(0, 0));
  a->SetTrigger("Fire");  // nothing to trigger, nothing to complain about twice
  Run(2);
  EXPECT_EQ(logs.Count(fl::LogLevel::Error), 1u);
}

// An error line that names both the place and the problem.
bool HasBoth(const fltest::LogCapture& logs, const std::string& where, const std::string& what) {
  // Both texts must occur in the same line, so two separate errors, each naming one of them, do
  // not count.
  for (const auto& l : logs.lines)
    if (l.level == fl::LogLevel::Error && l.text.find(where) != std::string::npos &&
        l.text.find(what) != std::string::npos)
      return true;
  return false;
}

TEST_F(Animators, BrokenControllersNameTheFileAndTheField) {
  struct Case {
    const char* what;
    json controller;
    const char* expected;
  };
  // A minimal valid clip, so that the case using it fails by its transition alone.
  json okClip = {{"tracks", {{{"property", "rotation"}, {"keys", {Key(0, 0)}}}}}};
  // Wraps a track in an otherwise valid controller, so the error can only come from the track. It
  // is always tracks[0] of states[0].
  auto oneTrack = [](json track) {
    return json{{"states", {{{"name", "A"}, {"clip", {{"tracks", {track}}}}}}}};
  };
  // Expected texts are matched as parts of a line, so some leave out the leading
  // "states[0].clip.". Indices count from 0: of two states named "A", the second is reported, as
  // states[1].
  const Case cases[] = {
      {"no states", json::object(), "states: expected a list of at least one state"},
      {"unknown top field",
       {{"states", {{{"name", "A"}}}}, {"default", "A"}},
       "default: unknown field"},
      {"unknown state field",
       {{"states", {{{"name", "A"}, {"loop", true}}}}},
       "states[0].loop: unknown field"},
      {"duplicate state",
       {{"states", {{{"name", "A"}}, {{"name", "A"}}}}},
       "states[1].name: another state has the name 'A'"},
      {"bad next",
       {{"states", {{{"name", "A"}, {"next", "B"}}}}},
       "states[0].next: no state named 'B'"},
      {"bad default",
       {{"states", {{{"name", "A"}}}}, {"defaultState", "Z"}},
       "defaultState: no state named 'Z'"},
      {"unknown clip name",
       {{"states", {{{"name", "A"}, {"clip", "Kick"}}}}},
       "states[0].clip: no clip named 'Kick'"},
      {"transition to nowhere",
       {{"states", {{{"name", "A"}, {"clip", okClip}}}},
        {"transitions", {{{"trigger", "T"}, {"to", "B"}}}}},
       "transitions[0].to: no state named 'B'"},
      {"transition without trigger",
       {{"states", {{{"name", "A"}}}}, {"transitions", {{{"to", "A"}}}}},
       "transitions[0].trigger: required trigger name is missing"},
      {"unknown property", oneTrack({{"property", "colour"}, {"keys", {Key(0, 1)}}}),
       "states[0].clip.tracks[0].property: expected position, scale, rotation, alpha, active or "
       "Component.field"},
      {"unknown component", oneTrack({{"property", "Nope.sprite"}, {"keys", {Key(0, 1)}}}),
       "tracks[0].property: unknown component type 'Nope'"},
      {"unknown component field", oneTrack({{"property", "Tint.sprite"}, {"keys", {Key(0, 1)}}}),
       "tracks[0].property: Tint has no field 'sprite'"},
      {"wrong field value", oneTrack({{"property", "Tint.level"}, {"keys", {Key(0, "high")}}}),
       "tracks[0].keys[0]: expected a number"},
      {"bad position", oneTrack({{"property", "position"}, {"keys", {Key(0, {0, 0}), Key(1, 5)}}}),
       "states[0].clip.tracks[0].keys[1]: expected [x, y]"},
      {"keys out of order",
       oneTrack({{"property", "rotation"}, {"keys", {Key(1, 0), Key(0.5, 1)}}}),
       "tracks[0].keys[1]: keys must be in ascending time"},
      {"bad key shape",
       oneTrack({{"property", "rotation"}, {"keys", {json::array({0, 1, "hold"})}}}),
       "tracks[0].keys[0]: expected [time, value] or [time, value, \"step\"]"},
      {"unknown track field",
       oneTrack({{"property", "rotation"}, {"target", "Wing"}, {"keys", {Key(0, 1)}}}),
       "tracks[0].target: unknown field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Inline: the document does not build, and says where.
      fltest::LogCapture logs;
      // The inline controller belongs to the document, so its error fails the whole object and
      // Make returns null.
      EXPECT_EQ(Make(c.controller), nullptr);
      EXPECT_TRUE(HasBoth(logs, "gun.json: object 'Body': Animator.controller", c.expected))
          << (logs.lines.empty() ? "nothing" : logs.lines[0].text);
    }
    {
      // As a file: one error naming the file, and an animator that does nothing.
      MakeEngine();
      // Each case rewrites the same path for a newly made engine, so the controller of one case
      // cannot answer for the next.
      WriteAsset("resources/Animators/Bad.json", c.controller);
      fltest::LogCapture logs;
      fl::Animator* a = Make("Bad");
      ASSERT_NE(a, nullptr);
      Run(2);
      EXPECT_EQ(logs.Count(fl::LogLevel::Error), 1u);
      // The two checks meet on the file name: one ties the object to the file, the other the file
      // to the field. As there is exactly one error, both must match the same line.
      EXPECT_TRUE(HasBoth(logs, "Body: Animator: ", std::string("Animators/Bad.json: ")))
          << (logs.lines.empty() ? "nothing" : logs.lines[0].text);
      EXPECT_TRUE(HasBoth(logs, "Animators/Bad.json: ", c.expected))
          << (logs.lines.empty() ? "nothing" : logs.lines[0].text);
      EXPECT_EQ(a->CurrentState(), "");
    }
  }
}

TEST_F(Animators, TracksOnMissingChildrenWarnOnceAndTheRestPlays) {
  // The broken track comes first, so the second one also shows that playing goes on after a track
  // without a target. At 32/64 = 0.5 s the body is half way to 90 degrees.
  json controller = {
      {"states",
       {{{"name", "A"},
         {"clip",
          {{"length", 1},
           {"tracks",
            {{{"path", "Tail"}, {"property", "rotation"}, {"keys", {Key(0, 0), Key(1, 9)}}},
             {{"property", "rotation"}, {"keys", {Key(0, 0), Key(1, 90)}}}}}}}}}}};
  fltest::LogCapture logs;
  fl::Animator* a = Make(controller);
  ASSERT_NE(a, nullptr);
  Run(1 + 32);
  EXPECT_NEAR(T(a).rotation, 45.0f, 1e-3f);
  // One warning after 33 frames: the missing child is not reported again on each frame.
  EXPECT_EQ(logs.Count(fl::LogLevel::Warning), 1u);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "track 0: no object at path 'Tail'"));
}

TEST_F(Animators, ActiveTrackShowsAndHidesAChild) {
  json controller = {{"states",
                      {{{"name", "Blink"},
                        {"clip",
                         {{"length", 1},
                          {"loop", true},
                          {"tracks",
                           {{{"path", "Wing"},
                             {"property", "active"},
                             {"keys", {Key(0, true), Key(0.5, false)}}}}}}}}}}};
  fl::Animator* a = Make(controller);
  ASSERT_NE(a, nullptr);
  // The child must stay reachable while hidden, or the track could not show it again when the loop
  // wraps.
  fl::Object* wing = a->Owner().FindChild("Wing");
  Run(1 + 16);
  EXPECT_TRUE(wing->ActiveSelf());
  // From 0.25 s to 0.75 s, past the key that hides the wing. Another 32 frames reach 1.25 s, which
  // wraps to 0.25 s and shows it again.
  Run(32);
  EXPECT_FALSE(wing->ActiveSelf());
  Run(32);
  EXPECT_TRUE(wing->ActiveSelf());
}

}  // namespace
