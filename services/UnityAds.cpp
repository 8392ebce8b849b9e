/*
 * Runs the second ad network's banner, interstitial and rewarded ads, and passes a request on when
 * this network cannot serve it. A request stores the provider list it was handed in AdProvider,
 * one field shared by the three formats, and calls the network, which answers through the
 * callbacks built here. A failure takes the next name from AdProvider and calls the first
 * network's adapter, starts again here or, for the full-screen formats, tells AdsManager that the
 * request is over. Placements are read from the RemoteData record at each call, so the record must
 * be filled before InitializeUnityAds runs.
 */
#include "services/UnityAds.h"

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "services/AdmobManager.h"
#include "services/AdsManager.h"
#include "services/ProviderList.h"
#include "services/RemoteData.h"
#include "state/GameSession.h"

FL_COMPONENT_TYPE(UnityAds) {
  type.Field("TestMode", &UnityAds::TestMode)
      .Op("OnInitializationComplete", &UnityAds::OnInitializationComplete)
      .Op("LoadRewardedAd", &UnityAds::LoadRewardedAd);
}

namespace {

AdsManager* Ads(fl::Engine& e) {
  return Session(e).AdsManager.Instance.Get();
}
AdmobManager* First(fl::Engine& e) {
  return Session(e).AdmobManager.Instance.Get();
}
// The caller picks the field with a pointer to member, so one helper serves every identifier. The
// text is empty while no record is registered.
std::string Placement(fl::Engine& e, std::string RemoteData::*field) {
  RemoteData* r = Session(e).RemoteData.rC.Get();
  return r ? r->*field : std::string();
}

}  // namespace

void UnityAds::Awake() {
  Session(GetEngine()).UnityAds.Instance = this;
}

std::shared_ptr<fl::SecondAdNetwork> UnityAds::Sdk() const {
  return GetEngine().Service<fl::SecondAdNetwork>();
}

void UnityAds::InitializeUnityAds() {
  // The callbacks hold a Ref and test it, because the network may answer after this component is
  // gone. With no network service the failure goes through the same method the network would call,
  // so both cases are logged alike.
  if (auto sdk = Sdk()) {
    fl::Ref<UnityAds> self(this);
    sdk->Initialize(Placement(GetEngine(), &RemoteData::Unity_Game_ID), TestMode,
                    {[self] {
                       if (self) self->OnInitializationComplete();
                     },
                     [self](fl::InitializationError error, const std::string& message) {
                       if (self) self->OnInitializationFailed(error, message);
                     }});
  } else {
    OnInitializationFailed(fl::InitializationError::InternalError,
                           "the second ad network is not on this device");
  }
  // Whatever the network answers, the placements are asked for 3 s on.
  Invoke(&UnityAds::OnInitializationComplete, 3.0f);
}

// Can run twice for one initialisation, from the network's ready callback and from the 3 s timer,
// so whatever is added here must bear repeating.
void UnityAds::OnInitializationComplete() {
  fl::Log::Info("Unity Ads initialization complete.");
  LoadInerstitialAd();
  LoadRewardedAd();
}

void UnityAds::OnInitializationFailed(fl::InitializationError error, const std::string& message) {
  fl::Log::Info(std::string("Unity Ads Initialization Failed: ") +
                fl::InitializationErrorName(error) + " - " + message);
}

// These callbacks capture nothing, so they do not depend on the component still being there. A
// failed load is only logged; the fallback to another provider waits until a show fails.
fl::LoadListener UnityAds::Loads() {
  return {[](const std::string& placement) { fl::Log::Info("Unity " + placement + " Is Loaded!"); },
          [](const std::string& placement, fl::LoadError error, const std::string& message) {
            fl::Log::Info("Failed to LOAD Ad Unit " + placement + ": " + fl::LoadErrorName(error) +
                          " - " + message);
          }};
}

void UnityAds::LoadInerstitialAd() {
  const std::string placement = Placement(GetEngine(), &RemoteData::Unity_Inter_ID);
  if (auto sdk = Sdk())
    sdk->Load(placement, Loads());
  else
    Loads().failed(placement, fl::LoadError::Initialize, "no second ad network");
}

void UnityAds::LoadRewardedAd() {
  const std::string placement = Placement(GetEngine(), &RemoteData::Unity_Reward_ID);
  if (auto sdk = Sdk())
    sdk->Load(placement, Loads());
  else
    Loads().failed(placement, fl::LoadError::Initialize, "no second ad network");
}

// --- banner

void UnityAds::InitBanner(const std::string& provider) {
  fl::Log::Warning("UNITY BANNER ASKING");
  // Kept for OnBannerError, which may run inside LoadBannerAd: these are the names to try after
  // this network.
  AdProvider = provider;
  LoadBannerAd();
}

void UnityAds::LoadBannerAd() {
  auto sdk = Sdk();
  if (!sdk) return OnBannerError("no second ad network");
  sdk->SetBannerPosition(fl::BannerPosition::BottomCenter);
  fl::Ref<UnityAds> self(this);
  sdk->LoadBanner(
      Placement(GetEngine(), &RemoteData::Unity_Banner_ID),
      [self] {
        if (self) self->OnBannerLoaded();
      },
      [self](const std::string& message) {
        if (self) self->OnBannerError(message);
      });
}

void UnityAds::OnBannerLoaded() {
  // The callback does not carry the placement, so it is read from the record again.
  if (auto sdk = Sdk()) sdk->ShowBanner(Placement(GetEngine(), &RemoteData::Unity_Banner_ID));
}

