#pragma once
// How the simulated ad networks behave: how long a load takes, how often one fills, and
// whether a network fails on purpose, so that every way an ad request can end can be
// played. A release reads them from the asset "ad_simulation.json":
//
//   { "loadSeconds": 0.4,                    // real seconds a load takes, on a worker
//     "interstitialCloseAfterSeconds": 3,    // before an interstitial's close button shows
//     "rewardedSeconds": 5,                  // a rewarded ad's countdown to the reward
//     "first":  { "fill": 1.0, "fail": "" }, // fill: share of loads that get an ad (0..1)
//     "second": { "fill": 1.0, "fail": "" } }
//
// "fail" is "" (works), "load" (every load fails), "show" (ads load but fail to show) or
// "skip" (ads show and the viewer skips them at once, before any reward).

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/documents/DocError.h"

namespace fl {

enum class AdFailure { None, Load, Show, Skip };

struct AdNetworkBehaviour {
  double fill = 1.0;
  AdFailure fail = AdFailure::None;
};

struct AdSimSettings {
  static constexpr const char* kFile = "ad_simulation.json";

  float loadSeconds = 0.4f;
  float interstitialCloseAfterSeconds = 3.0f;
  float rewardedSeconds = 5.0f;
  AdNetworkBehaviour first, second;

  // Every problem is an error naming the file and the setting; what is wrong keeps its default.
  static AdSimSettings Read(const nlohmann::json& root, const std::string& file, DocErrors& errors);
};

// "load", "show", "skip" (and "" for none); false for anything else.
bool ParseAdFailure(const std::string& text, AdFailure& out);

}  // namespace fl
