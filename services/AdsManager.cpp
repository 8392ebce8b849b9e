/*
 * Takes the game's ad requests and routes each to one network's adapter. SetInfos copies the
 * settings from the configuration record; until then AdStatus is false and no ad is asked for. A
 * full-screen request stores its continuation, enters the ad pause with StopSound, and goes
 * through a Decide method, which passes the first network's adapter the rest of the list for
 * fallback. The request comes back through AfterInterAd, AfterRV or EndRewardRequest, which lift
 * the pause by calling StartSound.
 */
#include "services/AdsManager.h"

#include "audio/SoundManager.h"
#include "platform/ads/SecondAdNetwork.h"
#include "platform/audio/AudioSystem.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "services/AdmobManager.h"
#include "services/AndroidReviewer.h"
#include "services/ProviderList.h"
#include "services/RemoteData.h"
#include "services/UnityAds.h"
#include "services/UpdateController.h"
#include "state/Deployment.h"
#include "state/GameSession.h"
#include "state/GameState.h"

// The operations listed take no arguments; InterShow and RewardShow stand for the two full-screen
// requests with an empty continuation.
FL_COMPONENT_TYPE(AdsManager) {
  type.Field("_PrivacyPolicyURL", &AdsManager::_PrivacyPolicyURL)
      .Field("RatingInt", &AdsManager::RatingInt)
      .Field("TestAdPop", &AdsManager::TestAdPop)
      .Op("InterShow", &AdsManager::InterShow)
      .Op("RewardShow", &AdsManager::RewardShow)
      .Op("StartSound", &AdsManager::StartSound)
      .Op("ReviewCountDown", &AdsManager::ReviewCountDown)
      .Op("ContinueGame", &AdsManager::ContinueGame);
}

namespace {
// What the second network is told at start-up, whatever the player chooses later.
constexpr const char* kConsentCategory = "gdpr";
constexpr const char* kConsentKey = "consent";
constexpr const char* kConsentValue = "false";
}  // namespace

void AdsManager::Awake() {
  Session(GetEngine()).AdsManager.Instance = this;
  if (_PrivacyPolicyURL.empty()) _PrivacyPolicyURL = Deployment(GetEngine()).privacyPolicyUrl;
  // Set in the same call that registers Instance, so it comes before SetInfos, which is reached
  // through Instance and starts the networks.
  if (auto sdk = GetEngine().Service<fl::SecondAdNetwork>())
    sdk->SetMetaData(kConsentCategory, kConsentKey, kConsentValue);
}

void AdsManager::Start() {
  GetEngine().DontDestroyOnLoad(&Owner());
}

void AdsManager::SetInfos() {
  GameSession& session = Session(GetEngine());
  RemoteData* record = session.RemoteData.rC.Get();
  // Without a record the earlier settings stay, which at first means ads off.
  if (!record) return;
  AdStatus = record->AdStatus;
  IsAlterAds = record->AlterAdsBool;
  AppOpen_Provider = providers::FirstKeyword(record->Provider_AppOpen);
  // An empty list falls back to the first network here, whereas an empty banner or full-screen
  // list ends its request.
  if (AppOpen_Provider.empty()) AppOpen_Provider = providers::kFirstNetwork;
  Banner_Provider = record->Provider_Banner;
  InterAd_Provider = record->Provider_InterAd;
  RewardAd_Provider = record->Provider_RewardedAd;
  AdmobManager* first = session.AdmobManager.Instance.Get();
  UnityAds* second = session.UnityAds.Instance.Get();
  // The test flags are handed over before InitializeAdMob below, so the adapters already have them
  // when the networks start.
  if (first) first->IsTestAd = record->TestMode;
  if (second) second->TestMode = record->TestMode;
  if (GetEngine().InternetReachability() != fl::Reachability::None) {
    if (record->AskForUpdate)
      if (UpdateController* update = session.UpdateController.Instance.Get())
        update->CheckForUpdate();
    if (first) first->InitializeAdMob();
  }
  // Outside the reachability check, so the panel follows the record when offline too.
  if (fl::Object* pop = TestAdPop.Get()) pop->SetActive(record->Show_PopToTestAd);
}

bool AdsManager::CanRequest() const {
  return GetEngine().InternetReachability() != fl::Reachability::None && AdStatus;
}

std::string AdsManager::FullScreenList(const std::string& configured) {
  // With alternation on, the configured list is ignored. AlterSwitch starts false, so the first
  // request gets "AdMob,Unity,None", the second "Unity,AdMob,None", the third the first order
  // again.
  if (!IsAlterAds) return configured;
  // One switch for both full-screen formats: every request turns it, even one whose ads
  // then fail.
  std::string list = AlterSwitch ? providers::kSecondThenFirst : providers::kFirstThenSecond;
  AlterSwitch = !AlterSwitch;
  return list;
}

void AdsManager::ShowBannerAd() {
  fl::Log::Verbose("banner requested");
  // A banner takes no ad pause and has no continuation, so with ads off the request is simply
  // dropped.
  if (AdStatus) DecideBanner_Ad(Banner_Provider);
}

