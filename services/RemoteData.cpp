/*
 * Fills the configuration record, either from the remote service or with offline settings, and
 * then sets the other services going. Start leads through a reachability and dependency check to
 * FetchDataAsync, FetchComplete and, after activation, ShowData; a failed check, a pending fetch
 * or a throttled one leads to SetOfflineData instead. Both fillers end by calling SetInfos on the
 * ads manager, which copies from the record, so the fields must be complete by then.
 */
#include "services/RemoteData.h"

#include <charconv>

#include "platform/base/Log.h"
#include "platform/core/AppInfo.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "services/AdsManager.h"
#include "services/GoogleGDPR.h"
#include "services/PushNotif.h"
#include "state/GameSession.h"

// These names are not always the remote keys: Show_PopToTestAd, for example, is read from
// "_Show_PopToTestAd" in ShowData.
FL_COMPONENT_TYPE(RemoteData) {
  type.Field("MyStoreLink", &RemoteData::MyStoreLink)
      .Field("Live_Version", &RemoteData::Live_Version)
      .Field("ShowRatingAfter", &RemoteData::ShowRatingAfter)
      .Field("Show_ShopButton", &RemoteData::Show_ShopButton)
      .Field("Show_PopToTestAd", &RemoteData::Show_PopToTestAd)
      .Field("_PrivacyPolicyURL", &RemoteData::_PrivacyPolicyURL)
      .Field("AskForUpdate", &RemoteData::AskForUpdate)
      .Field("Update_TitleText", &RemoteData::Update_TitleText)
      .Field("Update_DescriptionText", &RemoteData::Update_DescriptionText)
      .Field("Update_ButtonText", &RemoteData::Update_ButtonText)
      .Field("GDPR_Status", &RemoteData::GDPR_Status)
      .Field("GDPR_TestID", &RemoteData::GDPR_TestID)
      .Field("AdStatus", &RemoteData::AdStatus)
      .Field("TestMode", &RemoteData::TestMode)
      .Field("AlterAdsBool", &RemoteData::AlterAdsBool)
      .Field("Provider_AppOpen", &RemoteData::Provider_AppOpen)
      .Field("Provider_Banner", &RemoteData::Provider_Banner)
      .Field("Provider_InterAd", &RemoteData::Provider_InterAd)
      .Field("Provider_RewardedAd", &RemoteData::Provider_RewardedAd)
      .Field("App_Id", &RemoteData::App_Id)
      .Field("AdMob_AppOpenId", &RemoteData::AdMob_AppOpenId)
      .Field("AdMob_BannerId", &RemoteData::AdMob_BannerId)
      .Field("AdMob_InterId", &RemoteData::AdMob_InterId)
      .Field("AdMob_RewardedInterId", &RemoteData::AdMob_RewardedInterId)
      .Field("Unity_Game_ID", &RemoteData::Unity_Game_ID)
      .Field("Unity_Banner_ID", &RemoteData::Unity_Banner_ID)
      .Field("Unity_Inter_ID", &RemoteData::Unity_Inter_ID)
      .Field("Unity_Reward_ID", &RemoteData::Unity_Reward_ID);
}

