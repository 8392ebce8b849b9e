#pragma once
// The play area with a cracker made for the case in place of the spawned one.

#include <cstdint>

#include "tests/support/GameWorld.h"

namespace fltest {

// An object carrying one small particle effect, for documents made in a test.
inline nlohmann::json EffectNode(const char* name, bool playOnAwake = true) {
  return {{"name", name},
          {"components",
           nlohmann::json::array({{{"type", "ParticleSystem"},
                                   {"emitter", {{"rate", 10}, {"playOnAwake", playOnAwake}}}}})}};
}

class CrackerWorld : public GameWorld {
 protected:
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
};

}  // namespace fltest
