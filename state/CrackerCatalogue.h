#pragma once
// The catalogue of crackers, read from the asset "catalogue.json": for every number 1-78
// its name, the selection panel its button sits on, the component class that plays it
// and its button picture. It is the only list of crackers; whether a number can be
// played is not written in it but found out: it can when its asset "Crackers/<number>"
// exists.
//
//   { "crackers": [ { "number": 1, "name": "Red Thunder", "panel": "groundCrackerPop",
//                     "class": "CrackerManage", "button": "crackers/ground_body" }, ... ] }
//
// Reading checks everything: each number once and none missing, a known panel and class,
// premium numbers (and only they) on the premium panel, a button picture that exists for
// a playable cracker. Each problem is one error naming the file and the field (the entry's
// place in the list, and its number once that is known); an entry with a problem is left
// out and the rest is kept.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/documents/DocError.h"

namespace fl {
class Engine;
class Resources;
struct Document;
}  // namespace fl

struct CatalogueEntry {
  int32_t number = 0;
  std::string name;       // shown to the player
  std::string panel;      // groundCrackerPop, singleShotPop, multiShotPop or VIPShotPop
  std::string className;  // the component class on the asset that plays it
  std::string button;     // sprite of its button picture
  bool playable = false;  // its asset exists
};

class CrackerCatalogue {
 public:
  // The panels of the selection screen, in the order the screen lists them.
  static const std::vector<std::string>& Panels();
  // The component classes that can play a cracker.
  static const std::vector<std::string>& Classes();

  // Reads a catalogue document; `resources` tells which assets and pictures exist.
  static CrackerCatalogue Read(const fl::Document& doc, const fl::Resources& resources,
                               fl::DocErrors& errors);
  // Reads "catalogue.json" of `resources`, logging every error.
  static CrackerCatalogue Load(fl::Resources& resources);

  // Every entry that was read, by number.
  const std::vector<CatalogueEntry>& Entries() const { return entries_; }
  // The entry of a number, or null.
  const CatalogueEntry* Find(int32_t number) const;
  // The entries on one panel, by number.
  std::vector<const CatalogueEntry*> OnPanel(std::string_view panel) const;
  // Where the well-done panel's Next goes from `n`: the first number after it in its own
  // range (as cracker_numbers::NextCracker steps) that can be played, so that Next never
  // opens a cracker that is not made yet; `n` again when it is the only one of its range.
  // A range with nothing playable gives the plain next number.
  int32_t NextPlayable(int32_t n) const;

 private:
  std::vector<CatalogueEntry> entries_;
};

// The catalogue of the engine's assets, read once per run.
const CrackerCatalogue& Catalogue(fl::Engine& engine);
