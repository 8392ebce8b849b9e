#pragma once
// The player's drawing quality, stored under "QualityPref": high draws every effect as
// authored; medium and low, for slow phones, give fewer particles and halos and smaller
// pictures (text keeps its sharpness); auto, what a fresh install gets, starts high and lets
// the window step it down and up as the frames keep or miss the display's pace (AutoQuality).
// The settings panel changes it (QualityButton).

#include <cstdint>

#include "platform/core/Quality.h"

namespace fl {
class Engine;
class PrefStore;
}  // namespace fl

namespace DrawingQuality {

enum class Level : int32_t { Low = 0, Medium = 1, High = 2, Auto = 3 };

// The stored level; absent: Auto; unknown: High (a value from a damaged store draws everything,
// as it always did).
Level Stored(fl::PrefStore& prefs);
// Stores `level` and makes the engine draw at it from now on.
void Choose(fl::Engine& engine, Level level);
// Makes the engine draw at `level` without storing it (the frame benchmark's levels); Auto
// draws at High until something steps it (headless runs: always).
void Apply(fl::Engine& engine, Level level);

fl::Quality For(Level level);
// The next level a tap on the button gives: auto, high, medium, low, and round again.
Level Next(Level level);
const char* Name(Level level);  // "Auto", "High", "Medium", "Low"

}  // namespace DrawingQuality
