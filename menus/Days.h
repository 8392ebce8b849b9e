#pragma once
// The date and time of the game's first start, and the days since then, for the lighters
// that unlock with time. The first start is stored once, as text ("DateInitialized"); the
// run's reading of it is in the game session.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/dates/DateTime.h"

class Days : public fl::Component {
  FL_COMPONENT(Days)
 public:
  void Start() override;

  // Whole days since the first start, rounded to the nearest day (12 hours in gives "1").
  static std::string GetDaysPassed(fl::Engine& engine);
  // Reads the first start, or stores now as the first start when there is none (or it is
  // damaged, with a warning).
  static void LoadStartDate(fl::Engine& engine);
};
