// The catalogue of crackers: the game's own document is whole and agrees with the cracker
// assets (each a variant of its kind's base), and a broken one is reported field by field
// while the rest of it is kept.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/documents/Resources.h"
#include "state/CrackerCatalogue.h"
#include "state/CrackerNumbers.h"
#include "tests/support/GameWorld.h"
#include "tests/support/TestWorld.h"

namespace {

using nlohmann::json;

// Each line starts with its own line break, so a list prints below the failed check and an empty
// one adds nothing to the message.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "\n  " + l;
  return out;
}

std::string Lines(const fl::DocErrors& errors) {
  std::string out;
  for (const auto& e : errors) out += "\n  " + e.Text();
  return out;
}

// Looks at the object's own components first and then goes down through the children, stopping at
// the first match. The behaviour may sit on the root or deeper in the asset, so a check of the
// root alone would not do.
bool Carries(const fl::Object& o, const std::string& type) {
  for (auto& c : o.Components())
    if (c->Type().Name() == type) return true;
  for (size_t i = 0; i < o.ChildCount(); ++i)
    if (Carries(*o.Child(i), type)) return true;
  return false;
}

// These tests read the game's real assets; CatalogueChecks below works on documents and files it
// writes itself.
class GameCatalogue : public fltest::GameWorld {};

TEST_F(GameCatalogue, ListsEveryNumberOnceWithoutAnError) {
  MakeEngine();
  // The capture has to exist before the first call of Catalogue, because that call reads the
  // document and logs its errors.
  fltest::LogCapture logs;
  const CrackerCatalogue& catalogue = Catalogue(*engine);
  EXPECT_TRUE(logs.Errors().empty()) << Lines(logs.Errors());
  // With exactly kCount entries and every number from 1 to kCount found among them, there is no
  // room for a duplicate or a stray number.
  ASSERT_EQ(catalogue.Entries().size(), static_cast<size_t>(cracker_numbers::kCount));
  for (int32_t n = 1; n <= cracker_numbers::kCount; ++n) {
    const CatalogueEntry* e = catalogue.Find(n);
    ASSERT_NE(e, nullptr) << n;
    EXPECT_EQ(e->number, n);
  }
  std::set<std::string> names;
  for (const CatalogueEntry& e : catalogue.Entries())
    EXPECT_TRUE(names.insert(e.name).second) << "two crackers called " << e.name;
  // The sizes of the panels must add up to the whole list: an entry on no panel would make the sum
  // too small, and one on two panels too large.
  size_t onPanels = 0;
  for (const std::string& panel : CrackerCatalogue::Panels()) {
    EXPECT_FALSE(catalogue.OnPanel(panel).empty()) << panel;
    onPanels += catalogue.OnPanel(panel).size();
  }
  EXPECT_EQ(onPanels, catalogue.Entries().size());
  // The addresses are compared, not the contents: a second call must return the same object.
  EXPECT_EQ(&Catalogue(*engine), &catalogue);  // read once per run
}

// Every cracker asset is a number of the catalogue, and is played by the class it names.
TEST_F(GameCatalogue, AgreesWithTheCrackerAssets) {
  MakeEngine();
  const CrackerCatalogue& catalogue = Catalogue(*engine);
  std::set<int32_t> assets;
  for (const auto& file : std::filesystem::directory_iterator(
           std::filesystem::path(FL_SOURCE_ASSET_DIR) / "resources/Crackers")) {
    // The folder also holds the Kinds directory, which is passed over here and has its own test
    // below.
    if (!file.is_regular_file() || file.path().extension() != ".json") continue;
    int32_t n = std::atoi(file.path().stem().c_str());
    // atoi stops at the first character that is not a digit and gives 0 when there is none.
    // Turning the number back into text catches what it lets through: "04" and "4b" both read as
    // 4, but neither equals "4".
    EXPECT_TRUE(cracker_numbers::IsCracker(n) && std::to_string(n) == file.path().stem().string())
        << file.path() << " is not the asset of a cracker number";
    assets.insert(n);
    // A cracker says only how it differs from its kind.
    json doc = json::parse(std::ifstream(file.path()), nullptr, false);
    // rfind with position 0 can match only at the very start, so this tests for a prefix. An asset
    // without a base yields the empty text and fails.
    EXPECT_EQ(doc.value("base", "").rfind("Crackers/Kinds/", 0), 0u)
        << file.path() << " is not a variant of a kind's base";
  }
  // Without this check, an empty folder and a catalogue with nothing playable would agree with
  // each other and pass.
  ASSERT_FALSE(assets.empty());
  fl::Object* stage = engine->CreateObject("Stage");
  for (const CatalogueEntry& e : catalogue.Entries()) {
    SCOPED_TRACE(e.number);
    // Checked in both directions: an entry with an asset must be playable, and one without must
    // not be.
    EXPECT_EQ(e.playable, assets.count(e.number) == 1);
    if (!e.playable) continue;
    fl::Object* built = engine->InstantiateResource("Crackers/" + std::to_string(e.number), stage);
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(Carries(*built, e.className)) << "no " << e.className << " on the asset";
  }
}

