#include "services/AdsManager.h"

#include "audio/SoundManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "state/Deployment.h"
#include "state/GameSession.h"

FL_COMPONENT_TYPE(AdsManager) {
  type.Field("_PrivacyPolicyURL", &AdsManager::_PrivacyPolicyURL)
      .Field("RatingInt", &AdsManager::RatingInt)
      .Op("InterShow", &AdsManager::InterShow)
      .Op("RewardShow", &AdsManager::RewardShow)
      .Op("StartSound", &AdsManager::StartSound);
}

namespace {
constexpr const char* kNoVideo = "No video to watch right now..";
}

void AdsManager::Awake() {
  Session(GetEngine()).AdsManager.Instance = this;
  if (_PrivacyPolicyURL.empty()) _PrivacyPolicyURL = Deployment(GetEngine()).privacyPolicyUrl;
}

void AdsManager::Start() {
  GetEngine().DontDestroyOnLoad(&Owner());
}

void AdsManager::ShowInterAd(InterAfter_Method NextCall) {
  fl::Log::Verbose("interstitial requested");
  _methodToCall = std::move(NextCall);
  // No network is set up yet: the request ends at once and the game goes on.
  StartSound();
  if (_methodToCall) _methodToCall();
}

void AdsManager::ShowRewardAd(RewardAfter_Method CallFrom) {
  fl::Log::Verbose("rewarded ad requested");
  m_methodToCall = std::move(CallFrom);
  StartSound();
  if (SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>())
    sound->GiveAlert(kNoVideo);
}

void AdsManager::AfterRV() {
  StartSound();
  if (m_methodToCall) m_methodToCall();
}

void AdsManager::ShowBannerAd() {
  // With ads off there is no banner to ask for.
  fl::Log::Verbose("banner requested");
}

void AdsManager::StartSound() {
  GetEngine().SetTimeScale(1.0f);
  Session(GetEngine()).AdsManager.IsAdsRunning = false;
}
