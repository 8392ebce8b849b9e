/*
 * Keeps the first start in the session and turns it into a day count. Start and GetDaysPassed both
 * rely on LoadStartDate, so whichever runs first loads the date.
 */
#include "menus/Days.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "state/GameSession.h"
#include "state/GameState.h"

FL_COMPONENT_TYPE(Days) {}

void Days::LoadStartDate(fl::Engine& engine) {
  DaysStatics& days = Session(engine).Days;
  fl::PrefStore& prefs = engine.Prefs();
  if (prefs.HasKey(keys::DateInitialized)) {
    std::string text = prefs.GetString(keys::DateInitialized, "");
    if (auto parsed = fl::DateTime::ParseGeneralText(text)) {
      days.startDate = *parsed;
      days.loaded = true;
      return;
    }
    // Falls through: the unreadable text is replaced by the present time below, so the count
    // begins again at 0.
    fl::Log::Warning("DateInitialized '" + text +
                     "' is not a date and time; counting the days from now");
  }
  days.startDate = fl::DateTime::Now();
  prefs.SetString(keys::DateInitialized, days.startDate.ToGeneralText());
  days.loaded = true;
}

void Days::Start() {
  LoadStartDate(GetEngine());
}

std::string Days::GetDaysPassed(fl::Engine& engine) {
  // Without this a lighter card evaluated before this component started would count the
  // days from the year 1 and unlock at once.
  DaysStatics& days = Session(engine).Days;
  if (!days.loaded) LoadStartDate(engine);
  days.today = fl::DateTime::Now();
  // Halves round away from zero: 1.4 days give "1" and 1.5 give "2". A clock set back to before
  // the first start gives "0" or a negative number.
  double passed = (days.today - days.startDate).TotalDays();
  return std::to_string(static_cast<long long>(std::round(passed)));
}
