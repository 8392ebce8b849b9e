// Prefabs that start from a base document: what a variant changes, what it inherits, base
// chains, and the errors a variant that does not fit its base must produce.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/documents/Document.h"
#include "platform/documents/Resources.h"
#include "tests/support/TestWorld.h"

namespace {

// Checks how a prefab that names a base is merged with it, from a single override up to chains of
// bases, and which error a misfit gives. Part carries values to override and a reference to
// follow, while the fixture writes Kinds/Ground, the base that the variants build on. The good
// variants are instantiated and compared with both documents. The bad ones go first through the
// loader and, if it accepts them, the builder, where the structured errors are read, and then
// through a new engine, where the logged line is read.
class Part : public fl::Component {
  FL_COMPONENT(Part)
 public:
  // Resolved in the finished tree, so a path written in the base finds the object the variant ends
  // up with.
  fl::Ref<fl::Object> target;
  int32_t count = 0;
  float speed = 0.0f;
  std::string text;
};

FL_COMPONENT_TYPE(Part) {
  type.Field("target", &Part::target)
      .Field("count", &Part::count)
      .Field("speed", &Part::speed)
      .Field("text", &Part::text);
}

// Has no fields, so it can only be present or absent, which suits the checks on adding and
// removing components.
class Mark : public fl::Component {
  FL_COMPONENT(Mark)
};

FL_COMPONENT_TYPE(Mark) {}

using nlohmann::json;

// A kind of cracker: a body, a fuse with a spark, a glow; the root's part points at the spark.
const json kKind = {
    {"name", "Kind"},
    {"size", {300, 400}},
    {"components",
     {{{"type", "Part"}, {"target", "Fuse/Spark"}, {"count", 1}, {"speed", 0.5}, {"text", "kind"}},
      {{"type", "Mark"}}}},
    {"children",
     {{{"name", "Body"}, {"components", {{{"type", "Part"}, {"text", "body"}}}}},
      {{"name", "Fuse"}, {"pos", {0, 300}}, {"children", {{{"name", "Spark"}, {"pos", {0, 150}}}}}},
      {{"name", "Glow"}}}}};

// Keeps the order of the children, which the tests compare along with the names.
std::vector<std::string> ChildNames(const fl::Object& o) {
  std::vector<std::string> names;
  for (size_t i = 0; i < o.ChildCount(); ++i) names.push_back(o.Child(i)->Name());
  return names;
}

class PrefabVariants : public fltest::TestWorld {
 protected:
  // Filled in before SetUp runs and kept as a function, so each engine a test makes later knows
  // both types.
  PrefabVariants() {
    testTypes = {[](fl::ComponentRegistry& r) {
      r.Add<Part>();
      r.Add<Mark>();
    }};
  }
  void SetUp() override {
    TestWorld::SetUp();
    // Variants reach this file as "Kinds/Ground", without the folder in front or the ending.
    WriteAsset("resources/Kinds/Ground.json", kKind);
  }
};

TEST_F(PrefabVariants, VariantChangesWhatItNamesAndInheritsTheRest) {
  // Overrides find their target by type for components and by name for children, not by position:
  // Fuse is listed before Body here, though the base has them the other way round.
  WriteAsset(
      "resources/Crackers/7.json",
      json{{"base", "Kinds/Ground"},
           {"name", "Cracker7"},
           {"pos", {10, 20}},
           {"components", {{{"type", "Part"}, {"count", 7}}}},
           {"removeComponents", {"Mark"}},
           {"children",
            {{{"name", "Fuse"}, {"children", {{{"name", "Spark"}, {"pos", {5, 90}}}}}},
             {{"name", "Body"}, {"addComponents", {{{"type", "Mark"}}}}}}},
           {"removeChildren", {"Glow"}},
           {"addChildren", {{{"name", "Shadow"}, {"before", "Body"}}, {{"name", "Smoke"}}}}});
  fltest::LogCapture logs;
  fl::Object* c = engine->InstantiateResource("Crackers/7");
  // Shows the first logged line on failure, or nothing if none was logged.
  ASSERT_NE(c, nullptr) << (logs.lines.empty() ? "" : logs.lines[0].text);
  EXPECT_EQ(c->Name(), "Cracker7");
  EXPECT_EQ(c->transform.anchoredPosition, fl::Vec2(10, 20));
  EXPECT_EQ(c->transform.size, fl::Vec2(300, 400));  // inherited
  auto* part = c->GetComponent<Part>();
  // Only count is named by the variant's Part; speed and text below come from the base's Part.
  EXPECT_EQ(part->count, 7);
  EXPECT_FLOAT_EQ(part->speed, 0.5f);
  EXPECT_EQ(part->text, "kind");
  EXPECT_EQ(c->GetComponent<Mark>(), nullptr);
  // The base has Body, Fuse, Glow. Removing Glow leaves Body, Fuse; Shadow goes in before Body as
  // it asks; Smoke names no sibling and goes to the end.
  EXPECT_EQ(ChildNames(*c), (std::vector<std::string>{"Shadow", "Body", "Fuse", "Smoke"}));
  fl::Object* spark = c->FindPath("Fuse/Spark");
  EXPECT_EQ(spark->transform.anchoredPosition, fl::Vec2(5, 90));
  // The variant opens Fuse only to reach Spark, so Fuse keeps the base's position.
  EXPECT_EQ(c->FindChild("Fuse")->transform.anchoredPosition, fl::Vec2(0, 300));
  EXPECT_EQ(part->target.Get(), spark);  // the base's reference lands in the variant's tree
  fl::Object* body = c->FindChild("Body");
  EXPECT_EQ(body->GetComponent<Part>()->text, "body");
  EXPECT_NE(body->GetComponent<Mark>(), nullptr);

  // The base is untouched by its variants: it still builds as written.
  fl::Object* kind = engine->InstantiateResource("Kinds/Ground");
  ASSERT_NE(kind, nullptr);
  // The engine is the same one that built the variant, so a merge that wrote into the cached base
  // would show here as a count of 7.
  EXPECT_EQ(kind->GetComponent<Part>()->count, 1);
  EXPECT_EQ(ChildNames(*kind), (std::vector<std::string>{"Body", "Fuse", "Glow"}));
  EXPECT_TRUE(logs.Errors().empty());
}

TEST_F(PrefabVariants, ChainsOfBasesApplyInOrderAndNestedPrefabsUseThem) {
  // The middle of the chain: it overrides text, count and size from Ground and is itself the base
  // of Crackers/9. Speed is set in Ground alone and has to pass through both.
  WriteAsset("resources/Kinds/Tall.json",
             json{{"base", "Kinds/Ground"},
                  {"size", {300, 800}},
                  {"components", {{{"type", "Part"}, {"text", "tall"}, {"count", 2}}}}});
  WriteAsset("resources/Crackers/9.json", json{{"base", "Kinds/Tall"},
                                               {"name", "Cracker9"},
                                               {"components", {{{"type", "Part"}, {"count", 9}}}}});
  // A scene entry can place a prefab and override its position, which is applied after the whole
  // chain.
  WriteAsset("scenes/Play.json", json{{"objects", {{{"prefab", "Crackers/9"}, {"pos", {1, 2}}}}}});
  ASSERT_TRUE(engine->LoadSceneNow("Play"));
  fl::Object* c = engine->FindObject("Cracker9");
  ASSERT_NE(c, nullptr);
  auto* part = c->GetComponent<Part>();
  // Ground says 1, Tall says 2 and Cracker9 says 9: the document furthest from the first base
  // wins. The text stops at Tall, the last to set it.
  EXPECT_EQ(part->count, 9);
  EXPECT_EQ(part->text, "tall");
  EXPECT_FLOAT_EQ(part->speed, 0.5f);
  EXPECT_EQ(c->transform.size, fl::Vec2(300, 800));
  EXPECT_EQ(c->transform.anchoredPosition, fl::Vec2(1, 2));
  // A copy is built from the resolved document too.
  fl::Object* copy = engine->Clone(*c->FindChild("Fuse"), c);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->FindChild("Spark"), nullptr);
}