void AdsManager::ShowInterAd(InterAfter_Method NextCall) {
  fl::Log::Verbose("interstitial requested");
  // Stored before the check, because AfterInterAd runs the stored continuation even when no ad can
  // be requested.
  _methodToCall = std::move(NextCall);
  if (!CanRequest()) {
    AfterInterAd();
    return;
  }
  // The pause must come before the routing: a list starting with "None" ends the request inside
  // DecideInter_Ad, and pausing after that would leave the game stopped.
  StopSound();
  DecideInter_Ad(FullScreenList(InterAd_Provider));
}

void AdsManager::ShowRewardAd(RewardAfter_Method CallFrom) {
  fl::Log::Verbose("rewarded ad requested");
  m_methodToCall = std::move(CallFrom);
  if (!CanRequest()) {
    // The continuation stays stored but is not run, since no reward was earned.
    StartSound();
    return;
  }
  StopSound();
  DecideRV_Ad(FullScreenList(RewardAd_Provider));
}

// The routing rule: an unrecognised keyword goes to the first network, as the fallback
// steps do not. An empty one (an empty list, or one starting with ",") names nothing at all
// and ends the request, so that the pause it is under is lifted.
void AdsManager::DecideBanner_Ad(const std::string& list) {
  const std::string first = providers::FirstKeyword(list), rest = providers::Remainder(list);
  GameSession& session = Session(GetEngine());
  // Nothing to lift here: a banner request is not under the ad pause.
  if (first == providers::kNone || first.empty()) return;
  if (first == providers::kSecondNetwork) {
    if (UnityAds* second = session.UnityAds.Instance.Get()) second->InitBanner(rest);
    return;
  }
  if (AdmobManager* admob = session.AdmobManager.Instance.Get()) admob->RequestBanner(rest);
}

void AdsManager::DecideInter_Ad(const std::string& list) {
  // For "AdMob,Unity,None" this gives first "AdMob" and rest "Unity,None", which the adapter uses
  // if it has no ad.
  const std::string first = providers::FirstKeyword(list), rest = providers::Remainder(list);
  GameSession& session = Session(GetEngine());
  if (first == providers::kNone || first.empty()) return EndInterRequest();
  if (first == providers::kSecondNetwork) {
    if (UnityAds* second = session.UnityAds.Instance.Get()) return second->ShowInterAd(rest);
    // A missing adapter ends the request without trying the rest of the list; returning without
    // this call would leave the ad pause in force.
    return EndInterRequest();
  }
  if (AdmobManager* admob = session.AdmobManager.Instance.Get())
    return admob->ShowInterstitial(rest);
  EndInterRequest();
}

void AdsManager::DecideRV_Ad(const std::string& list) {
  const std::string first = providers::FirstKeyword(list), rest = providers::Remainder(list);
  GameSession& session = Session(GetEngine());
  // Same routing as for interstitials, but this ending tells the player that there is no video and
  // leaves the continuation unrun.
  if (first == providers::kNone || first.empty()) return EndRewardRequest();
  if (first == providers::kSecondNetwork) {
    if (UnityAds* second = session.UnityAds.Instance.Get()) return second->ShowRV(rest);
    return EndRewardRequest();
  }
  if (AdmobManager* admob = session.AdmobManager.Instance.Get())
    return admob->ShowRewardedInterstitialAd(rest);
  EndRewardRequest();
}

void AdsManager::AfterInterAd() {
  // The pause is lifted first, so the continuation runs with the clock moving and any time scale
  // it sets is not overwritten.
  StartSound();
  if (_methodToCall) _methodToCall();
}

void AdsManager::AfterRV() {
  StartSound();
  if (m_methodToCall) m_methodToCall();
}

void AdsManager::EndRewardRequest() {
  StartSound();
  if (SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>())
    sound->GiveAlert(kNoVideo);
}

void AdsManager::StopSound() {
  fl::Engine& engine = GetEngine();
  engine.SetTimeScale(0.0f);
  Session(engine).AdsManager.IsAdsRunning = true;
  if (auto* audio = engine.GetSystem<fl::AudioSystem>()) audio->SetListenerOn(false);
}

// Sets fixed values instead of restoring saved ones, so calling it twice in a row gives the same
// state as calling it once.
void AdsManager::StartSound() {
  fl::Engine& engine = GetEngine();
  engine.SetTimeScale(1.0f);
  Session(engine).AdsManager.IsAdsRunning = false;
  if (auto* audio = engine.GetSystem<fl::AudioSystem>()) audio->SetListenerOn(true);
}

void AdsManager::ReviewCountDown() {
  fl::PrefStore& prefs = GetEngine().Prefs();
  GameState::AddInt(prefs, keys::StoreReviewInt, 1);
  // Equality asks on a single count: with a threshold of 10, the tenth call asks and the eleventh
  // does not. The count is kept in the preferences.
  if (prefs.GetInt(keys::StoreReviewInt, 0) == RatingInt) ShowStoreReview();
}

void AdsManager::ShowStoreReview() {
  if (AndroidReviewer* reviewer = Session(GetEngine()).AndroidReviewer.Instance.Get())
    reviewer->ShowTheReview();
}
