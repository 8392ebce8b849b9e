#include "menus/Days.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "state/GameState.h"

FL_COMPONENT_TYPE(Days) {}

void Days::LoadStartDate() {
  fl::PrefStore& prefs = fl::Prefs();
  if (prefs.HasKey(keys::DateInitialized)) {
    std::string text = prefs.GetString(keys::DateInitialized, "");
    if (auto parsed = fl::DateTime::ParseGeneralText(text)) {
      startDate = *parsed;
      loaded = true;
      return;
    }
    fl::Log::Warning("DateInitialized '" + text +
                     "' is not a date and time; counting the days from now");
  }
  startDate = fl::DateTime::Now();
  prefs.SetString(keys::DateInitialized, startDate.ToGeneralText());
  loaded = true;
}

void Days::Start() {
  LoadStartDate();
}

std::string Days::GetDaysPassed() {
  // Without this a lighter card evaluated before this component started would count the
  // days from the year 1 and unlock at once.
  if (!loaded) LoadStartDate();
  today = fl::DateTime::Now();
  double days = (today - startDate).TotalDays();
  return std::to_string(static_cast<long long>(std::round(days)));
}