// The problem found in the variant file V, as a structured error: which file (by its end),
// object, field, and the start of the message.
struct Expected {
  std::string file;
  // Empty when the fault lies in the base itself or in reading the file. Otherwise it is the
  // object's merged name, so a variant that gives none is reported as "Kind".
  std::string object;
  std::string field;
  std::string message;
};

bool Matches(const fl::DocError& e, const Expected& x) {
  auto endsWith = [](const std::string& s, const std::string& end) {
    // The size check has to come first: with a shorter s the unsigned subtraction would wrap
    // round, and compare would throw for a start beyond the end.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  };
  // Object and field must be equal. Searching backwards from position 0 can match only at the
  // start, so an expected "the base has no child 'Nope'" also accepts a message that goes on to
  // list the children.
  return endsWith(e.file, x.file) && e.object == x.object && e.field == x.field &&
         e.message.rfind(x.message, 0) == 0;
}

TEST_F(PrefabVariants, VariantsThatDoNotFitTheirBaseNameFileObjectAndKey) {
  // A and B name each other, and Self names itself. The error is placed in the file whose base
  // closes the loop, so a variant of Loop/A is told about B.json.
  WriteAsset("resources/Loop/A.json", json{{"base", "Loop/B"}, {"name", "A"}});
  WriteAsset("resources/Loop/B.json", json{{"base", "Loop/A"}, {"name", "B"}});
  WriteAsset("resources/Loop/Self.json", json{{"base", "Loop/Self"}});
  const std::string tooLong = "Kinds/" + std::string(300, 'x');
  std::string deep = "[]";
  // Wraps the text in one more pair of brackets each time; as plain text it can be nested far
  // deeper than the reader accepts.
  for (int i = 0; i < 20000; ++i) deep = "[" + deep + "]";
  std::string deepest = "addChildren[0].children";  // where the reader stops, 100 levels in
  // The root, the addChildren list, the added object and its children list are levels 1 to 4. The
  // loop adds 97 steps, which leads to level 101, the first one refused.
  for (int level = 4; level <= 100; ++level) deepest += "[0]";
  struct Case {
    const char* what;
    json variant;
    Expected expected;
    std::string text = {};  // the file as written, when the case is not in JSON's reach
  };
  // Most of these faults lie in how a variant fits its base. A wrong value type or a field the
  // type lacks is only found when the components are built, yet it must still be reported in
  // V.json, where the override was written.
  const Case cases[] = {
      {"unknown base",
       {{"base", "Kinds/Sky"}, {"name", "V"}},
       {"V.json", "", "base", "base 'Kinds/Sky' cannot be loaded"}},
      {"base is not a path",
       {{"base", 3}},
       {"V.json", "", "base", "expected the path of a prefab"}},
      {"bases in a loop",
       {{"base", "Loop/A"}},
       {"B.json", "", "base",
        "the bases lead back to themselves: V -> Loop/A -> Loop/B -> Loop/A"}},
      {"its own base",
       {{"base", "Loop/Self"}},
       {"Self.json", "", "base", "the bases lead back to themselves: V -> Loop/Self -> Loop/Self"}},
      {"override of a missing child",
       {{"base", "Kinds/Ground"},
        {"name", "V"},
        {"children", {{{"name", "Fuse"}, {"children", {{{"name", "Sprk"}}}}}}}},
       {"V.json", "Fuse", "children", "the base has no child 'Sprk' (it has Spark)"}},
      {"removal of a missing child",
       {{"base", "Kinds/Ground"}, {"removeChildren", {"Smoke"}}},
       {"V.json", "Kind", "removeChildren",
        "the base has no child 'Smoke' (it has Body, Fuse, Glow)"}},
      {"addition before a missing sibling",
       {{"base", "Kinds/Ground"}, {"addChildren", {{{"name", "X"}, {"before", "Nope"}}}}},
       {"V.json", "Kind", "addChildren.before", "the base has no child 'Nope'"}},
      {"override of a missing component",
       {{"base", "Kinds/Ground"},
        {"children", {{{"name", "Glow"}, {"components", {{{"type", "Part"}, {"count", 2}}}}}}}},
       {"V.json", "Glow", "components", "the base has no component 'Part' (it has none)"}},
      {"removal of a missing component",
       {{"base", "Kinds/Ground"},
        {"children", {{{"name", "Body"}, {"removeComponents", {"Mark"}}}}}},
       {"V.json", "Body", "removeComponents", "the base has no component 'Mark' (it has Part)"}},
      {"unknown key",
       {{"base", "Kinds/Ground"}, {"children", {{{"name", "Body"}, {"colour", 1}}}}},
       {"V.json", "Body", "", "unknown key 'colour' in a variant"}},
      {"child override without a name",
       {{"base", "Kinds/Ground"}, {"children", {{{"pos", {1, 1}}}}}},
       {"V.json", "Kind", "children", "a child override needs the name of the base's child"}},
      {"bad overriding value",
       {{"base", "Kinds/Ground"},
        {"name", "V"},
        {"components", {{{"type", "Part"}, {"count", "x"}}}}},
       {"V.json", "V", "Part.count", "expected an integer"}},
      {"overriding field the type lacks",
       {{"base", "Kinds/Ground"},
        {"children", {{{"name", "Body"}, {"components", {{{"type", "Part"}, {"spede", 1}}}}}}}},
       {"V.json", "Body", "Part.spede", "unknown field"}},
      {"base too long a name for a file",
       {{"base", tooLong}},
       {"V.json", "", "base", "base '" + tooLong + "' cannot be loaded"}},
      {"number too large for a double",
       {},
       {"V.json", "", "pos[1]", "the number 1e999 is too large"},
       R"({"base": "Kinds/Ground", "pos": [0, 1e999]})"},
      {"lists nested 20,000 deep",
       {},
       {"V.json", "", deepest, "lists and objects nested more than 100 deep"},
       R"({"base": "Kinds/Ground", "addChildren": [{"name": "X", "children": )" + deep + "}]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case with text is written exactly as given; its JSON value is left empty and not used.
    if (c.text.empty())
      WriteAsset("resources/V.json", c.variant);
    else
      WriteText("resources/V.json", c.text);
    MakeEngine();  // documents are cached per engine
    fl::DocErrors errors;
    // What the loader says; what it hands on is checked by the builder, which has its say.
    if (auto doc = engine->GetResources().LoadPrefab("V", errors)) {
      // Reached when the loader returned a document. The builder then has to fail, and its errors
      // replace the loader's list for the check below.
      fl::DocumentBuilder builder(*engine, doc);
      EXPECT_EQ(builder.Build(doc->Root(), ""), nullptr);
      errors = builder.Errors();
    }
    // One matching error is enough; others may come with it.
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [&](const fl::DocError& e) { return Matches(e, c.expected); }))
        << "got " << fl::ErrorText(errors);
    // A player's build logs the same and shows nothing of the broken prefab.
    MakeEngine();
    // The engine has just been made anew, so V is loaded from its file again and there are no
    // roots yet.
    fltest::LogCapture logs;
    EXPECT_EQ(engine->InstantiateResource("V"), nullptr);
    EXPECT_TRUE(logs.Has(fl::LogLevel::Error, c.expected.message));
    // No count from before is needed, as a new engine starts empty: any root would be a piece of
    // the broken prefab.
    EXPECT_TRUE(engine->Roots().empty());
  }
}

}  // namespace
