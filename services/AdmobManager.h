#pragma once
// The first ad network's adapter ("AdMob" in a provider list): it starts both networks
// (the second first), keeps one interstitial, one rewarded interstitial and one app-open
// ad loaded, shows a banner at the foot of the screen, shows the app-open ad at start (when
// the configuration asks) and whenever the game comes back to the foreground, and, when it
// has no ad to show, hands the request on along the rest of the provider list. Ad units
// are read from the configuration record at each load.
//
// Every full-screen request it is given ends in lifting the ad pause: an interstitial
// always runs its continuation, a rewarded ad only after the reward. App-open ads do not
// use the ad pause and do not depend on ads being switched on.
//
// One instance per run; reached as Session(engine).AdmobManager.Instance.

#include <memory>
#include <string>

#include "platform/ads/FirstAdNetwork.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class AdmobManager : public fl::Component {
  FL_COMPONENT(AdmobManager)
 public:
  bool IsTestAd = true;  // set from the record; the units already come from its test keys

  void Awake() override;
  void OnApplicationPause(bool paused) override;

  void InitializeAdMob();
  void RequestBanner(const std::string& provider);
  void ShowInterstitial(const std::string& provider);
  void ShowRewardedInterstitialAd(const std::string& provider);
  void LoadInterstitialAd();
  void LoadRewardedInterstitialAd();
  void LoadAppOpenAd(bool isFirst);
  void ShowAppOpenAd();
  void ShowBnr();

  // For tests and the autoplayer: what is loaded now.
  bool HasInterstitial() const { return interstitialAd != nullptr; }
  bool HasRewardedInterstitial() const { return rewardedInterstitialAd != nullptr; }
  bool HasAppOpen() const { return appOpenAd != nullptr; }
  const std::string& KeptProvider() const { return AdProvider; }

 private:
  std::shared_ptr<fl::FirstAdNetwork> Sdk() const;
  void ShowNextProvider_BNRAd();
  void ShowNextProvider_InterAd();
  void ShowNextProvider_RVAd();
  void OnBannerAdLoaded();
  void OnBannerAdLoadFailed(const fl::AdError& error);
  void Callbacks_Appopen(const std::shared_ptr<fl::LoadedAd>& ad);
  void OnAppStateChanged(fl::AppState state);
  void SubscribeInterstitialEvents();
  void SubscribeRewardedEvents();

  std::shared_ptr<fl::LoadedAd> appOpenAd;
  std::shared_ptr<fl::BannerView> _bannerView;
  std::string AdProvider;
  std::shared_ptr<fl::LoadedAd> interstitialAd;
  std::shared_ptr<fl::LoadedAd> rewardedInterstitialAd;
  bool CanGiveRV = false;
  bool isLoading_Appopen = false;
};
