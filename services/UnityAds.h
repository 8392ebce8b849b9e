#pragma once
// The second ad network's adapter ("Unity" in a provider list): it initialises the network
// with the record's game identifier, loads the interstitial and rewarded placements (3 s
// after asking, whatever the network says, and again when it reports that it is ready),
// shows them on request, shows a banner at the foot of the screen, and, when a placement
// cannot be shown, lifts the ad pause and hands the request on along the rest of the
// provider list. It tells the formats apart by comparing the placement a report names with
// the record's interstitial and rewarded placements.
//
// One instance per run; reached as Session(engine).UnityAds.Instance.

#include <memory>
#include <string>

#include "platform/ads/SecondAdNetwork.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class UnityAds : public fl::Component {
  FL_COMPONENT(UnityAds)
 public:
  bool TestMode = false;  // passed to the network when it is initialised

  void Awake() override;

  void InitializeUnityAds();
  void InitBanner(const std::string& provider);
  void ShowInterAd(const std::string& provider);
  void ShowRV(const std::string& provider);
  void OnInitializationComplete();
  void OnInitializationFailed(fl::InitializationError error, const std::string& message);
  void LoadRewardedAd();
  void AfterRewardAd();

  const std::string& KeptProvider() const { return AdProvider; }

 private:
  std::shared_ptr<fl::SecondAdNetwork> Sdk() const;
  void LoadInerstitialAd();
  void LoadBannerAd();
  void OnBannerLoaded();
  void OnBannerError(const std::string& message);
  void ShowNextProvider_BNRAd();
  void ShowNextProvider_InterAd();
  void ShowNextProvider_RVAd();
  fl::LoadListener Loads();
  fl::ShowListener Shows();
  void OnShowFailure(const std::string& placement);
  void OnShowComplete(const std::string& placement, fl::ShowCompletionState state);

  std::string AdProvider;
};