namespace {

// A decimal integer with nothing but spaces around it, within 32 bits.
bool ParseDecimal(std::string_view text, int32_t& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // std::from_chars does not accept a leading plus sign, so it is removed first: " +12 " is read
  // as 12.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12a" stops at the "a" and fails, as does a number too large
  // for 32 bits. On failure out is left untouched, so the caller keeps its earlier value.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

}  // namespace

void RemoteData::Awake() {
  Session(GetEngine()).RemoteData.rC = this;
}

void RemoteData::Start() {
  // Fetching waits for Start because the services are reached through instances that they register
  // in Awake; one not yet registered would be skipped.
  FetchDataWait();
}

void RemoteData::FetchDataWait() {
  fl::Engine& engine = GetEngine();
  if (engine.InternetReachability() == fl::Reachability::None) {
    // Offline settings are applied at once, so the ads manager still gets its SetInfos call.
    SetOfflineData();
    return;
  }
  if (!engine.Service<fl::RemoteConfigClient>()) {
    // A device without the client (a test's engine) has no remote configuration at all.
    fl::Log::Verbose("no remote configuration client: offline settings");
    SetOfflineData();
    return;
  }
  // The check and the fetch answer later, when this component may be gone, so each callback tests
  // the Ref first.
  fl::Ref<RemoteData> self(this);
  auto checked = [self](fl::DependencyStatus status) {
    if (!self) return;
    self->dependencyStatus = status;
    if (status == fl::DependencyStatus::Available) {
      self->FetchDataAsync();
    } else {
      self->SetOfflineData();
      fl::Log::Warning(std::string("Could not resolve all Firebase dependencies: ") +
                       fl::DependencyStatusName(status));
    }
  };
  engine.Service<fl::RemoteConfigClient>()->CheckDependencies().Then(checked);
}

fl::AsyncTask<fl::FetchTaskResult> RemoteData::FetchDataAsync() {
  auto client = GetEngine().Service<fl::RemoteConfigClient>();
  // An empty task is returned and no callback attached, so the record stays as it was.
  if (!client) return {};
  fl::AsyncTask<fl::FetchTaskResult> task = client->FetchAsync(0.0);
  fl::Ref<RemoteData> self(this);
  task.Then([self](const fl::FetchTaskResult& result) {
    if (self) self->FetchComplete(result);
  });
  return task;
}

void RemoteData::FetchComplete(const fl::FetchTaskResult& task) {
  auto client = GetEngine().Service<fl::RemoteConfigClient>();
  if (!client) return;
  // Only the log line depends on the task's flags; what happens next is decided by the client's
  // last fetch status below.
  if (!task.cancelled && !task.faulted && task.completed)
    fl::Log::Info("Fetch completed successfully!");
  const fl::FetchInfo& info = client->Info();
  switch (info.lastFetchStatus) {
    case fl::LastFetchStatus::Success: {
      fl::Ref<RemoteData> self(this);
      // In Firebase Remote Config, fetched values reach the getters only after activation, so
      // ShowData has to wait for it. The activation's result is ignored: the values are applied
      // whether it reports true or false. The captured client is used again for the fetch time.
      client->ActivateAsync().Then([self, client](const bool&) {
        if (!self) return;
        self->ShowData();
        fl::Log::Info("Remote data loaded and ready (last fetch time " +
                      client->Info().fetchTime.ToGeneralText() + ").");
      });
      return;
    }
    case fl::LastFetchStatus::Pending:
      // A fetch still under way is not waited for; the game goes on with offline settings.
      SetOfflineData();
      fl::Log::Info("Latest Fetch call still pending.");
      return;
    case fl::LastFetchStatus::Failure:
      if (info.lastFetchFailureReason == fl::FetchFailureReason::Throttled) {
        SetOfflineData();
        fl::Log::Info("Fetch throttled until " + info.throttledEndTime.ToGeneralText());
        return;
      }
      if (info.lastFetchFailureReason == fl::FetchFailureReason::Error) {
        SetOfflineData();
        fl::Log::Info("Fetch failed for unknown reason");
        return;
      }
      // A failure for a reason other than the two above applies no settings, not even the offline
      // ones.
      break;
    case fl::LastFetchStatus::NoFetchYet:
      break;
  }
  // Not a configuration: nothing is applied and nothing set up, so ads stay off.
  filled_ = Filled::Neither;
}

// Sets ads, update check and consent flow off. The provider lists and ad unit identifiers are not
// touched, since no ad is requested while AdStatus is false.
void RemoteData::SetOfflineData() {
  MyStoreLink = fl::StoreProductLink();
  Live_Version = fl::ApplicationVersion();
  ShowRatingAfter = 400;
  AskForUpdate = false;
  GDPR_Status = false;
  Show_ShopButton = true;
  Show_PopToTestAd = false;
  AdStatus = false;
  TestMode = true;
  AlterAdsBool = false;
  GDPR_TestID.clear();
  filled_ = Filled::Offline;
  // Must stay last: SetInfos copies the values set above, and an earlier call would pass on the
  // old ones.
  if (AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get()) ads->SetInfos();
}

void RemoteData::ShowData() {
  auto client = GetEngine().Service<fl::RemoteConfigClient>();
  if (!client) return;
  // Both helpers read from the client by key; the results are stored without checks except for the
  // rating threshold and the privacy address below.
  auto text = [&](const char* key) { return client->GetString(key); };
  auto boolean = [&](const char* key) { return client->GetBoolean(key); };
  _PrivacyPolicyURL = text("_PrivacyPolicyURL");
  Update_TitleText = text("Update_TitleText");
  Update_DescriptionText = text("Update_DescriptionText");
  Update_ButtonText = text("Update_ButtonText");
  Show_PopToTestAd = boolean("_Show_PopToTestAd");
  GDPR_Status = boolean("GDPR_Status");
  GDPR_TestID = text("GDPR_TestID");
  AskForUpdate = boolean("_Ask_For_Update");
  AdStatus = boolean("_Can_ShowAds");
  AlterAdsBool = boolean("_Is_Alternate_Ads");
  TestMode = boolean("_TestMode");
  Show_ShopButton = boolean("Show_FirstAppOpen");
  Provider_AppOpen = text("Provider_AppOpen");
  Provider_Banner = text("Provider_Banner");
  Provider_InterAd = text("Provider_InterAd");
  Provider_RewardedAd = text("Provider_RewardedAd");
  Live_Version = text("Live_Version");
  const std::string rating = text("Show_Rating_After");
  // A missing or malformed number leaves the threshold as it was: "abc" after an earlier 400 keeps
  // 400 and logs a warning.
  if (!ParseDecimal(rating, ShowRatingAfter))
    fl::Log::Warning("\"Show_Rating_After\" is '" + rating +
                     "', not a decimal integer; the rating threshold stays " +
                     std::to_string(ShowRatingAfter));
  MyStoreLink = text("MyStoreLink");

  GameSession& session = Session(GetEngine());
  AdsManager* ads = session.AdsManager.Instance.Get();
  if (ads) {
    // Set directly here because SetInfos does not copy the rating threshold.
    ads->RatingInt = ShowRatingAfter;
    // A configuration without the key would leave the settings' Privacy Policy with nothing
    // to open: the deployment's address stays then.
    if (!_PrivacyPolicyURL.empty()) ads->_PrivacyPolicyURL = _PrivacyPolicyURL;
  }
  // TestMode must have been read by now, since it picks which key each AdMob identifier comes
  // from.
  const bool testMode = TestMode;
  // The Unity identifiers have one key each for both modes; that adapter gets the test flag itself
  // through SetInfos.
  Unity_Game_ID = text("Unity_Game_ID");
  Unity_Banner_ID = text("Unity_Banner_ID");
  Unity_Inter_ID = text("Unity_Inter_ID");
  Unity_Reward_ID = text("Unity_Reward_ID");
  // With TestMode true this reads "AdMob_Test_Android_AppID", otherwise "AdMob_App_ID"; the four
  // units below are chosen the same way, so the adapter reads one set of fields in either mode.
  App_Id = text(testMode ? "AdMob_Test_Android_AppID" : "AdMob_App_ID");
  AdMob_AppOpenId = text(testMode ? "AdMob_Test_Android_AppOpenID" : "AdMob_AppOpenId");
  AdMob_BannerId = text(testMode ? "AdMob_Test_Android_BannerID" : "AdMob_BannerId");
  AdMob_InterId = text(testMode ? "AdMob_Test_Android_InterID" : "AdMob_InterId");
  AdMob_RewardedInterId = text(testMode ? "AdMob_Test_Android_RVInterID" : "AdMob_RewardedInterId");
  filled_ = Filled::Remote;

  // InitGDPR reads GDPR_Status and GDPR_TestID from this record, so it can only be called once
  // they are filled. It and InitPushNotif go on through callbacks, and nothing here waits for
  // them.
  if (GoogleGDPR* consent = session.GoogleGDPR.instance.Get()) consent->InitGDPR();
  if (PushNotif* push = session.PushNotif.instance.Get()) push->InitPushNotif();
  // Comes after the identifiers are filled, because SetInfos starts the AdMob adapter, which takes
  // its ad units from this record.
  if (ads) ads->SetInfos();
}
