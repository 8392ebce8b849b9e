// A cracker that brings a sound of its own plays it in place of its kind's shared one, under
// the same operation; one that brings none plays the shared one. Each kind is a document made
// for the case, lit by the lighter inside the real play area.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "tests/support/CrackerWorld.h"

namespace {

using nlohmann::json;

constexpr const char* kOwn = "sounds/duck_2";  // nothing of these kinds sounds like it

// A fuse-and-burst cracker whose fuse carries `behaviour`; the fuse is the object to light.
json FuseDoc(json behaviour) {
  // A braced list whose items are all pairs starting with a string turns into a JSON object, so
  // json::array states outright that the single Spark child is a list of one. The behaviour sits
  // on the same object as the trigger collider, and its path "Fuse/Spark" has to match the names
  // given here.
  json fuse = {{"name", "Fuse"},
               {"size", {24, 150}},
               {"components",
                {{{"type", "Image"}, {"imageType", "Filled"}, {"fillMethod", "Vertical"}},
                 {{"type", "BoxCollider2D"}, {"isTrigger", true}},
                 behaviour}},
               {"children", json::array({{{"name", "Spark"}, {"pos", {0, 150}}}})}};
  // Boom and Smoke start inactive. The fountain's behaviour names them as its explosion and smoke,
  // so renaming either means changing that case too.
  return {{"name", "TestCracker"},
          {"children",
           {{{"name", "Body"}, {"components", json::array({{{"type", "Image"}}})}},
            fuse,
            {{"name", "Boom"}, {"active", false}},
            {{"name", "Smoke"}, {"active", false}}}}};
}

// A wheel whose trigger and fuse behaviour share the Wheel object. A second RoundFire, marked
// isCircle, sits on Circle, and the cracker's own clip is merged into the first one only.
json WheelDoc(json own) {
  json fire = {{"type", "RoundFire"}, {"scaleObj", "Circle"}, {"stringBurn", "Wheel/Fuse"}};
  // Merging an empty object changes nothing, so in the shared-clip run the document has no clip
  // field at all, rather than a blank one.
  fire.update(own);
  return {{"name", "TestWheel"},
          {"children",
           {{{"name", "Wheel"},
             {"components", {{{"type", "BoxCollider2D"}, {"isTrigger", true}}, fire}},
             {"children",
              {{{"name", "Mark"}, {"pos", {-140, 0}}},
               {{"name", "Ender"}, {"children", json::array({fltest::EffectNode("End")})}},
               fltest::EffectNode("Fuse")}}},
            {{"name", "Circle"},
             {"components",
              json::array({{{"type", "RoundFire"}, {"isCircle", true}, {"scaleObj", "Circle"}}})},
             {"children", json::array({fltest::EffectNode("Sparks")})}}}}};
}

// The clip is named on the Flower parent, while the object that gets lit is its child String1 with
// a behaviour of its own. The case therefore also covers a clip set on the parent sounding when
// the string burns.
json FlowerDoc(json own) {
  json flower = {{"type", "MultiFlower"}};
  flower.update(own);
  json string = {{"name", "String1"},
                 {"components",
                  {{{"type", "Image"}, {"imageType", "Filled"}},
                   {{"type", "BoxCollider2D"}, {"isTrigger", true}},
                   {{"type", "MultiStringRound"},
                    {"stringBurn", "Flower/String1/Burn"},
                    {"flowerParti", "Flower/String1/Sparks"},
                    {"smokeParti", "Flower/String1/Smoke"}}}},
                 {"children",
                  {fltest::EffectNode("Burn"), fltest::EffectNode("Sparks"),
                   fltest::EffectNode("Smoke")}}};
  return {{"name", "TestFlower"},
          {"children", json::array({{{"name", "Flower"},
                                     {"components", json::array({flower})},
                                     {"children", json::array({string})}}})}};
}

// A rocket whose root carries the trigger and the behaviour; its fuse lies on the root.
json SkyDoc(json own) {
  json sky = {{"type", "SkyshotManage"}, {"burnObj", "Fuse/Spark"}, {"smoke", "Smoke"},
              {"body", "Stage/Body"},    {"explosion", "Burst"},    {"parentObj", "Stage"},
              {"fillImg", "Fuse"}};
  sky.update(own);
  return {{"name", "TestSky"},
          {"components", {{{"type", "BoxCollider2D"}, {"isTrigger", true}}, sky}},
          {"children",
           {{{"name", "Stage"}, {"children", {{{"name", "Body"}}}}},
            {{"name", "Fuse"},
             {"components", {{{"type", "Image"}, {"imageType", "Filled"}}}},
             {"children", {{{"name", "Spark"}, {"pos", {0, 150}}}}}},
            fltest::EffectNode("Smoke"),
            {{"name", "Burst"}}}}};
}

// Both arguments are copies, so the base documents shared between cases stay as they were. Where a
// key is in both, the one from `own` wins.
json With(json behaviour, json own) {
  behaviour.update(own);
  return behaviour;
}

class OwnSounds : public fltest::CrackerWorld {
 protected:
  // The clips that the sound manager's sources are playing.
  std::vector<fl::AudioClip> Playing() {
    std::vector<fl::AudioClip> out;
    fl::Object& self = Sound()->Owner();
    // The manager's own source comes first, then one entry for each child object. A child without
    // an AudioSource adds a null, which the loop below skips.
    std::vector<fl::AudioSource*> sources{Sound()->aSource.Get()};
    for (size_t i = 0; i < self.ChildCount(); ++i)
      sources.push_back(self.Child(i)->GetComponent<fl::AudioSource>());
    for (fl::AudioSource* s : sources)
      if (s && s->IsPlaying()) out.push_back(s->clip);
    return out;
  }
};

TEST_F(OwnSounds, AKindPlaysTheCrackersOwnClipOrElseItsSharedOne) {
  struct Case {
    const char* kind;
    const char* op;       // the operation that sounds it
    const char* field;    // where the cracker names its own clip
    const char* toLight;  // the object the flame touches
    // Takes the fields to merge into the behaviour: the clip's name, or an empty object for the
    // shared run.
    std::function<json(json own)> doc;
    // Returns a list because some kinds share several clips, any of which may be picked; kinds
    // with a single clip wrap it in a list of one.
    std::function<std::vector<fl::AudioClip>(SoundManager&)> shared;
  };
  const json fuseCracker = {{"type", "CrackerManage"}, {"burnObj", "Fuse/Spark"}};
  const json fountain = {
      {"type", "FlowerPot"}, {"burnObj", "Fuse/Spark"}, {"explosion", "Boom"}, {"smoke", "Smoke"}};
  // The string bomb differs from the ground cracker only by isSutli, yet must sound through
  // another operation. Both wheels share one operation and one field but reach them through
  // different behaviours.
  const Case cases[] = {
      {"ground", "OnGroundExplode", "burstClip", "Fuse",
       [&](json own) { return FuseDoc(With(fuseCracker, own)); },
       [](SoundManager& s) { return s.groundExplosions; }},
      {"string bomb", "OnSutliBombExplode", "burstClip", "Fuse",
       [&](json own) { return FuseDoc(With(With(fuseCracker, {{"isSutli", true}}), own)); },
       [](SoundManager& s) { return std::vector{s.SutlibombClip}; }},
      {"fountain", "OnFlowrpot", "sprayClip", "Fuse",
       [&](json own) { return FuseDoc(With(fountain, own)); },
       [](SoundManager& s) { return std::vector{s.flowerpotClip}; }},
      {"wheel", "OnStringBurn", "fuseClip", "Wheel", WheelDoc,
       [](SoundManager& s) { return std::vector{s.stringBurnClip}; }},
      {"flower wheel", "OnStringBurn", "fuseClip", "String1", FlowerDoc,
       [](SoundManager& s) { return std::vector{s.stringBurnClip}; }},
      {"sky shot", "OnSkyshot", "skyClip", "Fuse", SkyDoc,
       [](SoundManager& s) { return s.skyshotClip; }},
  };
  for (const Case& c : cases) {
    for (bool own : {true, false}) {
      SCOPED_TRACE(std::string(c.kind) + (own ? ", its own clip" : ", the shared clip"));
      MakeEngine();
      // For the ground case the own run merges burstClip with the value "sounds/duck_2" into the
      // CrackerManage entry.
      PlayWith(c.doc(own ? json{{c.field, kOwn}} : json::object()));
      fl::Object* root = engine->FindObject("CrackerParent")->Child(0);
      fl::Object* target = root->FindChild(c.toLight);
      // String1 lies one level down, under Flower, the root's first child, so a miss at the root
      // is followed by a search there.
      if (!target) target = root->Child(0)->FindChild(c.toLight);
      ASSERT_NE(target, nullptr);
      LightAt(*target);
      FramesUntil([&] { return Count(c.op) == 1; });
      // The wait can also end by running out of frames, so the count is checked again before the
      // sources are read.
      ASSERT_EQ(Count(c.op), 1);
      std::vector<fl::AudioClip> playing = Playing();
      std::vector<fl::AudioClip> expected =
          own ? std::vector{fl::AudioClip::Load(*engine, kOwn)} : c.shared(*Sound());
      // One match is enough: other sources may be playing at the same time, and a kind with
      // several shared clips need not play them all.
      bool heard = std::any_of(playing.begin(), playing.end(), [&](const fl::AudioClip& p) {
        return std::find(expected.begin(), expected.end(), p) != expected.end();
      });
      EXPECT_TRUE(heard);
      bool ownHeard = std::find(playing.begin(), playing.end(),
                                fl::AudioClip::Load(*engine, kOwn)) != playing.end();
      // Checks both directions: the own clip must be heard when the cracker names it, and must be
      // absent when it does not.
      EXPECT_EQ(ownHeard, own);
    }
  }
}

}  // namespace
