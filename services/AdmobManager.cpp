/*
 * Loads and shows the ads of the first network: banner, interstitial, rewarded interstitial and
 * app-open. InitializeAdMob starts the network, and its callback loads the three full-screen kinds
 * in advance; a banner is made on request. When a banner, interstitial or rewarded ad is not
 * available, AdProvider, which holds the providers still to try, decides whether this network or
 * the UnityAds adapter comes next, and AdsManager is told when an interstitial or rewarded request
 * runs out of providers. App-open ads stay outside that list and are tied to the app's return to
 * the foreground.
 */
#include "services/AdmobManager.h"

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "services/AdsManager.h"
#include "services/ProviderList.h"
#include "services/RemoteData.h"
#include "services/UnityAds.h"
#include "state/GameSession.h"

FL_COMPONENT_TYPE(AdmobManager) {
  type.Field("IsTestAd", &AdmobManager::IsTestAd).Op("ShowBnr", &AdmobManager::ShowBnr);
}

namespace {

constexpr const char* kKeyword = "unity-admob-sample";

// The record, the orchestration and the second adapter of this run (any may be missing in
// a test that builds only part of the service object).
RemoteData* Record(fl::Engine& e) {
  return Session(e).RemoteData.rC.Get();
}
AdsManager* Ads(fl::Engine& e) {
  return Session(e).AdsManager.Instance.Get();
}
UnityAds* Second(fl::Engine& e) {
  return Session(e).UnityAds.Instance.Get();
}
// Takes the unit id as a pointer to a RemoteData member, so it is read at the time of each request
// and a later change of the record is picked up.
std::string Unit(fl::Engine& e, std::string RemoteData::*field) {
  RemoteData* r = Record(e);
  return r ? r->*field : std::string();
}

}  // namespace

void AdmobManager::Awake() {
  Session(GetEngine()).AdmobManager.Instance = this;
}

std::shared_ptr<fl::FirstAdNetwork> AdmobManager::Sdk() const {
  return GetEngine().Service<fl::FirstAdNetwork>();
}

void AdmobManager::InitializeAdMob() {
  // The second adapter starts before the check below, so it is initialized even when the first
  // network is not on the device.
  if (UnityAds* second = Second(GetEngine())) second->InitializeUnityAds();
  auto sdk = Sdk();
  if (!sdk) {
    fl::Log::Verbose("the first ad network is not on this device; it serves no ads");
    return;
  }
  // Callbacks hold a Ref and test it before use, since the network may answer after this component
  // has gone.
  fl::Ref<AdmobManager> self(this);
  sdk->Initialize([self] {
    if (!self) return;
    if (auto s = self->Sdk())
      s->SubscribeAppState([self](fl::AppState state) {
        if (self) self->OnAppStateChanged(state);
      });
    RemoteData* record = Record(self->GetEngine());
    // Show_ShopButton becomes isFirst: when set, the app-open ad is shown as soon as it loads;
    // otherwise, or without a record, it waits for a return to the foreground.
    self->LoadAppOpenAd(record ? record->Show_ShopButton : false);
    self->LoadInterstitialAd();
    self->LoadRewardedInterstitialAd();
  });
}

void AdmobManager::OnApplicationPause(bool paused) {
  // The platform's app-state notifier hears it here, where the engine tells components.
  if (auto sdk = Sdk())
    sdk->ReportAppState(paused ? fl::AppState::Background : fl::AppState::Foreground);
}

// --- banner

void AdmobManager::RequestBanner(const std::string& provider) {
  // Kept for the failure handler: the load result may arrive later, and ShowNextProvider_BNRAd
  // reads the next provider from here.
  AdProvider = provider;
  const std::string unit = Unit(GetEngine(), &RemoteData::AdMob_BannerId);
  if (_bannerView) {
    _bannerView->Destroy();
    _bannerView.reset();
  }
  auto sdk = Sdk();
  if (!sdk) {
    // Treats the missing network as a load failure, so the same one-time fallback applies.
    OnBannerAdLoadFailed({0, "the first ad network is not on this device"});
    return;
  }
  _bannerView = sdk->CreateBanner(unit);
  fl::Ref<AdmobManager> self(this);
  // Handlers go on before LoadAd, so an answer that comes at once is not lost.
  _bannerView->OnBannerAdLoaded = [self] {
    if (self) self->OnBannerAdLoaded();
  };
  _bannerView->OnBannerAdLoadFailed = [self](const fl::AdError& error) {
    if (self) self->OnBannerAdLoadFailed(error);
  };
  _bannerView->LoadAd({});
}

