#pragma once
// Plays a recorded turn again on an engine of its own, frame by frame as it was recorded,
// without a window: to see it again offline (a clip), or to check that it replays alike.

#include <cstdint>
#include <functional>
#include <memory>

namespace fl {
class Engine;
}
struct TurnRecording;

// Replays `recording` on `engine` (a fresh one, or one whose play area the turn has left),
// the slowness chosen in its session aside: every recorded frame runs once. `afterFrame`
// sees the number of every frame just run. False when the play area cannot be loaded or the
// turn does not come to the end of its count again.
bool ReplayTurn(fl::Engine& engine, std::shared_ptr<const TurnRecording> recording,
                const std::function<void(int64_t frame)>& afterFrame = {});

// "Save clip" from a replay: records `recording` at `slowness` on a worker into the player's
// videos folder, named after the cracker, with the panel that shows how it goes.
void SaveReplayClip(fl::Engine& engine, std::shared_ptr<const TurnRecording> recording,
                    int slowness);