TEST_F(GameCatalogue, EveryKindsBaseBuildsOnItsOwn) {
  MakeEngine();
  fl::Object* stage = engine->CreateObject("Stage");
  int bases = 0;
  for (const auto& file : std::filesystem::directory_iterator(
           std::filesystem::path(FL_SOURCE_ASSET_DIR) / "resources/Crackers/Kinds")) {
    // A new capture for each file keeps the errors of one base out of the failure message of the
    // next.
    fltest::LogCapture logs;
    std::string path = "Crackers/Kinds/" + file.path().stem().string();
    EXPECT_NE(engine->InstantiateResource(path, stage), nullptr) << path << Lines(logs.Errors());
    ++bases;
  }
  // If the folder were empty the loop would check nothing, so at least one base is required.
  EXPECT_GT(bases, 0);
}

// The selection screen shows a button only for a number that has its asset, so a missing
// one would quietly drop a cracker from the game.
TEST_F(GameCatalogue, EveryNumberHasItsAsset) {
  MakeEngine();
  for (const CatalogueEntry& e : Catalogue(*engine).Entries())
    EXPECT_TRUE(e.playable) << "no asset resources/Crackers/" << e.number << ".json";
}

// Every kind of cracker the play area knows is in the catalogue, and every kind's base is
// what some cracker is made from.
TEST_F(GameCatalogue, EveryKindAppears) {
  MakeEngine();
  std::set<std::string> classes;
  for (const CatalogueEntry& e : Catalogue(*engine).Entries()) classes.insert(e.className);
  for (const std::string& c : CrackerCatalogue::Classes())
    EXPECT_TRUE(classes.count(c)) << "no cracker of the kind " << c;
  std::set<std::string> bases;
  for (const auto& file : std::filesystem::directory_iterator(
           std::filesystem::path(FL_SOURCE_ASSET_DIR) / "resources/Crackers")) {
    if (!file.is_regular_file()) continue;
    json doc = json::parse(std::ifstream(file.path()), nullptr, false);
    bases.insert(doc.value("base", ""));
  }
  for (const auto& file : std::filesystem::directory_iterator(
           std::filesystem::path(FL_SOURCE_ASSET_DIR) / "resources/Crackers/Kinds"))
    EXPECT_TRUE(bases.count("Crackers/Kinds/" + file.path().stem().string()))
        << "no cracker is made from " << file.path().filename();
}

// The files a document names, and those their own documents name, that are not there: a
// sprite, an emitter preset, a prefab, an animator and its clips, a sound.
class References {
 public:
  explicit References(fl::Resources& resources) : resources_(resources) {}

  void Prefab(const std::string& path, const std::string& from) {
    if (!seen_.insert("prefab " + path).second) return;
    auto doc = resources_.LoadPrefab(path);
    if (!doc) {
      missing_.push_back(from + ": prefab " + path);
      return;
    }
    Walk(doc->Root(), path);
  }
  const std::vector<std::string>& Missing() const { return missing_; }

