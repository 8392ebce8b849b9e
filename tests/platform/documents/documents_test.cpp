// Building object trees from documents: references, placement under a parent, copies,
// scene changes, and the errors a broken document must produce.

#include <cstdint>
#include <string>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "tests/support/TestWorld.h"

namespace {

// Builds object trees from JSON documents, prefab files and scenes, then checks fields,
// references, placement and logged errors on the result. Holder gives the documents one member of
// each field kind to fill, and the fixture registers it with the engine. Some tests hand a JSON
// value straight to Instantiate; others write asset files first and load them by name. A failed
// load shows twice, as a null or false result and as an error line in a LogCapture, which must
// exist before the failing call. Tests that write a file again under the same name make a new
// engine before loading it.
class Holder : public fl::Component {
  FL_COMPONENT(Holder)
 public:
  // Written in a document as a path of object names that starts at the document's root, not at the
  // object that owns the component; "." is the root itself.
  fl::Ref<fl::Object> target;
  // The path names an object, and the reference takes the Holder found on it. An object without
  // one is an error, not a null reference.
  fl::Ref<Holder> other;
  std::vector<fl::Ref<fl::Object>> list;
  // A document's integer has to fit 32 signed bits; a larger one is refused, not cut down.
  int32_t count = 0;
  float speed = 0.0f;
  bool flag = false;
  std::string text;
  fl::Color color;
  // Not registered below, so no document can set it; it shows how often Awake ran.
  int awakes = 0;
  void Awake() override { ++awakes; }
};

// The strings are the keys a document may use in a Holder entry. Any other key, such as "speeed",
// fails the whole document, and errors quote the name after the type, as in Holder.count.
FL_COMPONENT_TYPE(Holder) {
  type.Field("target", &Holder::target)
      .Field("other", &Holder::other)
      .Field("list", &Holder::list)
      .Field("count", &Holder::count)
      .Field("speed", &Holder::speed)
      .Field("flag", &Holder::flag)
      .Field("text", &Holder::text)
      .Field("color", &Holder::color);
}

using nlohmann::json;

class Documents : public fltest::TestWorld {
 protected:
  // GoogleTest constructs the fixture before it calls SetUp, so the list is filled by then. It
  // holds functions rather than one finished registry, so engines made later by MakeEngine know
  // Holder as well.
  Documents() {
    testTypes = {[](fl::ComponentRegistry& r) { r.Add<Holder>(); }};
  }
};

TEST_F(Documents, FieldsAndReferencesResolveInsideTheDocument) {
  // In nlohmann's brace lists, a list whose entries are all pairs starting with a string becomes
  // an object, and other lists become arrays. The extra braces around a single component or child
  // are what make it an array of one.
  json doc = {{"name", "Root"},
              {"components",
               {{{"type", "Holder"},
                 {"target", "Fuse/Spark"},
                 {"other", "Fuse"},
                 {"list", {"Fuse", ".", "Fuse/Spark"}},
                 {"count", 7},
                 {"speed", 0.25},
                 {"flag", true},
                 {"text", "₹ 100"},
                 {"color", "#FFF50080"}}}},
              {"children",
               {{{"name", "Fuse"},
                 {"components", {{{"type", "Holder"}}}},
                 {"children", {{{"name", "Spark"}, {"pos", {-40, 120}}}}}}}}};
  fl::Object* root = engine->Instantiate(Doc(doc));
  ASSERT_NE(root, nullptr);
  auto* h = root->GetComponent<Holder>();
  fl::Object* fuse = root->FindChild("Fuse");
  EXPECT_EQ(h->target.Get(), fuse->FindChild("Spark"));
  EXPECT_EQ(h->other.Get(), fuse->GetComponent<Holder>());
  ASSERT_EQ(h->list.size(), 3u);
  // The middle entry is ".", the document's root, which here is also the owner of the Holder.
  EXPECT_EQ(h->list[1].Get(), root);
  EXPECT_EQ(h->count, 7);
  EXPECT_FLOAT_EQ(h->speed, 0.25f);
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->text, "₹ 100");
  EXPECT_FLOAT_EQ(h->color.b, 0.0f);
  // The last two hex digits are the alpha: 0x80 is 128, so 128 / 255, about 0.502. The pair before
  // it is 00, hence a blue of 0.
  EXPECT_NEAR(h->color.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(fuse->FindChild("Spark")->transform.anchoredPosition, fl::Vec2(-40, 120));
  // Filling fields and resolving references must not wake the component a second time.
  EXPECT_EQ(h->awakes, 1);
}

TEST_F(Documents, BrokenDocumentsNameFileObjectAndFieldAndBuildNothing) {
  struct Case {
    const char* what;
    json doc;
    const char* expected;
  };
  // Each document has one fault, and the expected text may be just a part of the logged line.
  // UINT64_MAX matters because read as a signed 64-bit number it would turn into -1, which fits an
  // int32_t, so the range has to be checked before any such conversion.
  const Case cases[] = {
      {"unknown component",
       {{"name", "R"}, {"components", {{{"type", "Nope"}}}}},
       "bad.json: object 'R': components[0]: unknown component type 'Nope'"},
      {"unknown field",
       {{"name", "R"}, {"components", {{{"type", "Holder"}, {"speeed", 1}}}}},
       "bad.json: object 'R': Holder.speeed: unknown field"},
      {"wrong type",
       {{"name", "R"}, {"components", {{{"type", "Holder"}, {"count", "seven"}}}}},
       "bad.json: object 'R': Holder.count: expected an integer"},
      {"integer beyond 64 bits' signed range",
       {{"name", "R"}, {"components", {{{"type", "Holder"}, {"count", UINT64_MAX}}}}},
       "bad.json: object 'R': Holder.count: integer out of the 32-bit range"},
      {"dangling reference",
       {{"name", "R"},
        {"children",
         {{{"name", "Kid"}, {"components", {{{"type", "Holder"}, {"target", "Nobody"}}}}}}}},
       "bad.json: object 'Kid': Holder.target: no object at path 'Nobody'"},
      {"reference lacking component",
       {{"name", "R"},
        {"components", {{{"type", "Holder"}, {"other", "Kid"}}}},
        {"children", {{{"name", "Kid"}}}}},
       "Holder.other: the object at 'Kid' lacks the component"},
      {"unknown node key",
       {{"name", "R"}, {"colour", 1}},
       "bad.json: object 'R': unknown key 'colour'"},
      {"missing name", {{"children", json::array()}}, "name: required text is missing"},
      {"bad transform",
       {{"name", "R"}, {"pos", {1}}},
       "bad.json: object 'R': pos: expected [x, y]"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that a line logged by an earlier one cannot satisfy this
    // check.
    fltest::LogCapture logs;
    // All cases share one engine, so the number of roots is compared before and after: a
    // half-built tree left behind would raise it.
    size_t before = engine->Roots().size();
    EXPECT_EQ(engine->Instantiate(Doc(c.doc, "bad.json")), nullptr) << c.what;
    EXPECT_TRUE(logs.Has(fl::LogLevel::Error, c.expected))
        << c.what << ": got " << (logs.lines.empty() ? "" : logs.lines[0].text);
    EXPECT_EQ(engine->Roots().size(), before) << c.what;
  }
}

TEST_F(Documents, InstanceKeepsLocalLayoutOrWorldPlacementUnderAParent) {
  fl::Object* parent = engine->CreateObject("LighterParent");
  parent->transform.anchoredPosition = {100, -200};
  parent->transform.localScale = {2, 2, 1};
  json doc = {{"name", "Lighter"}, {"pos", {10, 20}}};
  // The document's position stays local to the parent: 100 + 2 * 10 = 120 across and -200 + 2 * 20
  // = -160 up.
  fl::Object* local = engine->Instantiate(Doc(doc), parent, /*keepWorld=*/false);
  EXPECT_EQ(local->transform.anchoredPosition, fl::Vec2(10, 20));
  EXPECT_EQ(local->transform.WorldPosition(), fl::Vec2(120, -160));
  // Now (10, 20) is the place in the world, and the local values are worked back from it. The
  // parent's scale of 2 is undone by a local scale of 0.5, so the instance keeps its authored
  // size.
  fl::Object* world = engine->Instantiate(Doc(doc), parent, /*keepWorld=*/true);
  EXPECT_EQ(world->transform.WorldPosition(), fl::Vec2(10, 20));
  EXPECT_EQ(world->transform.localScale, fl::Vec3(0.5f, 0.5f, 1));
}

TEST_F(Documents, ResourcesByPathAndUnsafePathsRefused) {
  // The name passed to InstantiateResource leaves out both the "resources/" folder and the ".json"
  // ending.
  WriteAsset("resources/Crackers/1.json", json{{"name", "Cracker1"}});
  fltest::LogCapture logs;
  fl::Object* c = engine->InstantiateResource("Crackers/1");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Name(), "Cracker1");
  EXPECT_EQ(engine->InstantiateResource("Crackers/99"), nullptr);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "resource 'Crackers/99': no such asset"));
  // The refused shapes are a parent step at the start or at the end, an absolute path, an empty
  // part between slashes, and a character such as ';'.
  for (const char* bad : {"../scenes/x", "/etc/passwd", "Lighters/..", "a//b", "Lighters/L;rm"})
    EXPECT_FALSE(fl::Resources::IsSafePath(bad)) << bad;
  EXPECT_TRUE(fl::Resources::IsSafePath("Lighters/Lighter1"));
  // Cut off in the middle of an object. The file exists, so the error must speak of its JSON and
  // not of a missing asset.
  WriteText("resources/Broken.json", "{ \"name\": ");
  EXPECT_EQ(engine->InstantiateResource("Broken"), nullptr);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "Broken.json: not valid JSON"));
}

