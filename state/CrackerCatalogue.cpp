/*
 * Reads the list of crackers from the catalogue document, checks it and answers look-ups by number
 * or panel. Read collects every problem it finds instead of stopping at the first, and keeps only
 * the entries that passed. The kept entries are sorted by number, which Find relies on and
 * NextPlayable through it. Catalogue loads the list on first use and keeps it in the session.
 */
#include "state/CrackerCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/documents/Document.h"
#include "platform/documents/Resources.h"
#include "state/CrackerNumbers.h"
#include "state/GameSession.h"

namespace {

constexpr const char* kFile = "catalogue.json";
constexpr const char* kPremiumPanel = "VIPShotPop";

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Reads one entry; every problem goes to `errors` under the entry's place in the list.
class EntryReader {
 public:
  // The node and the error list are held by reference, so a reader must not outlive the document
  // or the list it reports to.
  EntryReader(const nlohmann::json& node, std::string file, std::string place, int32_t number,
              fl::DocErrors& errors)
      : node_(node),
        file_(std::move(file)),
        place_(std::move(place)),
        number_(number),
        errors_(errors) {}

  // The number is told with every message: it is what a designer looks for in the list.
  void Fail(const std::string& field, const std::string& message) {
    errors_.push_back(
        {file_, "", place_ + "." + field, message + " (cracker " + std::to_string(number_) + ")"});
    // Never set back to true: one failure drops the entry, yet the remaining fields are still read
    // so that a single pass reports them all.
    ok_ = false;
  }
  // Returns an empty text after reporting a failure. Read tests for that, so a missing field does
  // not bring a second message about its value.
  std::string Text(const char* field) {
    auto it = node_.find(field);
    if (it == node_.end()) {
      Fail(field, "missing");
      return "";
    }
    if (!it->is_string() || it->get<std::string>().empty()) {
      Fail(field, "expected a text, found " + it->dump());
      return "";
    }
    return it->get<std::string>();
  }
  void OnlyKnownKeys() {
    // A new field must be added here as well as read below, or every entry that uses it is
    // refused.
    static const std::set<std::string> known{"number", "name", "panel", "class", "button"};
    for (auto it = node_.begin(); it != node_.end(); ++it)
      if (!known.count(it.key())) Fail(it.key(), "unknown field");
  }
  bool Ok() const { return ok_; }

 private:
  const nlohmann::json& node_;
  std::string file_;
  std::string place_;
  int32_t number_;
  fl::DocErrors& errors_;
  bool ok_ = true;
};

}  // namespace

const std::vector<std::string>& CrackerCatalogue::Panels() {
  static const std::vector<std::string> panels{"groundCrackerPop", "singleShotPop", "multiShotPop",
                                               kPremiumPanel};
  return panels;
}

const std::vector<std::string>& CrackerCatalogue::Classes() {
  // Names are compared letter for letter, odd spellings included, so changing one here refuses the
  // entries that still use it.
  static const std::vector<std::string> classes{
      "CrackerManage",  "FlowerPot",     "VIPCracker", "MoneyThrower",         "RoosterCracker",
      "ChickenControl", "SkyshotManage", "StringBurn", "MultiCylinderCracker", "RoundFire",
      "MultiFlower",    "AllienExplode", "GunShot",    "SpartkManage",         "Cracker30"};
  return classes;
}

