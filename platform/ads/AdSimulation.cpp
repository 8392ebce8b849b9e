/*
 * Fills ad settings from a parsed JSON object, starting from the defaults and overwriting a value
 * once it has passed its check. Problems are appended to the caller's list rather than ending the
 * read, so one pass can report several. A last sweep over the top-level keys catches misspelt
 * names, which the lookups by name would pass over in silence.
 */
#include "platform/ads/AdSimulation.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace fl {

// Leaves `out` untouched when it returns false; Read relies on this to keep the default.
bool ParseAdFailure(const std::string& text, AdFailure& out) {
  if (text.empty())
    out = AdFailure::None;
  else if (text == "load")
    out = AdFailure::Load;
  else if (text == "show")
    out = AdFailure::Show;
  else if (text == "skip")
    out = AdFailure::Skip;
  else
    return false;
  return true;
}

AdSimSettings AdSimSettings::Read(const nlohmann::json& root, const std::string& file,
                                  DocErrors& errors) {
  AdSimSettings s;
  if (!root.is_object()) {
    errors.push_back({file, "", "", "expected an object of settings"});
    return s;
  }
  // An absent key is no error. Both ends of the range are allowed: a loadSeconds of 10 is taken,
  // while 10.5 is reported and 0.4 stays.
  auto seconds = [&](const char* name, float& out, float most) {
    auto it = root.find(name);
    if (it == root.end()) return;
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
        it->get<double>() > most) {
      errors.push_back({file, "", name, "expected seconds from 0 to " + std::to_string(int(most))});
      return;
    }
    out = it->get<float>();
  };
  seconds("loadSeconds", s.loadSeconds, 10.0f);
  seconds("interstitialCloseAfterSeconds", s.interstitialCloseAfterSeconds, 60.0f);
  seconds("rewardedSeconds", s.rewardedSeconds, 60.0f);
  for (const char* name : {"first", "second"}) {
    auto it = root.find(name);
    if (it == root.end()) continue;
    AdNetworkBehaviour& b = std::string(name) == "first" ? s.first : s.second;
    if (!it->is_object()) {
      errors.push_back({file, "", name, "expected { \"fill\": 0..1, \"fail\": text }"});
      continue;
    }
    // "fill" and "fail" are judged apart, so a bad share does not stop a good failure mode from
    // being taken.
    if (auto f = it->find("fill"); f != it->end()) {
      if (f->is_number() && f->get<double>() >= 0.0 && f->get<double>() <= 1.0)
        b.fill = f->get<double>();
      else
        errors.push_back({file, "", std::string(name) + ".fill", "expected a share from 0 to 1"});
    }
    if (auto f = it->find("fail"); f != it->end())
      if (!f->is_string() || !ParseAdFailure(f->get<std::string>(), b.fail))
        errors.push_back({file, "", std::string(name) + ".fail",
                          "expected \"\", \"load\", \"show\" or \"skip\""});
  }
  for (auto it = root.begin(); it != root.end(); ++it) {
    static const char* known[] = {"loadSeconds",     "interstitialCloseAfterSeconds",
                                  "rewardedSeconds", "first",
                                  "second",          "_comment"};
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) errors.push_back({file, "", it.key(), "not a setting"});
  }
  return s;
}

}  // namespace fl
