#pragma once
// The configuration record: the ad switches, the provider lists, the ad units, the rating
// threshold, the update prompt's texts and the consent switch. At start-up it fetches them
// from the remote configuration service (no cached values: always asked) and activates
// them, or, without the internet or the service, or when the fetch is pending, throttled
// or fails, writes the offline defaults; either way it then sets up the ad orchestration
// (AdsManager::SetInfos). A successful fetch also starts consent and push messaging. A
// fetch whose answer is not a configuration changes nothing and sets nothing up: ads stay
// off for the run.
//
// "Show_Rating_After" must be a decimal integer (surrounding spaces allowed). When it is
// not, the threshold keeps the value it had, a warning names the value, and everything
// after it is read and started as usual.
//
// One instance per run (in the service object); reached as Session(engine).RemoteData.rC.

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/online/RemoteConfig.h"

class RemoteData : public fl::Component {
  FL_COMPONENT(RemoteData)
 public:
  std::string MyStoreLink;
  std::string Live_Version;
  int32_t ShowRatingAfter = 400;
  bool Show_ShopButton = true;
  bool Show_PopToTestAd = false;
  std::string _PrivacyPolicyURL;
  bool AskForUpdate = false;
  std::string Update_TitleText;
  std::string Update_DescriptionText;
  std::string Update_ButtonText;
  bool GDPR_Status = false;
  std::string GDPR_TestID;
  bool AdStatus = false;
  bool TestMode = true;
  bool AlterAdsBool = false;
  std::string Provider_AppOpen;
  std::string Provider_Banner;
  std::string Provider_InterAd;
  std::string Provider_RewardedAd;
  std::string App_Id;
  std::string AdMob_AppOpenId;
  std::string AdMob_BannerId;
  std::string AdMob_InterId;
  std::string AdMob_RewardedInterId;
  std::string Unity_Game_ID;
  std::string Unity_Banner_ID;
  std::string Unity_Inter_ID;
  std::string Unity_Reward_ID;

  // How the record was filled, once it is: by the fetch, by the offline defaults, or by
  // neither (a fetch whose answer was not a configuration).
  enum class Filled { NotYet, Remote, Offline, Neither };
  Filled HowFilled() const { return filled_; }
  fl::DependencyStatus DependencyStatus() const { return dependencyStatus; }

  void Awake() override;
  void Start() override;

  void FetchDataWait();
  fl::AsyncTask<fl::FetchTaskResult> FetchDataAsync();
  void FetchComplete(const fl::FetchTaskResult& task);
  void SetOfflineData();
  void ShowData();

 private:
  fl::DependencyStatus dependencyStatus = fl::DependencyStatus::UnavailableOther;
  Filled filled_ = Filled::NotYet;
};
