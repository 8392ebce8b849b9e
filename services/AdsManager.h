#pragma once
// The one door through which the game asks for ads: a banner; an interstitial followed by
// its continuation, which runs whether or not an ad was shown; a rewarded ad followed by
// its continuation, which runs only after an ad that rewarded the player. It chooses the
// network of each request by the record's provider list (ProviderList.h), or alternates
// the two networks for full-screen ads, and hands the request to that network's adapter,
// which falls back along the list by itself.
//
// While a full-screen request is under way the game is held in the ad pause: the game
// clock stands still (time scale 0) and nothing is heard; every way a request ends lifts
// it. The pause is its own state (IsAdsRunning in the game session) and touches nothing the
// player has stored: the music slider keeps its place.
//
// Until SetInfos has run (the configuration is known), and whenever ads are off or the
// internet cannot be reached, an interstitial's continuation runs at once, inside the
// call, and a rewarded request does nothing (its callers tell the player about a missing
// connection before they ask). It also holds the rating threshold and the privacy-policy
// address (the deployment's until the remote configuration names one).
//
// One instance per run, on the service object, which it keeps across scene changes;
// reached as Session(engine).AdsManager.Instance.

#include <cstdint>
#include <string>

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "services/Continuation.h"

class AdsManager : public fl::Component {
  FL_COMPONENT(AdsManager)
 public:
  std::string _PrivacyPolicyURL;  // the deployment's, unless scene data names one
  int32_t RatingInt = 10;         // rating threshold
  std::string AppOpen_Provider;   // first keyword of the app-open provider list
  fl::Ref<fl::Object> TestAdPop;  // the test-ad panel, if the scene data gives one
  RewardAfter_Method m_methodToCall;
  InterAfter_Method _methodToCall;

  void Awake() override;
  void Start() override;

  void ShowInterAd(InterAfter_Method NextCall);
  void InterShow() { ShowInterAd({}); }
  void ShowRewardAd(RewardAfter_Method CallFrom);
  void RewardShow() { ShowRewardAd({}); }
  void ShowBannerAd();
  void DecideBanner_Ad(const std::string& list);
  void DecideInter_Ad(const std::string& list);
  void DecideRV_Ad(const std::string& list);
  // Takes the ad settings from the configuration record, starts the networks (whenever the
  // internet can be reached, ads on or off) and the update check.
  void SetInfos();
  // Lift the ad pause, then run the interstitial (rewarded) continuation, if there is one.
  // Continuations are kept until a later request replaces them.
  void AfterInterAd();
  void AfterRV();
  // Lifts the ad pause; harmless when none is in force.
  void StartSound();
  // Counts toward the second rating prompt ("StoreReviewInt"); asks for the review on the
  // count that equals the threshold.
  void ReviewCountDown();
  void ContinueGame() {}

  // The ends of a request when no (further) network is tried.
  void EndInterRequest() { AfterInterAd(); }
  // No network had a video: without a word, the player's press would seem to do nothing.
  void EndRewardRequest();
  static constexpr const char* kNoVideo = "No video to watch right now..";
  bool AdsOn() const { return AdStatus; }

 private:
  void StopSound();
  void ShowStoreReview();
  std::string FullScreenList(const std::string& configured);
  bool CanRequest() const;

  bool AdStatus = false;
  std::string Banner_Provider;
  std::string InterAd_Provider;
  std::string RewardAd_Provider;
  bool IsAlterAds = false;
  bool AlterSwitch = false;
};
