#pragma once
// Plays every cracker number in turn in one engine, as a player going back to the selection
// screen between turns would, and tells after each turn what is left alive: the objects of
// the world, the live particles and the resident memory. A turn that leaves any of them
// higher than the one before it leaks.

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace fl {
class Engine;
}

// What is alive on the selection screen after a turn.
struct AtRest {
  int64_t objects = 0;  // the sound manager's voices aside
  int64_t voices = 0;
  int64_t particles = 0;
  double residentMB = 0;
};

struct AllTurns {
  int passed = 0;
  int failed = 0;
  // The closing JSON line: the counts, and what was alive after the first and the last turn.
  nlohmann::ordered_json summary;
};

// Plays crackers `first` to `last`; `line` gets one report a cracker, the --autoplay report
// with "passed" and "atRest" added, or for a number without an asset "passed": false and
// the reason. `afterFrame` sees every frame of the turns, as Autoplay's.
AllTurns AutoplayAll(fl::Engine& engine, int32_t first, int32_t last, int64_t maxFrames, float dt,
                     const std::function<void(const nlohmann::json& line)>& line,
                     const std::function<void(int64_t frame)>& afterFrame = {});

// What is alive now.
AtRest CountAtRest(fl::Engine& engine);