CrackerCatalogue CrackerCatalogue::Read(const fl::Document& doc, const fl::Resources& resources,
                                        fl::DocErrors& errors) {
  namespace numbers = cracker_numbers;
  CrackerCatalogue catalogue;
  const std::string& file = doc.file;
  auto list = doc.Root().is_object() ? doc.Root().find("crackers") : doc.Root().end();
  // The object test comes first, so the iterator is only looked at when it belongs to an object.
  if (!doc.Root().is_object() || list == doc.Root().end() || !list->is_array()) {
    errors.push_back({file, "", "crackers", "expected a list of crackers"});
    return catalogue;
  }
  // Holds each valid number met, even when its entry fails other checks, so that a faulty entry is
  // not also reported as missing.
  std::set<int32_t> seen;
  for (size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& node = (*list)[i];
    const std::string place = "crackers[" + std::to_string(i) + "]";
    if (!node.is_object()) {
      errors.push_back({file, "", place, "expected an object"});
      continue;
    }
    auto number = node.find("number");
    // Without a usable number the entry is left at once, since the reader puts the number in every
    // message. A JSON 7 passes here, while 7.0 is a floating-point value and is refused.
    if (number == node.end() || !number->is_number_integer() ||
        !numbers::IsCracker(number->get<int32_t>())) {
      errors.push_back({file, "", place + ".number",
                        number == node.end()
                            ? std::string("missing")
                            : "expected a number from 1 to " + std::to_string(numbers::kCount) +
                                  ", found " + number->dump()});
      continue;
    }
    CatalogueEntry e;
    e.number = number->get<int32_t>();
    EntryReader read(node, file, place, e.number, errors);
    // The later entry is the one that fails: of two entries numbered 12, the first stays if its
    // other fields are right and the second is dropped.
    if (!seen.insert(e.number).second) read.Fail("number", "listed twice");
    read.OnlyKnownKeys();
    e.name = read.Text("name");
    e.panel = read.Text("panel");
    e.className = read.Text("class");
    e.button = read.Text("button");
    // An entry is playable when a resource exists under its number, for example "Crackers/12"; the
    // document itself has no say in it.
    e.playable = resources.Exists("Crackers/" + std::to_string(e.number));

    // The second test fails when exactly one side holds. A premium cracker on "singleShotPop"
    // gives true != false and is reported; on "VIPShotPop" it gives true != true and passes.
    if (!e.panel.empty() && !Listed(Panels(), e.panel))
      read.Fail("panel", "'" + e.panel + "' is not a panel; the panels are " + Joined(Panels()));
    else if (!e.panel.empty() && numbers::IsPremium(e.number) != (e.panel == kPremiumPanel))
      read.Fail("panel", numbers::IsPremium(e.number)
                             ? "a premium cracker belongs on " + std::string(kPremiumPanel)
                             : "only premium crackers belong on " + std::string(kPremiumPanel));
    if (!e.className.empty() && !Listed(Classes(), e.className))
      read.Fail("class", "'" + e.className + "' is not a cracker class; the classes are " +
                             Joined(Classes()));
    if (!e.button.empty()) {
      std::error_code ec;  // a name too long to be a file is a picture that is not there
      // The name is checked before it becomes part of a path, so a refused name is not looked up
      // on disk. A missing picture is an error only for a playable cracker; the others may name
      // one that does not exist yet.
      if (!fl::Resources::IsSafePath(e.button))
        read.Fail("button", "'" + e.button + "' is not a picture name");
      else if (e.playable &&
               !std::filesystem::exists(resources.FilePath("sprites/" + e.button + ".svg"), ec))
        read.Fail("button", "no picture '" + e.button + "' for a cracker that can be played");
    }
    if (read.Ok()) catalogue.entries_.push_back(std::move(e));
  }
  // A gap is reported but costs no other entry its place.
  for (int32_t n = 1; n <= numbers::kCount; ++n)
    if (!seen.count(n))
      errors.push_back({file, "", "crackers", "cracker " + std::to_string(n) + " is missing"});
  // The document may list crackers in any order; Find's binary search needs them ascending, and
  // OnPanel returns them in this order too.
  std::sort(catalogue.entries_.begin(), catalogue.entries_.end(),
            [](const CatalogueEntry& a, const CatalogueEntry& b) { return a.number < b.number; });
  return catalogue;
}

CrackerCatalogue CrackerCatalogue::Load(fl::Resources& resources) {
  std::shared_ptr<const fl::Document> doc = resources.LoadFile(resources.FilePath(kFile));
  if (!doc) return {};  // the loader has said why
  fl::DocErrors errors;
  CrackerCatalogue catalogue = Read(*doc, resources, errors);
  // Problems are logged and the entries that passed are still returned, so a faulty document gives
  // a shorter catalogue, not a failure.
  fl::LogErrors(errors);
  return catalogue;
}

const CatalogueEntry* CrackerCatalogue::Find(int32_t number) const {
  // Finds the first entry whose number is not below the one asked for, which may be a later one.
  // With entries 3, 5 and 9, asking for 6 lands on 9, and the comparison turns that into null.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), number,
                             [](const CatalogueEntry& e, int32_t n) { return e.number < n; });
  return it != entries_.end() && it->number == number ? &*it : nullptr;
}

// The pointers lead into this catalogue's own entries, so they must not be kept longer than the
// catalogue. An unknown panel gives an empty list.
std::vector<const CatalogueEntry*> CrackerCatalogue::OnPanel(std::string_view panel) const {
  std::vector<const CatalogueEntry*> out;
  for (const CatalogueEntry& e : entries_)
    if (e.panel == panel) out.push_back(&e);
  return out;
}

int32_t CrackerCatalogue::NextPlayable(int32_t n) const {
  namespace numbers = cracker_numbers;
  int32_t next = numbers::NextCracker(n);
  // Starts with the cracker after n and makes at most kCount tries, so it ends even when nothing
  // is playable. The number after n is then returned as it is, and Find may have no entry for it.
  for (int32_t tried = 0; tried < numbers::kCount; ++tried, next = numbers::NextCracker(next))
    if (const CatalogueEntry* e = Find(next); e && e->playable) return next;
  return numbers::NextCracker(n);
}

const CrackerCatalogue& Catalogue(fl::Engine& engine) {
  // A reference to the session's own pointer, so the assignment below fills the session. An empty
  // catalogue from a failed load is kept as well and not read again while the session holds it.
  std::shared_ptr<const CrackerCatalogue>& read = Session(engine).catalogue;
  if (!read)
    read = std::make_shared<const CrackerCatalogue>(CrackerCatalogue::Load(engine.GetResources()));
  return *read;
}