void AdmobManager::OnBannerAdLoaded() {
  fl::Log::Info("Banner view loaded an ad with response : " +
                (_bannerView ? _bannerView->ResponseInfo() : std::string()));
}

void AdmobManager::OnBannerAdLoadFailed(const fl::AdError& error) {
  fl::Log::Warning("Banner view failed to load an ad with error : " + error.ToString());
  // Despite its name, this session flag is set by a failed load. The first failure moves on to the
  // next provider, and later ones stop here while it stays set. It must be set before the
  // fallback, because RequestBanner can fail again inside that call when no network is present.
  bool& fellBack = Session(GetEngine()).AdmobManager.OnBannerAdsLoaded;
  if (fellBack) return;
  fellBack = true;
  ShowNextProvider_BNRAd();
}

void AdmobManager::ShowBnr() {
  if (_bannerView) _bannerView->Show();
}

// --- interstitial

void AdmobManager::LoadInterstitialAd() {
  if (interstitialAd) {
    interstitialAd->Destroy();
    interstitialAd.reset();
  }
  fl::Log::Info("Loading the interstitial ad.");
  auto sdk = Sdk();
  if (!sdk) {
    fl::Log::Warning("interstitial ad failed to load an ad with error : no first ad network");
    return;
  }
  fl::Ref<AdmobManager> self(this);
  sdk->Load(fl::AdKind::Interstitial, Unit(GetEngine(), &RemoteData::AdMob_InterId),
            fl::AdRequest{{kKeyword}},
            [self](std::shared_ptr<fl::LoadedAd> ad, std::optional<fl::AdError> error) {
              if (!self) return;
              if (!ad || error) {
                fl::Log::Warning("interstitial ad failed to load an ad with error : " +
                                 (error ? error->ToString() : std::string("no ad")));
                return;
              }
              fl::Log::Info("Interstitial ad loaded with response : " + ad->ResponseInfo());
              self->interstitialAd = ad;
            });
}

void AdmobManager::ShowInterstitial(const std::string& provider) {
  AdProvider = provider;
  if (interstitialAd && interstitialAd->CanShowAd()) {
    fl::Log::Info("Showing interstitial ad.");
    interstitialAd->Show();
    SubscribeInterstitialEvents();
    return;
  }
  // The request goes to the next provider at once instead of waiting, while the load below
  // prepares an ad for a later request.
  ShowNextProvider_InterAd();
  LoadInterstitialAd();
  fl::Log::Warning("Interstitial ad is not ready yet.");
}

void AdmobManager::SubscribeInterstitialEvents() {
  fl::LoadedAd& ad = *interstitialAd;
  fl::Ref<AdmobManager> self(this);
  ad.OnAdPaid = [](const fl::AdValue& v) {
    fl::Log::Info("Interstitial ad paid " + std::to_string(v.valueMicros) + " " + v.currencyCode +
                  ".");
  };
  ad.OnAdImpressionRecorded = [] { fl::Log::Info("Interstitial ad recorded an impression."); };
  ad.OnAdClicked = [] { fl::Log::Info("Interstitial ad was clicked."); };
  ad.OnAdFullScreenContentOpened = [] {
    fl::Log::Info("Interstitial ad full screen content opened.");
  };
  ad.OnAdFullScreenContentClosed = [self] {
    if (!self) return;
    // AfterInterAd runs before the reload, and self is tested again in case the component went
    // away during it.
    if (AdsManager* ads = Ads(self->GetEngine())) ads->AfterInterAd();
    fl::Log::Info("Interstitial ad full screen content closed.");
    if (self) self->LoadInterstitialAd();
  };
  ad.OnAdFullScreenContentFailed = [self](const fl::AdError& error) {
    if (!self) return;
    fl::Log::Warning("Interstitial ad failed to open full screen content with error : " +
                     error.ToString());
    // An ad that fails on showing ends the request; the provider list is not tried any further.
    if (AdsManager* ads = Ads(self->GetEngine())) ads->EndInterRequest();
    if (self) self->LoadInterstitialAd();
  };
}

