// flash_check: plays crackers' turns headless, draws every frame at 60 a second and counts
// the flashes a photosensitive player would see (tools/FlashCheck.h).
//
//   flash_check [--all] [--reduce-flashes] [--size WxH] [N...]
//
// prints one JSON line a turn (the most flashes in any one second, general and red, the
// first frame of that second, and whether the turn passes: at most three), then
// 'N passed, M failed'. The exit status is 0 when every turn passed, 1 otherwise, 2 for a
// command line it cannot read.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Autoplay.h"
#include "app/GameComponents.h"
#include "platform/core/Engine.h"
#include "platform/device/Screenshot.h"
#include "state/CrackerCatalogue.h"
#include "state/ReduceFlashes.h"
#include "tools/FlashCheck.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: flash_check [--all] [--reduce-flashes] [--size WxH] [N...]\n");
  return 2;
}

nlohmann::json CheckTurn(int cracker, const std::string& name, bool reduceFlashes, int width,
                         int height) {
  fl::Engine engine(GameOptions());
  nlohmann::json line = {{"cracker", cracker}, {"name", name}, {"reduceFlashes", reduceFlashes}};
  if (!engine.GetResources().Exists("Crackers/" + std::to_string(cracker))) {
    line["passed"] = false;
    line["error"] = "no such cracker";
    return line;
  }
  ReduceFlashes::Choose(engine.Prefs(), reduceFlashes);
  fl::Screenshot shot(width, height);
  if (!shot.Ok()) {
    line["passed"] = false;
    line["error"] = shot.Error();
    return line;
  }
  flash_check::FlashCounter counter(width, height);
  AutoplayResult turn = Autoplay(engine, cracker, 4000, 1.0f / 60.0f, [&](int64_t) {
    // Every frame is drawn and its pictures prepared, as a player's screen does.
    shot.Render(engine);
    shot.Prepare(engine);
    counter.Add(shot.Picture());
  });
  const flash_check::Verdict v = counter.Result();
  line["frames"] = turn.report.value("reportFrame", int64_t{-1});
  line["flashes"] = v.Flashes();
  line["frame"] = v.Frame();
  line["generalFlashes"] = v.general.flashes;
  line["redFlashes"] = v.red.flashes;
  line["passed"] = turn.finished && v.Passed();
  if (!turn.finished) line["error"] = "the turn did not finish";
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  bool all = false, reduceFlashes = false;
  int width = 270, height = 480;
  std::vector<int> crackers;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--all") {
      all = true;
    } else if (a == "--reduce-flashes") {
      reduceFlashes = true;
    } else if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 16 || height < 16)
        return Usage();
    } else {
      char* end = nullptr;
      long n = std::strtol(a.c_str(), &end, 10);
      if (a.empty() || *end != '\0' || n < 1) return Usage();
      crackers.push_back(static_cast<int>(n));
    }
  }
  fl::Engine names(GameOptions());
  const CrackerCatalogue& catalogue = Catalogue(names);
  if (all)
    for (const CatalogueEntry& entry : catalogue.Entries()) crackers.push_back(entry.number);
  if (crackers.empty()) return Usage();
  int passed = 0, failed = 0;
  for (int cracker : crackers) {
    const CatalogueEntry* entry = catalogue.Find(cracker);
    nlohmann::json line =
        CheckTurn(cracker, entry ? entry->name : std::string(), reduceFlashes, width, height);
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
    (line["passed"].get<bool>() ? passed : failed)++;
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
