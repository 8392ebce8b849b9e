#pragma once
// The player's drawing quality, stored under "QualityPref": high draws every effect as
// authored; medium and low, for slow phones, give fewer particles and halos and smaller
// pictures (text keeps its sharpness). The settings panel changes it (QualityButton).

#include <cstdint>

#include "platform/core/Quality.h"

namespace fl {
class Engine;
class PrefStore;
}  // namespace fl

namespace DrawingQuality {

enum class Level : int32_t { Low = 0, Medium = 1, High = 2 };

// The stored level; absent or unknown: High.
Level Stored(fl::PrefStore& prefs);
// Stores `level` and makes the engine draw at it from now on.
void Choose(fl::Engine& engine, Level level);
// Makes the engine draw at `level` without storing it (the frame benchmark's levels).
void Apply(fl::Engine& engine, Level level);

fl::Quality For(Level level);
// The next level a tap on the button gives: high, medium, low, and round again.
Level Next(Level level);
const char* Name(Level level);  // "High", "Medium", "Low"

}  // namespace DrawingQuality
