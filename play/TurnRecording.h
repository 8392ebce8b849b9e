#pragma once
// A turn as the play area received it, enough to play it again the same way to the bit:
// everything the store held when the play area opened (the cracker's number aside: the
// chosen lighter and background, the settings, whether a hint was seen), how the sound
// manager's chances stood, how the scene's objects were numbered (particle effects are
// seeded from those numbers), and every frame's time and input up to the end of the rupee
// count. Kept in the game session (ReplayDirector), so a replay needs nothing else.

#include <cstdint>
#include <vector>

#include "audio/SoundManager.h"
#include "platform/core/FrameInput.h"
#include "platform/store/PrefStore.h"

struct TurnRecording {
  int32_t cracker = 0;
  fl::PrefStore::Values prefs;  // as the play area opened
  SoundManager::Chance chance;
  uint64_t firstSerial = 0;  // of the scene's first object
  // The online services and the sound manager were made by an earlier scene, as in a
  // player's game (not by this one, as when a run starts in the play area).
  bool madeBefore = false;
  std::vector<fl::FrameInput> frames;  // the scene's frames, its first one first
  bool whole = false;                  // the rupee count ended: the turn is all here
};
