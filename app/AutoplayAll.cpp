#include "app/AutoplayAll.h"

#include <unistd.h>
#include <cmath>
#include <fstream>

#include "app/Autoplay.h"
#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/null/HeadlessDriver.h"
#include "platform/particles/ParticleSystems.h"
#include "state/SceneNames.h"

namespace {

// Resident now, not the peak: a turn that frees what it took shows here.
double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  double mb = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
  return std::round(mb * 10.0) / 10.0;
}

nlohmann::ordered_json Json(const AtRest& r) {
  return {{"objects", r.objects},
          {"voices", r.voices},
          {"particles", r.particles},
          {"residentMB", r.residentMB}};
}

}  // namespace

AtRest CountAtRest(fl::Engine& engine) {
  AtRest rest;
  // The sound manager's voices come and go with the length of their clips: a bang's tail
  // may still ring on the selection screen. They are counted apart.
  const fl::Object* voices = nullptr;
  if (auto* sound = engine.FindObjectOfType<SoundManager>()) voices = &sound->Owner();
  engine.ForEachObject([&](fl::Object& o) {
    ++(o.Parent() && voices && o.IsDescendantOf(*voices) ? rest.voices : rest.objects);
  });
  if (auto* particles = engine.GetSystem<fl::ParticleSystems>())
    rest.particles = static_cast<int64_t>(particles->LiveParticles());
  rest.residentMB = ResidentMB();
  return rest;
}

AllTurns AutoplayAll(fl::Engine& engine, int32_t first, int32_t last, int64_t maxFrames, float dt,
                     const std::function<void(const nlohmann::json& line)>& line,
                     const std::function<void(int64_t frame)>& afterFrame) {
  AllTurns all;
  AtRest firstRest, lastRest;
  bool rested = false;
  for (int32_t n = first; n <= last; ++n) {
    if (!engine.GetResources().Exists("Crackers/" + std::to_string(n))) {
      ++all.failed;
      line({{"cracker", n},
            {"passed", false},
            {"error", "no asset resources/Crackers/" + std::to_string(n) + ".json yet"}});
      continue;
    }
    AutoplayResult result = Autoplay(engine, n, maxFrames, dt, afterFrame);
    bool passed = result.finished && result.saved;
    // Back to the selection screen, where the play area and all it made are gone.
    engine.LoadSceneNow(scenes::kSelection);
    fl::HeadlessDriver(engine, dt).Run(2, [] { return false; });
    AtRest rest = CountAtRest(engine);
    if (!rested) firstRest = rest;
    rested = true;
    lastRest = rest;
    nlohmann::json report = result.report;
    report["passed"] = passed;
    report["atRest"] = Json(rest);
    line(report);
    ++(passed ? all.passed : all.failed);
  }
  all.summary = {{"passed", all.passed}, {"failed", all.failed}};
  if (rested) {
    all.summary["afterFirstTurn"] = Json(firstRest);
    all.summary["afterLastTurn"] = Json(lastRest);
  }
  return all;
}