TEST_F(Documents, CopyRebuildsAsAuthoredAndKeepsOutsideReferences) {
  // Both paths start at Gun although their Holder sits on MuzzleFire: "MuzzleFire/Glow" is that
  // object's own child, and "." is Gun.
  json doc = {
      {"name", "Gun"},
      {"children",
       {{{"name", "MuzzleFire"},
         {"pos", {5, 5}},
         {"components", {{{"type", "Holder"}, {"target", "MuzzleFire/Glow"}, {"other", "."}}}},
         {"children", {{{"name", "Glow"}}}}}}},
      {"components", {{{"type", "Holder"}}}}};
  fl::Object* gun = engine->Instantiate(Doc(doc));
  fl::Object* muzzle = gun->FindChild("MuzzleFire");
  muzzle->transform.anchoredPosition = {99, 99};  // run-time changes are not copied
  // Gun now has two children called MuzzleFire. Following "MuzzleFire/Glow" by name from Gun could
  // end in the first one, so the copy's reference has to be led to its own Glow.
  fl::Object* copy = engine->Clone(*muzzle, gun);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform.anchoredPosition, fl::Vec2(5, 5));
  auto* h = copy->GetComponent<Holder>();
  EXPECT_EQ(h->target.Get(), copy->FindChild("Glow"));     // inside the copy: the copy's
  EXPECT_EQ(h->other.Get(), gun->GetComponent<Holder>());  // outside: the original's
}

