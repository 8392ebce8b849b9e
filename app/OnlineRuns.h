#pragma once
// The headless runs that wait on the online services, which answer in real time (a fetch,
// an ad's load): frames are run at the fixed frame time with short real pauses between
// them while something is awaited, for at most a bounded while.

#include <nlohmann/json.hpp>

namespace fl {
class Engine;
}

// Whether the online services wait on something that answers in real time (the fetch of
// the configuration, an ad's load): a headless run then keeps its frames no faster than
// real time, so that a step's wait means what it says.
bool OnlineWorkPending(fl::Engine& engine);

// Runs the start-up (the loading scene must be loaded) until the configuration record is
// settled, and describes it: every field of the record under its own name, the fetch's
// status and failure reason, and the rating threshold the orchestration holds.
nlohmann::ordered_json SettleConfiguration(fl::Engine& engine, float dt);

// After a finished turn, on its well-done panel: waits for the configuration and the ad
// networks' first loads, presses Double as a finger does, watches the rewarded ad (every
// network's, as the request falls back) to its end, closes it, and waits for whatever the
// Double paid to be counted. Adds "doubled" and "adShown" to `report` and brings its
// "rupeesAfter" up to date.
void WatchDouble(fl::Engine& engine, float dt, nlohmann::json& report);
