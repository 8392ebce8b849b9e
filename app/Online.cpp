/*
 * Fits an engine with the online services its setup asks for. Settings are worked out first, from
 * files and then from the setup's overrides, and the services made from them are handed to the
 * engine, where the game finds them by type.
 */
#include "app/Online.h"

#include <memory>

#include "platform/ads/Consent.h"
#include "platform/ads/FirstAdNetwork.h"
#include "platform/ads/SecondAdNetwork.h"
#include "platform/ads/StoreReview.h"
#include "platform/base/Log.h"
#include "platform/documents/Document.h"
#include "platform/documents/Resources.h"
#include "platform/online/PushClient.h"
#include "platform/online/Reachability.h"
#include "platform/online/RemoteConfig.h"
#include "state/Deployment.h"

namespace {

// Layers the ad settings, later ones winning: built-in defaults, the simulation file if it loads,
// then whichever overrides the setup holds.
fl::AdSimSettings AdSettings(fl::Engine& engine, const OnlineSetup& setup) {
  fl::Resources& resources = engine.GetResources();
  fl::DocErrors errors;
  fl::AdSimSettings settings;
  if (auto doc = resources.LoadFile(resources.FilePath(fl::AdSimSettings::kFile), errors))
    settings = fl::AdSimSettings::Read(doc->Root(), doc->file, errors);
  fl::LogErrors(errors);
  if (setup.adsFill) settings.first.fill = settings.second.fill = *setup.adsFill;
  for (const AdFailureOverride& o : setup.adsFail) {
    // Network 0 passes both tests and sets both, 1 only the first, 2 only the second. A later
    // entry overwrites an earlier one for the same network.
    if (o.network != 2) settings.first.fail = o.failure;
    if (o.network != 1) settings.second.fail = o.failure;
  }
  if (setup.adLoadSeconds) settings.loadSeconds = *setup.adLoadSeconds;
  if (setup.adSeconds)
    settings.interstitialCloseAfterSeconds = settings.rewardedSeconds = *setup.adSeconds;
  return settings;
}

}  // namespace

void InstallOnline(fl::Engine& engine, const OnlineSetup& setup) {
  if (!setup.enabled) return;
  engine.SetInternetReachability(setup.reachability ? *setup.reachability
                                                    : fl::MachineReachability());
  // An address from the setup goes before the deployment's.
  std::string address =
      !setup.configUrl.empty() ? setup.configUrl : Deployment(engine).remoteConfigUrl;
  engine.Provide<fl::RemoteConfigClient>(
      std::make_shared<fl::RemoteConfigClient>(engine.MainQueue(), address));
  // Read once, so both networks start from the same settings.
  fl::AdSimSettings ads = AdSettings(engine, setup);
  engine.Provide<fl::FirstAdNetwork>(std::make_shared<fl::FirstAdNetwork>(engine, ads));
  engine.Provide<fl::SecondAdNetwork>(std::make_shared<fl::SecondAdNetwork>(engine, ads));
  engine.Provide<fl::ConsentInformation>(std::make_shared<fl::ConsentInformation>(engine));
  engine.Provide<fl::PushClient>(std::make_shared<fl::PushClient>(engine.MainQueue()));
  engine.Provide<fl::StoreReview>(std::make_shared<fl::StoreReview>(engine));
}