TEST_F(Documents, SceneChangeKeepsSurvivorsAndABrokenSceneKeepsTheCurrentOne) {
  WriteAsset("scenes/A.json", json{{"objects", {{{"name", "Keep"}}, {{"name", "Drop"}}}}});
  WriteAsset(
      "scenes/B.json",
      json{{"objects",
            {{{"name", "New"}, {"components", {{{"type", "Holder"}, {"target", "Old"}}}}}}}});
  WriteAsset("scenes/C.json",
             json{{"objects",
                   {{{"name", "Fresh"},
                     {"components", {{{"type", "Holder"}, {"target", "Fresh/Kid"}}}},
                     {"children", {{{"name", "Kid"}}}}}}}});
  ASSERT_TRUE(engine->LoadSceneNow("A"));
  // Marks Keep to outlive the scene that made it; Drop is left unmarked for comparison.
  engine->DontDestroyOnLoad(engine->FindObject("Keep"));
  {
    fltest::LogCapture logs;
    // LoadScene only asks for the change, which happens in the next frame, so Frames(1) has to
    // come before the checks. LoadSceneNow does it at once and returns whether it worked.
    engine->LoadScene("B");  // its reference points nowhere
    Frames(1);
    EXPECT_TRUE(logs.Has(fl::LogLevel::Error,
                         "B.json: object 'New': Holder.target: no object at path 'Old'"));
    EXPECT_EQ(engine->SceneName(), "A");
    // Drop would be gone if the old scene were cleared before the new one had proved sound.
    EXPECT_NE(engine->FindObject("Drop"), nullptr);
  }
  engine->LoadScene("C");
  Frames(1);
  EXPECT_EQ(engine->SceneName(), "C");
  EXPECT_NE(engine->FindObject("Keep"), nullptr);
  EXPECT_EQ(engine->FindObject("Drop"), nullptr);
  fl::Object* fresh = engine->FindObject("Fresh");
  EXPECT_EQ(fresh->GetComponent<Holder>()->target.Get(), fresh->FindChild("Kid"));
  fltest::LogCapture logs;
  EXPECT_FALSE(engine->LoadSceneNow("Missing"));
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "scene 'Missing': no such scene"));
}

