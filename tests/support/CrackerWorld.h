#pragma once
// The play area with a cracker made for the case in place of the spawned one, and a log
// of the sound manager's operations with the frame each was called in.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/GameWorld.h"

namespace fltest {

class CrackerWorld : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    SoundManager::onOperation = [this](std::string_view op) {
      sounds.push_back({std::string(op), engine ? engine->GetTime().frameCount : -1});
    };
  }

  struct Call {
    std::string op;
    int64_t frame;
  };
  int Count(const std::string& op) const {
    return static_cast<int>(
        std::count_if(sounds.begin(), sounds.end(), [&](const Call& c) { return c.op == op; }));
  }
  // The frames in which `op` was called, in order.
  std::vector<int64_t> FramesOf(const std::string& op) const {
    std::vector<int64_t> out;
    for (const Call& c : sounds)
      if (c.op == op) out.push_back(c.frame);
    return out;
  }
  int64_t Now() const { return engine->GetTime().frameCount; }
  // The play area on `cracker` with `doc` in place of its cracker, started.
  void PlayWith(const nlohmann::json& doc, int cracker = 1) {
    Play(cracker);
    ReplaceCracker(doc);
    Frames(2);
    sounds.clear();
  }

  // Brings the lighter's flame onto the middle of `object` (its trigger), as a player would.
  void LightAt(const fl::Object& object) { DragFlameTo(object.transform.WorldPosition()); }

  std::vector<Call> sounds;
};

}  // namespace fltest
