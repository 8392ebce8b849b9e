#pragma once
// The online services of a run: what the desktop program gives the game's services to work
// with. A player's run has them all: the remote configuration client (on the deployment's
// address, or --config-url), the machine's internet reachability (or --offline, --online),
// the two simulated ad networks (assets/ad_simulation.json, then --ads-fill and
// --ads-fail), the consent form, push messaging and the store's review prompt. An engine
// made without them (tests, unless they ask) has none: its services find no client and no
// network, run on the offline settings and show no ads.

#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdSimulation.h"
#include "platform/core/Engine.h"

struct AdFailureOverride {
  fl::AdFailure failure = fl::AdFailure::None;
  int network = 0;  // 0 both, 1 the first, 2 the second
};

struct OnlineSetup {
  bool enabled = false;
  std::string configUrl;                         // empty: the deployment's
  std::optional<fl::Reachability> reachability;  // empty: the machine's
  std::optional<double> adsFill;                 // both networks' share of loads that fill
  std::vector<AdFailureOverride> adsFail;
  std::optional<float> adLoadSeconds;  // tests: how long a simulated load takes
  std::optional<float> adSeconds;      // tests: countdown and close delay of simulated ads
};

// Provides `engine` with what `setup` gives (nothing unless enabled).
void InstallOnline(fl::Engine& engine, const OnlineSetup& setup);