void UnityAds::OnBannerError(const std::string&) {
  // Whatever its name says, this flag is set by the first banner error, and it lives in the
  // session, not in the component. It is set before the hand-on because that can lead straight
  // back here: with no network, InitBanner calls LoadBannerAd, which calls this method again at
  // once, and the flag ends the loop.
  bool& fellBack = Session(GetEngine()).UnityAds.OnBannerAdsLoaded;
  if (fellBack) return;
  fellBack = true;
  ShowNextProvider_BNRAd();
}

// --- full screen

fl::ShowListener UnityAds::Shows() {
  fl::Ref<UnityAds> self(this);
  // The callbacks stand in the order of ShowListener's members. Only the failure and the
  // completion touch the component, so only they carry the Ref.
  return {[self](const std::string& placement, fl::ShowError, const std::string&) {
            if (self) self->OnShowFailure(placement);
          },
          [](const std::string& placement) { fl::Log::Warning(placement + " Is SHOWING"); },
          [](const std::string&) {},
          [self](const std::string& placement, fl::ShowCompletionState state) {
            if (self) self->OnShowComplete(placement, state);
          }};
}

void UnityAds::ShowInterAd(const std::string& provider) {
  // Set before Show, because OnShowFailure reads it, and without the network that call comes at
  // once, inside this method.
  AdProvider = provider;
  const std::string placement = Placement(GetEngine(), &RemoteData::Unity_Inter_ID);
  if (auto sdk = Sdk())
    sdk->Show(placement, Shows());
  else
    OnShowFailure(placement);
}

void UnityAds::ShowRV(const std::string& provider) {
  AdProvider = provider;
  const std::string placement = Placement(GetEngine(), &RemoteData::Unity_Reward_ID);
  if (auto sdk = Sdk())
    sdk->Show(placement, Shows());
  else
    OnShowFailure(placement);
}

// The interstitial placement is tested first here, the rewarded one first on completion:
// when both are the same text, failures count as interstitial and completions as rewarded.
void UnityAds::OnShowFailure(const std::string& placement) {
  fl::Engine& engine = GetEngine();
  // The format is settled before anything is handed on. A placement that matches neither field
  // only gets the sound back.
  const bool inter = placement == Placement(engine, &RemoteData::Unity_Inter_ID);
  const bool reward = !inter && placement == Placement(engine, &RemoteData::Unity_Reward_ID);
  if (AdsManager* ads = Ads(engine)) ads->StartSound();
  fl::Ref<UnityAds> self(this);
  if (inter)
    ShowNextProvider_InterAd();
  else if (reward)
    ShowNextProvider_RVAd();
  // Handing on runs other components' code, so the component is tested again before it is used.
  // The reload prepares this network for a later request, even when another provider took this
  // one.
  if (!self) return;
  if (inter)
    LoadInerstitialAd();
  else if (reward)
    LoadRewardedAd();
}

void UnityAds::OnShowComplete(const std::string& placement, fl::ShowCompletionState state) {
  fl::Engine& engine = GetEngine();
  AdsManager* ads = Ads(engine);
  fl::Ref<UnityAds> self(this);
  if (placement == Placement(engine, &RemoteData::Unity_Reward_ID)) {
    fl::Log::Warning("REWARD AD COMPLETED!");
    // Only the Completed state leads to AfterRV; any other end of a rewarded ad just brings the
    // sound back. An interstitial goes on to AfterInterAd whatever its state.
    if (state == fl::ShowCompletionState::Completed)
      AfterRewardAd();
    else if (ads)
      ads->StartSound();
    if (self) LoadRewardedAd();
  } else if (placement == Placement(engine, &RemoteData::Unity_Inter_ID)) {
    fl::Log::Warning("INTER AD COMPLETED!");
    if (ads) ads->AfterInterAd();
    if (self) LoadInerstitialAd();
  }
}

void UnityAds::AfterRewardAd() {
  if (AdsManager* ads = Ads(GetEngine())) ads->AfterRV();
}

// --- fallback steps

void UnityAds::ShowNextProvider_BNRAd() {
  // Both parts are taken before the next step, because InitBanner overwrites AdProvider with the
  // rest. A name that is neither network ends the banner request without a report.
  const std::string first = providers::FirstKeyword(AdProvider),
                    rest = providers::Remainder(AdProvider);
  if (first == providers::kFirstNetwork) {
    if (AdmobManager* admob = First(GetEngine())) admob->RequestBanner(rest);
  } else if (first == providers::kSecondNetwork) {
    InitBanner(rest);
  }
}

void UnityAds::ShowNextProvider_InterAd() {
  const std::string first = providers::FirstKeyword(AdProvider),
                    rest = providers::Remainder(AdProvider);
  // When the first network's adapter is missing, control falls through to EndInterRequest and the
  // names after it are not tried. Each path either hands the request on or ends it, never both.
  if (first == providers::kFirstNetwork)
    if (AdmobManager* admob = First(GetEngine())) return admob->ShowInterstitial(rest);
  if (first == providers::kSecondNetwork) return ShowInterAd(rest);
  if (AdsManager* ads = Ads(GetEngine())) ads->EndInterRequest();
}

void UnityAds::ShowNextProvider_RVAd() {
  const std::string first = providers::FirstKeyword(AdProvider),
                    rest = providers::Remainder(AdProvider);
  // Takes the same steps as the interstitial version, but a request nobody takes is closed with
  // EndRewardRequest.
  if (first == providers::kFirstNetwork)
    if (AdmobManager* admob = First(GetEngine())) return admob->ShowRewardedInterstitialAd(rest);
  if (first == providers::kSecondNetwork) return ShowRV(rest);
  if (AdsManager* ads = Ads(GetEngine())) ads->EndRewardRequest();
}