// --- rewarded interstitial

void AdmobManager::LoadRewardedInterstitialAd() {
  if (rewardedInterstitialAd) {
    rewardedInterstitialAd->Destroy();
    rewardedInterstitialAd.reset();
  }
  fl::Log::Info("Loading the rewarded interstitial ad.");
  auto sdk = Sdk();
  if (!sdk) {
    fl::Log::Warning(
        "rewarded interstitial ad failed to load an ad with error : no first ad network");
    return;
  }
  fl::Ref<AdmobManager> self(this);
  sdk->Load(
      fl::AdKind::RewardedInterstitial, Unit(GetEngine(), &RemoteData::AdMob_RewardedInterId),
      fl::AdRequest{}, [self](std::shared_ptr<fl::LoadedAd> ad, std::optional<fl::AdError> error) {
        if (!self) return;
        if (!ad || error) {
          fl::Log::Warning("rewarded interstitial ad failed to load an ad with error : " +
                           (error ? error->ToString() : std::string("no ad")));
          return;
        }
        fl::Log::Info("Rewarded interstitial ad loaded with response : " + ad->ResponseInfo());
        self->rewardedInterstitialAd = ad;
        // Handlers are attached on loading, so they are in place before the ad is shown.
        self->SubscribeRewardedEvents();
      });
}

void AdmobManager::ShowRewardedInterstitialAd(const std::string& provider) {
  AdProvider = provider;
  if (rewardedInterstitialAd && rewardedInterstitialAd->CanShowAd()) {
    fl::Ref<AdmobManager> self(this);
    rewardedInterstitialAd->Show([self](const fl::AdReward& reward) {
      fl::Log::Info("Rewarded interstitial ad rewarded the user. Type: " + reward.type +
                    ", amount: " + std::to_string(reward.amount) + ".");
      // Earning the reward just sets the flag; the closing handler acts on it.
      if (self) self->CanGiveRV = true;
    });
    return;
  }
  LoadRewardedInterstitialAd();
  ShowNextProvider_RVAd();
}

void AdmobManager::SubscribeRewardedEvents() {
  fl::LoadedAd& ad = *rewardedInterstitialAd;
  fl::Ref<AdmobManager> self(this);
  ad.OnAdPaid = [](const fl::AdValue& v) {
    fl::Log::Info("Rewarded interstitial ad paid " + std::to_string(v.valueMicros) + " " +
                  v.currencyCode + ".");
  };
  ad.OnAdImpressionRecorded = [] {
    fl::Log::Info("Rewarded interstitial ad recorded an impression.");
  };
  ad.OnAdClicked = [] { fl::Log::Info("Rewarded interstitial ad was clicked."); };
  ad.OnAdFullScreenContentOpened = [] {
    fl::Log::Info("Rewarded interstitial ad full screen content opened.");
  };
  ad.OnAdFullScreenContentClosed = [self] {
    if (!self) return;
    AdsManager* ads = Ads(self->GetEngine());
    // An ad closed before the reward was earned skips AfterRV but still brings the sound back and
    // a new load. The flag is cleared afterwards so that the reward of one ad is not given again
    // at the close of the next.
    if (self->CanGiveRV) {
      if (ads) ads->AfterRV();
      if (!self) return;
      self->CanGiveRV = false;
    }
    if (ads) ads->StartSound();
    self->LoadRewardedInterstitialAd();
    fl::Log::Info("Rewarded interstitial ad full screen content closed.");
  };
  ad.OnAdFullScreenContentFailed = [self](const fl::AdError& error) {
    if (!self) return;
    if (AdsManager* ads = Ads(self->GetEngine())) ads->StartSound();
    fl::Log::Warning("Rewarded interstitial ad failed to open full screen content with error : " +
                     error.ToString());
  };
}

// --- app open

