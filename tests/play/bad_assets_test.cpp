// Cracker assets that cannot play their show as authored: each says so in one error line
// naming the file, the object and the field, and the turn, played the way a player
// would, still ends with a report.

#include <string>

#include "app/Autoplay.h"
#include "tests/support/CrackerWorld.h"

namespace {

using nlohmann::json;

// Builds small cracker documents in JSON, each meant to draw one error, and runs a single
// parameterised test over them. Small helpers supply shared pieces, a fuse with its spark and a
// trigger collider, which the builders set under a root named "Bad" beside the behaviour being
// tried. Cases() pairs each document with the field to be blamed; the test plays it for a turn and
// then reads the captured log. The capture has to start before the document is played, or errors
// logged during set-up would be missed.
json Fuse() {
  return {{"name", "Fuse"},
          {"components", {{{"type", "Image"}, {"imageType", "Filled"}}}},
          {"children", {{{"name", "Spark"}, {"pos", {0, 150}}}}}};
}

json Trigger() {
  return {{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {200, 200}}};
}

json Battery(json tubes) {
  json battery = {{"type", "StringBurn"},
                  {"burnObj", "Fuse/Spark"},
                  {"parentObj", "Lift"},
                  {"fillImg", "Fuse"}};
  json children = {Fuse(), {{"name", "Lift"}}};
  // Null and an empty array are different faults here: null leaves out both the "Tubes" object and
  // the field naming it, while an empty array keeps both but gives the row no children.
  if (!tubes.is_null()) {
    battery["bodyParent"] = "Tubes";
    children.push_back({{"name", "Tubes"}, {"children", tubes}});
  }
  return {{"name", "Bad"}, {"components", {Trigger(), battery}}, {"children", children}};
}

// A chain that must reach `total` cylinders, with `made` of them in the trigger's path.
json Chain(int total, int made) {
  // json::array keeps this a list while it holds one element; bare braces around a single json
  // value can be read as a copy of that value, and push_back on an object would then fail.
  json children = json::array({Fuse()});
  // Cylinders stand 100 units apart from y = 100, so made = 2 puts them at 100 and 200, one short
  // when total is 3.
  for (int i = 0; i < made; ++i)
    children.push_back({{"name", "Cylinder" + std::to_string(i)},
                        {"tag", "SubCracker"},
                        {"pos", {0, 100 + 100 * i}},
                        {"size", {40, 40}},
                        {"components", json::array({{{"type", "BoxCollider2D"}}})}});
  return {{"name", "Bad"},
          {"components",
           {{{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {200, 20}}},
            {{"type", "MultiCylinderCracker"},
             {"burnObj", "Fuse/Spark"},
             {"fillImg", "Fuse"},
             {"totalCylinder", total},
             {"offSpeed", 10}}}},
          {"children", children}};
}

struct Case {
  // Becomes the test's name suffix, so it must be unique among the cases and hold only letters,
  // digits or underscores.
  const char* what;
  json doc;
  const char* field;  // "<Type>.<field>" named by the one error line
};

class BadAssets : public fltest::CrackerWorld, public ::testing::WithParamInterface<Case> {};

TEST_P(BadAssets, SayWhatIsWrongOnceAndStillEndTheTurn) {
  const Case& c = GetParam();
  fltest::LogCapture logs;
  PlayWith(c.doc);
  AutoplayResult turn = AutoplayTurn(*engine, 3000, 1.0f / 60.0f);
  // EXPECT rather than ASSERT, so an unfinished turn still goes on to show what was logged.
  EXPECT_TRUE(turn.report["completed"].get<bool>()) << turn.report.dump();
  std::vector<std::string> errors = logs.Errors();
  // Must be an ASSERT: the checks below index errors[0], which does not exist if nothing was
  // logged. A second error fails the case too, even if the first is the right one.
  ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
  // rfind with position 0 can match only at the start of the line, so this is a prefix test.
  EXPECT_EQ(errors[0].rfind("test-cracker.json: object '", 0), 0u) << errors[0];
  // The quote and colon before the field and the colon after it make the whole name match, not
  // just part of a longer one.
  EXPECT_NE(errors[0].find(std::string("': ") + c.field + ": "), std::string::npos) << errors[0];
}

// Mark and Ender are present, so the absent scaleObj is what the error has to name.
json Wheel() {
  return {{"name", "Bad"},
          {"components", {Trigger(), {{"type", "RoundFire"}}}},
          {"children", {{{"name", "Mark"}, {"pos", {-131, 0}}}, {{"name", "Ender"}}}}};
}

json SkyShot() {
  return {
      {"name", "Bad"},
      {"components",
       {Trigger(), {{"type", "SkyshotManage"}, {"burnObj", "Fuse/Spark"}, {"fillImg", "Fuse"}}}},
      {"children", json::array({Fuse()})}};
}

json Alien() {
  // The behaviour sits on a child, so the error must come from an object below the root.
  return {{"name", "Bad"},
          {"children",
           json::array(
               {{{"name", "Craft"}, {"components", json::array({{{"type", "AllienExplode"}}})}}})}};
}

json Gun() {
  return {{"name", "Bad"},
          {"children",
           json::array(
               {{{"name", "Gun"},
                 {"components",
                  {{{"type", "Image"}}, {{"type", "BoxCollider2D"}}, {{"type", "GunShot"}}}}}})}};
}

// A sparkler with the given colour flags and band effects.
json Sparkler(json flags) {
  json behaviour = {{"type", "SpartkManage"}, {"burnObj", "Stick/Spark"}};
  // Merges the case's keys over the base ones. With both colour flags set and no effects given,
  // the case still expects one line, so the flag clash must be reported without further errors for
  // the absent effects.
  behaviour.update(flags);
  return {
      {"name", "Bad"},
      {"children",
       json::array(
           {{{"name", "Stick"},
             {"components", {{{"type", "Image"}, {"imageType", "Filled"}}, Trigger(), behaviour}},
             {"children", json::array({{{"name", "Spark"},
                                        {"pos", {0, 20}},
                                        {"children", {{{"name", "A"}}, {{"name", "B"}}}}}})}}})}};
}

// For the shared effect, the blame is expected on bSpark, the second field to name
// "Stick/Spark/A", not on aSpark.
std::vector<Case> Cases() {
  return {
      {"BatteryWithoutSubShots", Battery(json::array()), "StringBurn.bodyParent"},
      {"BatteryWithoutItsRow", Battery(nullptr), "StringBurn.bodyParent"},
      {"BatterySubShotWithoutItsBurst", Battery(json::array({{{"name", "Tube1"}}})),
       "StringBurn.bodyParent"},
      {"WheelWithoutItsCircle", Wheel(), "RoundFire.scaleObj"},
      {"AlienWithoutItsLaunchButton", Alien(), "AllienExplode.aButton"},
      {"GunWithoutItsRoll", Gun(), "GunShot.roll"},
      {"SparklerWithBothColourFlags",
       Sparkler({{"multiColorSparks", true}, {"twoColorSparke", true}}),
       "SpartkManage.twoColorSparke"},
      {"SparklerWithoutItsThirdBand",
       Sparkler(
           {{"multiColorSparks", true}, {"aSpark", "Stick/Spark/A"}, {"bSpark", "Stick/Spark/B"}}),
       "SpartkManage.cSpark"},
      {"SparklerWithOneEffectForTwoBands",
       Sparkler(
           {{"twoColorSparke", true}, {"aSpark", "Stick/Spark/A"}, {"bSpark", "Stick/Spark/A"}}),
       "SpartkManage.bSpark"},
      {"ChainWithTooFewCylinders", Chain(3, 2), "MultiCylinderCracker.totalCylinder"},
      {"SkyShotWithNothingToRise", SkyShot(), "SkyshotManage.parentObj"},
  };
}

INSTANTIATE_TEST_SUITE_P(Crackers, BadAssets, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