// A scene of `depth` objects, each the only child of the one before.
std::string NestedScene(int depth) {
  // Made as text in two flat loops, with no nested values to build. A depth of 2 gives {"objects":
  // [{"name": "N", "children": [{"name": "N", "children": []}]}]}.
  std::string text = "{\"objects\": [";
  for (int i = 0; i < depth; ++i) text += "{\"name\": \"N\", \"children\": [";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

TEST_F(Documents, BrokenScenesNameTheFaultAndLeaveWhatWasBuiltAlone) {
  WriteAsset("scenes/Start.json", json{{"objects", {{{"name", "Here"}}}}});
  WriteAsset("resources/Lamp.json", json{{"name", "Lamp"},
                                         {"components", {{{"type", "Holder"}, {"target", "Bulb"}}}},
                                         {"children", {{{"name", "Bulb"}}}}});
  // Nest places itself as its own child, so without a limit on depth the building would never end.
  WriteAsset("resources/Nest.json", json{{"name", "Nest"}, {"children", {{{"prefab", "Nest"}}}}});
  const json good = {{"name", "Good"},
                     {"components", {{{"type", "Holder"}, {"target", "Good/Kid"}}}},
                     {"children", {{{"name", "Kid"}}}}};
  // Its references would land in components already freed.
  const json broken = {
      {"name", "Broken"},
      {"components", {{{"type", "Holder"}, {"target", "Good"}, {"list", {"Gone"}}, {"speeed", 1}}}},
      {"children", {{{"prefab", "Lamp"}}}}};
  // Where the reader stops: in the 50th object's list of children, the 100th level.
  std::string deepest = "objects[0]";
  // With the outermost braces as level 1 and the objects list as level 2, the n-th object is level
  // 2n + 1. The 50th is level 101, the first past the limit, and its path has 49 steps of
  // ".children[0]".
  for (int level = 2; level <= 50; ++level) deepest += ".children[0]";
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // The broken object stands once after and once before the good one, since a fault must stop the
  // scene whatever was built by then. The oversized numbers are raw text because a JSON value
  // cannot carry 1e999; 1e300 fits a double but not a float, whose largest value is about 3.4e38.
  const Case cases[] = {
      {"a broken object after a good one", json{{"objects", {good, broken}}}.dump(),
       "S.json: object 'Broken': Holder.speeed: unknown field"},
      {"a broken object before a good one", json{{"objects", {broken, good}}}.dump(),
       "S.json: object 'Broken': Holder.speeed: unknown field"},
      {"a prefab that holds itself", json{{"objects", {good, {{"prefab", "Nest"}}}}}.dump(),
       "objects placed more than 64 deep, each prefab a level"},
      {"a number too large for a double",
       R"({"objects": [{"name": "A", "components": [{"type": "Holder", "speed": -1e999}]}]})",
       "S.json: objects[0].components[0].speed: the number -1e999 is too large"},
      {"a number too large for a float", R"({"objects": [{"name": "A", "pos": [0, 1e300]}]})",
       "S.json: objects[0].pos[1]: the number 1e300 is too large"},
      {"children nested 20,000 deep", NestedScene(20000),
       "S.json: " + deepest + ": lists and objects nested more than 100 deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeEngine();  // documents are cached per engine
    // Gives the engine a current scene, which the failed load below must leave standing.
    ASSERT_TRUE(engine->LoadSceneNow("Start"));
    WriteText("scenes/S.json", c.text);
    fltest::LogCapture logs;
    EXPECT_FALSE(engine->LoadSceneNow("S"));
    EXPECT_TRUE(logs.Has(fl::LogLevel::Error, c.expected))
        << ::testing::PrintToString(logs.Errors());
    // Broken also lists "Gone", which exists nowhere. A line about it would mean that references
    // were followed after the build had failed.
    EXPECT_FALSE(logs.Has(fl::LogLevel::Error, "no object at path"))
        << "references of what failed are never resolved";
    EXPECT_EQ(engine->SceneName(), "Start");
    EXPECT_NE(engine->FindObject("Here"), nullptr);
  }
  // The good one on its own builds, its reference resolved.
  WriteText("scenes/S.json", json{{"objects", {good}}}.dump());
  // Without a new engine, an S.json cached from the cases above could be used in place of the one
  // just written.
  MakeEngine();
  ASSERT_TRUE(engine->LoadSceneNow("S"));
  fl::Object* built = engine->FindObject("Good");
  EXPECT_EQ(built->GetComponent<Holder>()->target.Get(), built->FindChild("Kid"));
}

// Names come from stored texts and the command line; one too long to be a file is not there.
TEST_F(Documents, NamesTooLongForAFileAreSimplyNotFound) {
  // In folders that are there: a missing folder is found missing before the name is read.
  WriteAsset("resources/Lighters/Lighter1.json", json{{"name", "Lighter1"}});
  WriteAsset("scenes/Start.json", json{{"objects", json::array()}});
  // Common file systems allow 255 bytes for one name, so 300 makes the system refuse the name
  // itself, which is a different failure from a file that is not there.
  const std::string tooLong(300, 'x');
  fltest::LogCapture logs;
  EXPECT_EQ(engine->InstantiateResource("Lighters/" + tooLong), nullptr);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "resource 'Lighters/" + tooLong + "': no such asset"));
  EXPECT_FALSE(engine->LoadSceneNow(tooLong));
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "scene '" + tooLong + "': no such scene"));
  // The yes-or-no look-ups must answer false as well; an exception from the file system would fail
  // the test here.
  EXPECT_FALSE(engine->GetResources().Exists(tooLong));
  EXPECT_FALSE(engine->GetResources().SceneExists(tooLong));
}

TEST_F(Documents, LookUpsSkipHiddenAndRemovedObjects) {
  // Hidden and Gone are made before Live, so a search that took the first match without checking
  // its state would return one of them.
  fl::Object* hidden = engine->CreateObject("Hidden");
  hidden->AddComponent<Holder>();
  hidden->SetActive(false);
  fl::Object* gone = engine->CreateObject("Gone");
  gone->AddComponent<Holder>();
  // No frame runs after this, so a destroyed object has to drop out of look-ups at once, not at
  // the next frame.
  engine->Destroy(gone);
  fl::Object* live = engine->CreateObject("Live");
  auto* h = live->AddComponent<Holder>();
  EXPECT_EQ(engine->FindObjectOfType<Holder>(), h);
  EXPECT_EQ(engine->FindObject("Hidden"), nullptr);
  EXPECT_EQ(engine->FindObject("Gone"), nullptr);
}

}  // namespace