void AdmobManager::LoadAppOpenAd(bool isFirst) {
  // One load at a time: the flag is set below before the request and cleared when an ad arrives,
  // so a call in between returns here.
  if (isLoading_Appopen) return;
  if (appOpenAd) {
    appOpenAd->Destroy();
    appOpenAd.reset();
  }
  isLoading_Appopen = true;
  auto sdk = Sdk();
  if (!sdk) {
    fl::Log::Warning("app open ad failed to load\nno first ad network");
    return;
  }
  fl::Ref<AdmobManager> self(this);
  sdk->Load(fl::AdKind::AppOpen, Unit(GetEngine(), &RemoteData::AdMob_AppOpenId),
            fl::AdRequest{{kKeyword}},
            [self, isFirst](std::shared_ptr<fl::LoadedAd> ad, std::optional<fl::AdError> error) {
              if (!self) return;
              if (!ad || error) {
                // The flag stays set: no app-open ad is loaded again in this run.
                fl::Log::Warning("app open ad failed to load\n" +
                                 (error ? error->ToString() : std::string("no ad")));
                return;
              }
              fl::Log::Info("App open ad loaded");
              self->isLoading_Appopen = false;
              self->appOpenAd = ad;
              self->Callbacks_Appopen(ad);
              if (isFirst) self->ShowAppOpenAd();
            });
}

void AdmobManager::Callbacks_Appopen(const std::shared_ptr<fl::LoadedAd>& ad) {
  fl::Ref<AdmobManager> self(this);
  ad->OnAdFullScreenContentClosed = [self] {
    if (!self) return;
    self->isLoading_Appopen = false;
    self->LoadAppOpenAd(false);
  };
}

void AdmobManager::ShowAppOpenAd() {
  AdsManager* ads = Ads(GetEngine());
  // App-open ads need a connection and an AdsManager that names this network as their provider;
  // otherwise nothing is shown or loaded.
  if (GetEngine().InternetReachability() == fl::Reachability::None || !ads ||
      ads->AppOpen_Provider != providers::kFirstNetwork)
    return;
  if (appOpenAd && appOpenAd->CanShowAd()) {
    appOpenAd->Show();
    return;
  }
  // Passing false keeps the new ad for a later foreground change instead of showing it the moment
  // it arrives.
  if (!isLoading_Appopen) LoadAppOpenAd(false);
}

void AdmobManager::OnAppStateChanged(fl::AppState state) {
  if (state == fl::AppState::Foreground) ShowAppOpenAd();
}

// --- fallback steps

void AdmobManager::ShowNextProvider_BNRAd() {
  const std::string first = providers::FirstKeyword(AdProvider),
                    rest = providers::Remainder(AdProvider);
  if (first == providers::kFirstNetwork) return RequestBanner(rest);
  // Banners have no request to close: if the list names neither network, nothing further happens.
  if (first == providers::kSecondNetwork)
    if (UnityAds* second = Second(GetEngine())) second->InitBanner(rest);
}

void AdmobManager::ShowNextProvider_InterAd() {
  // Splits off the next provider; the rest becomes the new AdProvider when this network is tried
  // again. For a list naming this network and then the second, the first step retries here and, if
  // still no ad is ready, the next one reaches UnityAds.
  const std::string first = providers::FirstKeyword(AdProvider),
                    rest = providers::Remainder(AdProvider);
  if (first == providers::kFirstNetwork) return ShowInterstitial(rest);
  if (first == providers::kSecondNetwork)
    if (UnityAds* second = Second(GetEngine())) return second->ShowInterAd(rest);
  // Reached when the list names neither network, or names the second while its adapter is missing;
  // without this call AdsManager would not be told here that the request ended.
  if (AdsManager* ads = Ads(GetEngine())) ads->EndInterRequest();
}

void AdmobManager::ShowNextProvider_RVAd() {
  const std::string first = providers::FirstKeyword(AdProvider),
                    rest = providers::Remainder(AdProvider);
  if (first == providers::kFirstNetwork) return ShowRewardedInterstitialAd(rest);
  if (first == providers::kSecondNetwork)
    if (UnityAds* second = Second(GetEngine())) return second->ShowRV(rest);
  // As with interstitials, running out of providers closes the request, here the one for a reward.
  if (AdsManager* ads = Ads(GetEngine())) ads->EndRewardRequest();
}
