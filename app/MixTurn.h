#pragma once
// One autoplayed turn on a cracker, heard as a player would hear it: the game runs headless on
// the mixdown backend at the default volumes of a fresh install (effects 0.8, music 0.2), and
// every sound it makes is mixed, through the master bus, into one stereo clip.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Wav.h"

struct TurnMix {
  bool finished = false;  // the turn completed within the frame budget
  fl::PcmClip mix;        // stereo, 44.1 kHz
};

TurnMix MixAutoplayedTurn(int32_t cracker, int64_t maxFrames = 4000, float dt = 1.0f / 60.0f);

// The crackers that have an asset ("Crackers/<N>" under the asset folder), in order.
std::vector<int32_t> CrackersWithAssets(const std::string& assetRoot);