 private:
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::path(resources_.Root()) / relative);
  }
  void Need(const std::string& what, const std::string& relative, const std::string& from) {
    if (!Exists(relative)) missing_.push_back(from + ": " + what + " " + relative);
  }
  void Animator(const std::string& name, const std::string& from) {
    const std::string file = "resources/Animators/" + name + ".json";
    if (!seen_.insert(file).second) return;
    Need("animator", file, from);
    json doc =
        json::parse(std::ifstream(std::filesystem::path(resources_.Root()) / file), nullptr, false);
    if (!doc.is_object()) return;
    for (const auto& state : doc.value("states", json::array()))
      if (state.contains("clip") && !doc["clips"].contains(state["clip"].get<std::string>()))
        missing_.push_back(file + ": clip " + state["clip"].get<std::string>());
  }
  void Walk(const json& node, const std::string& from) {
    if (node.is_array())
      for (const auto& v : node) Walk(v, from);
    if (!node.is_object()) return;
    for (const auto& [key, v] : node.items()) {
      if (v.is_string()) {
        const std::string value = v.get<std::string>();
        if (key == "sprite") Need("sprite", "sprites/" + value + ".svg", from);
        if (key == "emitter" || key == "preset")
          Need("preset", "particles/" + value + ".json", from);
        if (key == "prefab") Prefab(value, from);
        if (key == "controller") Animator(value, from);
        if (value.rfind("sounds/", 0) == 0) Need("sound", value + ".json", from);
      }
      Walk(v, from);
    }
  }

  fl::Resources& resources_;
  std::set<std::string> seen_;
  std::vector<std::string> missing_;
};

// Every cracker there is builds without a word from the loader, and everything it names is
// there; so is every cracker's button picture, made or not.
TEST_F(GameCatalogue, EveryAssetLoadsAndEverythingItNamesExists) {
  MakeEngine();
  fl::Object* stage = engine->CreateObject("Stage");
  References refs(engine->GetResources());
  int played = 0;
  for (const CatalogueEntry& e : Catalogue(*engine).Entries()) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(FL_SOURCE_ASSET_DIR) / "sprites" /
                                        (e.button + ".svg")))
        << "cracker " << e.number << ": button picture " << e.button;
    if (!e.playable) continue;
    ++played;
    const std::string path = "Crackers/" + std::to_string(e.number);
    fltest::LogCapture logs;
    EXPECT_NE(engine->InstantiateResource(path, stage), nullptr) << path;
    EXPECT_TRUE(logs.Errors().empty()) << path << Lines(logs.Errors());
    refs.Prefab(path, path);
  }
  EXPECT_GT(played, 0);
  EXPECT_TRUE(refs.Missing().empty()) << Lines(refs.Missing());
}

// Two names a player would take for one: the same letters and digits in the same order,
// whatever the case, spaces and marks between them.
std::string NameShape(const std::string& name) {
  std::string shape;
  for (unsigned char c : name)
    if (std::isalnum(c)) shape += static_cast<char>(std::tolower(c));
  return shape;
}

TEST(CatalogueNames, NamesOfOneShapeAreOneName) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"Red Thunder", "Red Thunder", true},        {"Red Thunder", "red thunder", true},
      {"Red Thunder", "Red  Thunder", true},       {"Red Thunder", "Red-Thunder", true},
      {"Red Thunder", "RedThunder", true},         {"Red Thunder", "Red Thunder!", true},
      {"Red Thunder", "Red Thunder 2", false},     {"Sky Shell", "Star Shell", false},
      {"Golden Rain", "Golden Rain Shell", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameShape(c.a) == NameShape(c.b), c.same) << c.a << " / " << c.b;
}

TEST_F(GameCatalogue, NoTwoCrackersShareTheShapeOfAName) {
  MakeEngine();
  std::map<std::string, int32_t> shapes;
  for (const CatalogueEntry& e : Catalogue(*engine).Entries()) {
    auto [it, fresh] = shapes.emplace(NameShape(e.name), e.number);
    EXPECT_TRUE(fresh) << "crackers " << it->second << " and " << e.number << " are both called "
                       << e.name;
  }
}

