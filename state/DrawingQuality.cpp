/*
 * Maps the stored level to the quality the engine draws at. Choose stores a level and then goes
 * through Apply, which hands the values from For to the engine; Next only works out the level
 * after a given one and stores nothing.
 */
#include "state/DrawingQuality.h"

#include "platform/core/Engine.h"
#include "platform/store/PrefStore.h"
#include "state/GameState.h"

namespace DrawingQuality {

Level Stored(fl::PrefStore& prefs) {
  int32_t stored = prefs.GetInt(keys::QualityPref, static_cast<int32_t>(Level::Auto));
  // Relies on Low and Auto being the lowest and highest values of Level: 3 passes as Auto, while
  // -1 or 4 gives High.
  if (stored < static_cast<int32_t>(Level::Low) || stored > static_cast<int32_t>(Level::Auto))
    return Level::High;
  return static_cast<Level>(stored);
}

void Choose(fl::Engine& engine, Level level) {
  engine.Prefs().SetInt(keys::QualityPref, static_cast<int32_t>(level));
  Apply(engine, level);
}

void Apply(fl::Engine& engine, Level level) {
  engine.SetQuality(For(level));
}

fl::Quality For(Level level) {
  switch (level) {
    case Level::Low:
      // A third of the sparks, no halos (they cost most pixels per particle), pictures at half.
      return {0.35f, 0.0f, 0.5f};
    case Level::Medium:
      return {0.6f, 0.5f, 0.75f};
    case Level::High:
    // Auto shares High's default-constructed Quality, so applying either sets the same values.
    case Level::Auto:
      break;
  }
  return {};
}

Level Next(Level level) {
  switch (level) {
    case Level::Auto:
      return Level::High;
    case Level::High:
      return Level::Medium;
    case Level::Medium:
      return Level::Low;
    case Level::Low:
      break;
  }
  return Level::Auto;
}

const char* Name(Level level) {
  switch (level) {
    case Level::Low:
      return "Low";
    case Level::Medium:
      return "Medium";
    case Level::Auto:
      return "Auto";
    case Level::High:
      break;
  }
  return "High";
}

}  // namespace DrawingQuality
