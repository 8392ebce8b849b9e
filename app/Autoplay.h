#pragma once
// Plays one turn headless, as a player would: light the cracker the way its kind is
// played (the lighter's flame onto its fuse or onto each of its fuses in turn, a press
// held on the cap gun, a click on the alien's launch button), wait for the well-done
// panel and the end of the rupee count, and describe what happened as one JSON line of
// the same shape for every kind.

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace fl {
class Engine;
}

struct AutoplayResult {
  bool finished = false;  // the count ended within the frame budget
  bool saved = false;     // everything the turn wrote is on the disk (or the run keeps none)
  nlohmann::json report;
};

// Runs the play area on cracker `cracker` for at most `maxFrames` frames of `dt` seconds;
// `afterFrame`, if given, sees the number of every frame just run.
AutoplayResult Autoplay(fl::Engine& engine, int32_t cracker, int64_t maxFrames, float dt,
                        const std::function<void(int64_t frame)>& afterFrame = {});

// The same turn on the play area that is already running (its cracker is the selected
// one); the scene is left on the well-done panel with its buttons alive.
AutoplayResult AutoplayTurn(fl::Engine& engine, int64_t maxFrames, float dt,
                            const std::function<void(int64_t frame)>& afterFrame = {});
