#pragma once
// The one door through which the game asks for ads. Until the ad settings arrive from the
// remote configuration, ads are off: an interstitial request runs its continuation at
// once, a banner request does nothing, and a rewarded request tells the player with the
// alert banner that there is no video to watch (so a reward button never silently does
// nothing); its continuation does not run. The registered instance and the ad-pause flag
// live in the game session.

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "services/Continuation.h"

class AdsManager : public fl::Component {
  FL_COMPONENT(AdsManager)
 public:
  std::string _PrivacyPolicyURL;  // the deployment's, unless scene data names one
  int32_t RatingInt = 10;         // rating threshold

  void Awake() override;
  void Start() override;

  void ShowInterAd(InterAfter_Method NextCall);
  void ShowRewardAd(RewardAfter_Method CallFrom);
  void ShowBannerAd();
  void InterShow() { ShowInterAd({}); }
  void RewardShow() { ShowRewardAd({}); }
  // What a network does once the rewarded ad it showed has rewarded the player: lifts the
  // ad pause and runs the latest rewarded continuation. The continuation is kept until a
  // later request replaces it, so a network that reports one reward twice runs it twice.
  void AfterRV();
  // Lifts the ad pause.
  void StartSound();

 private:
  bool AdStatus = false;
  InterAfter_Method _methodToCall;
  RewardAfter_Method m_methodToCall;
};
