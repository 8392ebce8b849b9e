/*
 * Drives an engine through work that is answered in real time, such as a configuration fetch or an
 * ad load, and reports the outcome as JSON. The waits share one helper that runs frames until a
 * condition holds or a time limit passes. Both reporting functions first let the configuration
 * settle, as what it says decides whether ads are on.
 */
#include "app/OnlineRuns.h"

#include <chrono>
#include <string>
#include <thread>

#include "app/Script.h"
#include "platform/ads/AdScreen.h"
#include "platform/ads/FirstAdNetwork.h"
#include "platform/ads/SecondAdNetwork.h"
#include "platform/core/Engine.h"
#include "platform/online/RemoteConfig.h"
#include "play/Controller.h"
#include "services/AdsManager.h"
#include "services/RemoteData.h"
#include "state/GameSession.h"
#include "state/GameState.h"

namespace {

using Clock = std::chrono::steady_clock;
// Longer than a fetch may take, with room for the worker threads of a busy machine.
constexpr auto kLongestWait = std::chrono::seconds(fl::kFetchTimeoutSeconds + 10);

// Frames, a little apart in real time, until `done` or the longest wait.
template <class Done>
bool FramesUntil(fl::Engine& engine, float dt, Done done) {
  // The limit is in real time, not game time, as the worker threads answer by the real clock.
  // `done` is tested before the limit, so a condition that already holds costs no frame.
  const auto until = Clock::now() + kLongestWait;
  while (!done()) {
    if (Clock::now() > until) return false;
    engine.Frame(dt);
    // Leaves the workers time to answer. Game time still moves by `dt` a pass, so 3.5 s of it at
    // 1/60 takes about 210 passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Also false when there is no RemoteData at all, which is why OnlineWorkPending checks for one
// first.
bool Settled(fl::Engine& engine) {
  RemoteData* r = Session(engine).RemoteData.rC.Get();
  return r && r->HowFilled() != RemoteData::Filled::NotYet;
}

}  // namespace

bool OnlineWorkPending(fl::Engine& engine) {
  if (engine.Service<fl::RemoteConfigClient>() && Session(engine).RemoteData.rC && !Settled(engine))
    return true;
  auto first = engine.Service<fl::FirstAdNetwork>();
  auto second = engine.Service<fl::SecondAdNetwork>();
  return (first && first->PendingLoads() > 0) || (second && second->PendingLoads() > 0);
}

// The wait's result is not looked at: after a timeout the values are reported as they stand.
// Without a RemoteData its keys are left out, and the ordered JSON keeps the rest in the order
// written here.
nlohmann::ordered_json SettleConfiguration(fl::Engine& engine, float dt) {
  FramesUntil(engine, dt, [&] { return Settled(engine); });
  nlohmann::ordered_json out;
  RemoteData* r = Session(engine).RemoteData.rC.Get();
  if (r) {
    out["MyStoreLink"] = r->MyStoreLink;
    out["Live_Version"] = r->Live_Version;
    out["ShowRatingAfter"] = r->ShowRatingAfter;
    out["Show_ShopButton"] = r->Show_ShopButton;
    out["Show_PopToTestAd"] = r->Show_PopToTestAd;
    out["_PrivacyPolicyURL"] = r->_PrivacyPolicyURL;
    out["AskForUpdate"] = r->AskForUpdate;
    out["Update_TitleText"] = r->Update_TitleText;
    out["Update_DescriptionText"] = r->Update_DescriptionText;
    out["Update_ButtonText"] = r->Update_ButtonText;
    out["GDPR_Status"] = r->GDPR_Status;
    out["GDPR_TestID"] = r->GDPR_TestID;
    out["AdStatus"] = r->AdStatus;
    out["TestMode"] = r->TestMode;
    out["AlterAdsBool"] = r->AlterAdsBool;
    out["Provider_AppOpen"] = r->Provider_AppOpen;
    out["Provider_Banner"] = r->Provider_Banner;
    out["Provider_InterAd"] = r->Provider_InterAd;
    out["Provider_RewardedAd"] = r->Provider_RewardedAd;
    out["App_Id"] = r->App_Id;
    out["AdMob_AppOpenId"] = r->AdMob_AppOpenId;
    out["AdMob_BannerId"] = r->AdMob_BannerId;
    out["AdMob_InterId"] = r->AdMob_InterId;
    out["AdMob_RewardedInterId"] = r->AdMob_RewardedInterId;
    out["Unity_Game_ID"] = r->Unity_Game_ID;
    out["Unity_Banner_ID"] = r->Unity_Banner_ID;
    out["Unity_Inter_ID"] = r->Unity_Inter_ID;
    out["Unity_Reward_ID"] = r->Unity_Reward_ID;
  }
  auto client = engine.Service<fl::RemoteConfigClient>();
  fl::FetchInfo info = client ? client->Info() : fl::FetchInfo{};
  out["fetchStatus"] = fl::LastFetchStatusName(info.lastFetchStatus);
  // Null unless the last fetch failed.
  out["failureReason"] =
      info.lastFetchStatus == fl::LastFetchStatus::Failure
          ? nlohmann::ordered_json(fl::FetchFailureReasonName(info.lastFetchFailureReason))
          : nlohmann::ordered_json(nullptr);
  AdsManager* ads = Session(engine).AdsManager.Instance.Get();
  out["RatingInt"] = ads ? nlohmann::ordered_json(ads->RatingInt) : nlohmann::ordered_json(nullptr);
  return out;
}

void WatchDouble(fl::Engine& engine, float dt, nlohmann::json& report) {
  report["doubled"] = false;
  report["adShown"] = false;
  FramesUntil(engine, dt, [&] { return Settled(engine); });
  AdsManager* ads = Session(engine).AdsManager.Instance.Get();
  if (ads && ads->AdsOn()) {
    // The second network asks for its placements 3 s of game time after it starts.
    const double from = engine.GetTime().time;
    auto first = engine.Service<fl::FirstAdNetwork>();
    auto second = engine.Service<fl::SecondAdNetwork>();
    FramesUntil(engine, dt, [&] {
      // Nothing pending means little before the second network has asked, so the time must pass
      // too: from 10.0 s, the wait cannot end until after 13.5 s.
      return engine.GetTime().time - from > 3.5 && (!first || first->PendingLoads() == 0) &&
             (!second || second->PendingLoads() == 0);
    });
  }
  fl::PrefStore& prefs = engine.Prefs();
  // The balance before the tap, to measure the reward against.
  const int32_t before = prefs.GetInt(keys::Rupees, 0);
  std::string found, error;
  if (!TapObject(
          engine, "DoubleButton", [&] { engine.Frame(dt); }, found, error)) {
    // The two false values set at the top stand, and there is no `rupeesAfter`.
    report["doubleError"] = error;
    return;
  }
  bool shown = false;
  auto* controller = engine.FindObjectOfType<Controller>();
  // A bound in frames, 100 s of game time at 1/60, so that an ad that never closes cannot hold the
  // run.
  for (int frame = 0; frame < 6000; ++frame) {
    if (fl::AdScreen* screen = engine.FindObjectOfType<fl::AdScreen>()) {
      shown = true;
      // Closed only once the reward is earned. A tap that fails is tried again on the next pass
      // while the screen is still there.
      if (screen->Rewarded())
        TapObject(
            engine, "AdClose", [&] { engine.Frame(dt); }, found, error);
    }
    const bool paused = Session(engine).AdsManager.IsAdsRunning;
    // The coin counter has reached its target; without a controller there is nothing to wait for.
    const bool counted = !controller || controller->cntInt >= controller->targerDlr;
    // At least 11 frames run first, so that the quiet moment right after the tap is not taken for
    // the end.
    if (!paused && !engine.FindObjectOfType<fl::AdScreen>() && counted && frame > 10) break;
    engine.Frame(dt);
    // A load that fell back to another network answers in real time.
    if (paused) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  engine.Prefs().RetryOwed();
  const int32_t after = prefs.GetInt(keys::Rupees, 0);
  report["adShown"] = shown;
  // Exactly 100 more counts: 250 to 350 is doubled, 250 to 300 is not.
  report["doubled"] = after - before == 100;
  report["rupeesAfter"] = after;
}