// A catalogue that would pass, one entry per number.
json WholeCatalogue() {
  // Entries are pushed in order of number, so cracker n is at index n - 1; the tests that spoil
  // single entries rely on this. The panel follows IsPremium, because a premium cracker is
  // accepted only on VIPShotPop and an ordinary one only elsewhere.
  json list = json::array();
  for (int n = 1; n <= cracker_numbers::kCount; ++n)
    list.push_back({{"number", n},
                    {"name", "Cracker " + std::to_string(n)},
                    {"panel", cracker_numbers::IsPremium(n) ? "VIPShotPop" : "groundCrackerPop"},
                    {"class", "CrackerManage"},
                    {"button", "crackers/body"}});
  return {{"crackers", list}};
}

class CatalogueChecks : public fltest::TestWorld {
 protected:
  CrackerCatalogue Read(const json& doc, fl::DocErrors& errors) {
    return CrackerCatalogue::Read(*Doc(doc, "catalogue.json"), engine->GetResources(), errors);
  }
};

TEST_F(CatalogueChecks, EachProblemNamesItsCrackerAndFieldAndOnlyThatEntryIsLeftOut) {
  WriteAsset("resources/Crackers/4.json", {{"name", "Cracker4"}});
  WriteText("sprites/crackers/body.svg", "<svg/>");
  struct Case {
    const char* what;
    std::function<void(json& list)> spoil;
    const char* error;
    int leftOut;  // the number that is missing from the entries read, 0 for none
  };
  auto entry = [](json& list, int n) -> json& { return list[n - 1]; };
  const std::string tooLong = "crackers/" + std::string(300, 'b');  // more than a file name
  const std::string tooLongMissing = "crackers[3].button: no picture '" + tooLong + "'";
  const Case cases[] = {
      {"a number out of range", [&](json& l) { entry(l, 9)["number"] = 0; },
       "catalogue.json: crackers[8].number: expected a number from 1 to 78, found 0", 9},
      {"a number as text", [&](json& l) { entry(l, 9)["number"] = "9"; },
       "crackers[8].number: expected a number from 1 to 78, found \"9\"", 9},
      {"a number twice", [&](json& l) { entry(l, 10)["number"] = 11; },
       "catalogue.json: crackers[10].number: listed twice (cracker 11)", 10},
      {"a number left out", [&](json& l) { l.erase(l.begin() + 16); },
       "catalogue.json: crackers: cracker 17 is missing", 17},
      {"no name", [&](json& l) { entry(l, 5).erase("name"); },
       "catalogue.json: crackers[4].name: missing (cracker 5)", 5},
      {"an empty name", [&](json& l) { entry(l, 5)["name"] = ""; },
       "crackers[4].name: expected a text, found \"\" (cracker 5)", 5},
      {"an unknown panel", [&](json& l) { entry(l, 6)["panel"] = "skyPop"; },
       "crackers[5].panel: 'skyPop' is not a panel; the panels are groundCrackerPop, "
       "singleShotPop, multiShotPop, VIPShotPop (cracker 6)",
       6},
      {"a premium cracker on an ordinary panel",
       [&](json& l) { entry(l, 70)["panel"] = "singleShotPop"; },
       "crackers[69].panel: a premium cracker belongs on VIPShotPop (cracker 70)", 70},
      {"an ordinary cracker on the premium panel",
       [&](json& l) { entry(l, 61)["panel"] = "VIPShotPop"; },
       "crackers[60].panel: only premium crackers belong on VIPShotPop (cracker 61)", 61},
      {"an unknown class", [&](json& l) { entry(l, 7)["class"] = "Rocket"; },
       "crackers[6].class: 'Rocket' is not a cracker class", 7},
      {"a picture outside the assets", [&](json& l) { entry(l, 8)["button"] = "../body"; },
       "crackers[7].button: '../body' is not a picture name (cracker 8)", 8},
      {"no picture for a playable cracker", [&](json& l) { entry(l, 4)["button"] = "nope"; },
       "crackers[3].button: no picture 'nope' for a cracker that can be played (cracker 4)", 4},
      {"a picture name too long for a file", [&](json& l) { entry(l, 4)["button"] = tooLong; },
       tooLongMissing.c_str(), 4},
      {"a misspelt field", [&](json& l) { entry(l, 3)["colour"] = "red"; },
       "crackers[2].colour: unknown field (cracker 3)", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = WholeCatalogue();
    c.spoil(doc["crackers"]);
    fl::DocErrors errors;
    CrackerCatalogue catalogue = Read(doc, errors);
    // A number that cannot be read also leaves its number missing from the list.
    const std::string missing =
        "catalogue.json: crackers: cracker " + std::to_string(c.leftOut) + " is missing";
    size_t named = 0;
    for (const fl::DocError& error : errors) {
      const std::string e = error.Text();
      named += e.find(c.error) != std::string::npos;
      EXPECT_TRUE(e.find(c.error) != std::string::npos || e == missing) << e;
    }
    EXPECT_EQ(named, 1u) << Lines(errors);
    EXPECT_EQ(catalogue.Find(c.leftOut), nullptr);
    EXPECT_EQ(catalogue.Entries().size(), static_cast<size_t>(cracker_numbers::kCount - 1));
  }
}

TEST_F(CatalogueChecks, APlayableCrackerIsOneWhoseAssetExists) {
  WriteAsset("resources/Crackers/4.json", {{"name", "Cracker4"}});
  WriteText("sprites/crackers/body.svg", "<svg/>");
  json doc = WholeCatalogue();
  doc["crackers"][4]["button"] = "crackers/not_drawn_yet";  // cracker 5 cannot be played yet
  fl::DocErrors errors;
  CrackerCatalogue catalogue = Read(doc, errors);
  EXPECT_TRUE(errors.empty()) << Lines(errors);
  for (int n : {1, 4, 5, 62}) EXPECT_EQ(catalogue.Find(n)->playable, n == 4) << n;
}

TEST_F(CatalogueChecks, NextGoesOnToTheNextPlayableCrackerOfItsOwnRange) {
  WriteText("sprites/crackers/body.svg", "<svg/>");
  struct Case {
    std::vector<int> made;
    int from, next;
  };
  const std::vector<int> some{2, 3, 26, 61, 64, 78};
  const Case cases[] = {
      {some, 2, 3},       // the next number when it is made
      {some, 3, 26},      // past the numbers not made yet
      {some, 61, 2},      // the ordinary range wraps round to its first made cracker
      {some, 64, 78},     // the premium range keeps to itself,
      {some, 78, 64},     // and wraps round too
      {some, 0, 2},       // nothing chosen yet
      {{1, 64}, 64, 64},  // the only one of its range is played again
      {{1, 2}, 70, 71},   // none made: the play area's missing-asset path says so
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    std::filesystem::remove_all(std::filesystem::path(assets.Path()) / "resources");
    for (int n : c.made)
      WriteAsset("resources/Crackers/" + std::to_string(n) + ".json",
                 {{"name", "Cracker" + std::to_string(n)}});
    fl::DocErrors errors;
    CrackerCatalogue catalogue = Read(WholeCatalogue(), errors);
    ASSERT_TRUE(errors.empty()) << Lines(errors);
    EXPECT_EQ(catalogue.NextPlayable(c.from), c.next);
  }
}

TEST_F(CatalogueChecks, ADocumentThatIsNoCatalogueGivesOneErrorAndNoEntries) {
  for (const json& doc : {json::array(), json::object(), json{{"crackers", 78}}}) {
    fl::DocErrors errors;
    CrackerCatalogue catalogue = Read(doc, errors);
    ASSERT_EQ(errors.size(), 1u) << doc.dump() << Lines(errors);
    EXPECT_EQ(errors[0],
              (fl::DocError{"catalogue.json", "", "crackers", "expected a list of crackers"}));
    EXPECT_TRUE(catalogue.Entries().empty());
  }
  // Broken JSON: the run goes on with an empty catalogue, and the log says which file.
  WriteText("catalogue.json", "{ \"crackers\": [ ");
  fltest::LogCapture logs;
  EXPECT_TRUE(Catalogue(*engine).Entries().empty());
  ASSERT_EQ(logs.Errors().size(), 1u);
  EXPECT_NE(logs.Errors()[0].find("catalogue.json"), std::string::npos) << logs.Errors()[0];
}

}  // namespace
