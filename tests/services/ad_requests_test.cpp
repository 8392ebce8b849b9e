// Ad requests of a run with its online services: the configuration comes from a real HTTP
// server on 127.0.0.1, the simulated networks load on workers and show their ads on the
// screen, and a finger closes or skips them. Whichever way a request ends, the ad pause is
// lifted, the interstitial's continuation has run and the rewarded one only after a reward.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/AdmobManager.h"
#include "state/GameState.h"
#include "tests/services/OnlineGame.h"

namespace fltest {
// OnlineGame.h declares this component and leaves its type to be described here. The empty body
// describes no fields, so the requester document that Start() instantiates gives the type and
// nothing else.
FL_COMPONENT_TYPE(AdRequester) {}
}  // namespace fltest

namespace {

using fl::AdFailure;
using fltest::AdsOn;

// Has to equal, letter for letter, what ShownNetwork() cuts from the "Sponsor" label after the dot
// and space, because shownNetworks is compared whole: "Ad · first network" gives "first network".
constexpr const char* kFirst = "first network";
constexpr const char* kSecond = "second network";

class AdRequests : public fltest::OnlineGame {};

// Runs one request per row from a fresh start and compares three results: which ads came up,
// whether the pause is gone, and how often the continuation ran. The expected count follows the
// format: an interstitial continues once however it ends, a rewarded ad only in the rows where the
// reward was earned.
TEST_F(AdRequests, EveryOutcomeLiftsThePauseAndRunsTheContinuationItShould) {
  enum class Format { Inter, Rewarded };
  // Watches: waits out a rewarded ad, or closes an interstitial as soon as it may; Skips:
  // closes at once; Waits: leaves it to the network, which was told the viewer skips.
  enum class Viewer { Watches, Skips, Waits };
  struct Case {
    const char* what;
    Format format;
    std::string list;
    // Each entry pairs a kind of failure with the network it hits: 1 is the first network, 2 the
    // second and 0 both.
    std::vector<AdFailureOverride> fail;
    Viewer viewer;
    std::vector<std::string> shown;  // the networks whose ads came on the screen
    int continued;                   // runs of the continuation
  };
  using enum Format;
  using enum Viewer;
  // The list is used up from the left. With "Unity,AdMob,None" and a show failure on 2, the second
  // network cannot open its ad and passes "AdMob,None" on, so the first one shows. With the
  // failure on 0 the first network is reached in the same way but fails too, which ends the
  // request with nothing shown. A leading comma makes the first keyword empty, so the "Unity"
  // behind it is not tried.
  const Case cases[] = {
      {"interstitial watched", Inter, "AdMob,Unity,None", {}, Watches, {kFirst}, 1},
      {"interstitial from the second", Inter, "Unity,AdMob,None", {}, Watches, {kSecond}, 1},
      {"first fails to load: the second shows",
       Inter,
       "AdMob,Unity,None",
       {{AdFailure::Load, 1}},
       Watches,
       {kSecond},
       1},
      {"second fails to show: the first shows",
       Inter,
       "Unity,AdMob,None",
       {{AdFailure::Show, 2}},
       Watches,
       {kFirst},
       1},
      // The first network's ad that fails to open ends the request where it is.
      {"first fails to show", Inter, "AdMob,Unity,None", {{AdFailure::Show, 1}}, Watches, {}, 1},
      {"both fail to show", Inter, "Unity,AdMob,None", {{AdFailure::Show, 0}}, Watches, {}, 1},
      {"both skipped by the viewer",
       Inter,
       "AdMob,Unity,None",
       {{AdFailure::Skip, 0}},
       Waits,
       {kFirst},
       1},
      {"a list of None", Inter, "None", {}, Watches, {}, 1},
      {"an empty list", Inter, "", {}, Watches, {}, 1},
      {"a list that starts with a comma", Inter, ",Unity", {}, Watches, {}, 1},
      {"a list that runs out without None", Inter, "AdMob", {{AdFailure::Load, 0}}, Watches, {}, 1},
      {"rewarded watched to the end", Rewarded, "AdMob,Unity,None", {}, Watches, {kFirst}, 1},
      {"rewarded from the second", Rewarded, "Unity,None", {}, Watches, {kSecond}, 1},
      {"rewarded skipped before the reward", Rewarded, "AdMob,Unity,None", {}, Skips, {kFirst}, 0},
      {"second skipped before the reward", Rewarded, "Unity,None", {}, Skips, {kSecond}, 0},
      {"rewarded: first fails to load, the second rewards",
       Rewarded,
       "AdMob,Unity,None",
       {{AdFailure::Load, 1}},
       Watches,
       {kSecond},
       1},
      {"rewarded: first fails to show",
       Rewarded,
       "AdMob,Unity,None",
       {{AdFailure::Show, 1}},
       Watches,
       {},
       0},
      {"rewarded: second fails to show, the first rewards",
       Rewarded,
       "Unity,AdMob,None",
       {{AdFailure::Show, 2}},
       Watches,
       {kFirst},
       1},
      {"rewarded: both fail to load",
       Rewarded,
       "AdMob,Unity,None",
       {{AdFailure::Load, 0}},
       Watches,
       {},
       0},
      {"rewarded: the network's viewer skips",
       Rewarded,
       "AdMob,None",
       {{AdFailure::Skip, 0}},
       Waits,
       {kFirst},
       0},
      {"rewarded: the second's viewer skips",
       Rewarded,
       "Unity,None",
       {{AdFailure::Skip, 0}},
       Waits,
       {kSecond},
       0},
      {"rewarded: an empty list", Rewarded, "", {}, Watches, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both formats get the same list, so the row's format matters only for which request is made
    // below. Start() also builds a new engine and requester, so the continuation count begins at 0
    // in each row.
    Start(AdsOn({{"Provider_InterAd", c.list}, {"Provider_RewardedAd", c.list}}), c.fail);
    // A failed ASSERT inside Start() returns from Start() alone. Without this check the row would
    // go on with an engine or requester that may be null.
    if (HasFatalFailure()) return;
    // The fixture keeps this list across Start(), so without the clear a row would also see the
    // ads of the rows before it.
    shownNetworks.clear();
    if (c.format == Format::Inter)
      Ads()->ShowInterAd(Then());
    else
      Ads()->ShowRewardAd(Then());
    // The request is given a frame to bring its ad up. Going through Frame() matters, since that
    // is where shownNetworks is filled.
    Frame();
    // Rows without an ad must not tap: TapClose() would wait its full 10 s for a button and then
    // fail. Rows marked Waits do not tap either, because there the simulated network ends the ad
    // by itself.
    if (Ad() && c.viewer != Waits) {
      // An interstitial is closed as soon as its button is active, even when the viewer watches. A
      // rewarded ad that is watched goes through WatchToTheEnd(), which holds the tap back until
      // the reward is given.
      if (c.viewer == Skips || c.format == Inter)
        EXPECT_TRUE(TapClose());
      else
        EXPECT_TRUE(WatchToTheEnd());
    }
    EXPECT_TRUE(RunUntil([&] { return !Ad(); }));
    // Leaves room for late effects, so that a second ad or a second run of the continuation would
    // show up in the checks below.
    Frames(2);
    EXPECT_EQ(shownNetworks, c.shown);
    // Paused() is true if the running flag is set, the time scale is not 1 or the listener is off,
    // so this one check covers all three parts of the pause.
    EXPECT_FALSE(Paused());
    // The exact count catches a continuation that runs twice as well as one that is lost.
    EXPECT_EQ(Asker()->calls, c.continued);
  }
}

// The message is for a request that found no ad. A player who skips a rewarded ad gets no reward
// either, but has seen a video, so that row expects no message.
TEST_F(AdRequests, WhenNoNetworkHasAVideoThePlayerIsToldSo) {
  enum class Viewer { Watches, Skips };
  struct Case {
    const char* what;
    std::string list;
    std::vector<AdFailureOverride> fail;
    Viewer viewer;
    // Whether the no-video text stands on an active object once the request is over.
    bool told;
  };
  const Case cases[] = {
      {"no network has one", "AdMob,Unity,None", {{AdFailure::Load, 0}}, Viewer::Watches, true},
      {"the list names none", "None", {}, Viewer::Watches, true},
      {"an empty list", "", {}, Viewer::Watches, true},
      {"watched", "AdMob,Unity,None", {}, Viewer::Watches, false},
      {"skipped by the player", "AdMob,Unity,None", {}, Viewer::Skips, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(AdsOn({{"Provider_RewardedAd", c.list}}), c.fail);
    if (HasFatalFailure()) return;
    Ads()->ShowRewardAd(Then());
    Frame();
    if (Ad()) EXPECT_TRUE(c.viewer == Viewer::Skips ? TapClose() : WatchToTheEnd());
    EXPECT_TRUE(RunUntil([&] { return !Ad(); }));
    Frames(2);
    bool told = false;
    // Only active objects are visited, so a message that exists in the scene but is switched off
    // does not count as told.
    engine->ForEachObject(
        [&](fl::Object& o) {
          if (auto* text = o.GetComponent<fl::Text>())
            told = told || text->GetText() == AdsManager::kNoVideo;
        },
        /*activeOnly=*/true);
    EXPECT_EQ(told, c.told);
    EXPECT_FALSE(Paused());
  }
}

TEST_F(AdRequests, WhileAnAdShowsTheGameStandsStillAndIsSilent) {
  Start(AdsOn());
  ASSERT_FALSE(HasFatalFailure());
  Ads()->ShowRewardAd(Then());
  Frame();
  ASSERT_NE(Ad(), nullptr);
  EXPECT_TRUE(Session(*engine).AdsManager.IsAdsRunning);
  EXPECT_EQ(engine->GetTime().timeScale, 0.0f);
  EXPECT_FALSE(engine->GetSystem<fl::AudioSystem>()->ListenerOn());
  // The six frames below add up to 0.1 s of an ad that lasts 0.5 s, so it is still up when its
  // countdown is read again. The time scale is 0 meanwhile, so the countdown cannot depend on
  // scaled game time.
  const float countdown = Ad()->Remaining();
  Frames(6);
  EXPECT_LT(Ad()->Remaining(), countdown) << "the ad's countdown runs while the game stands";
  ASSERT_TRUE(WatchToTheEnd());
  EXPECT_FALSE(Paused());
}

// Silence during an ad comes from switching the listener off, so the stored volume has to read
// 0.35 both while the ad is up and after it closes. The default of -1 would reveal a key that had
// been removed.
TEST_F(AdRequests, ThePauseLeavesTheMusicSliderWhereThePlayerPutIt) {
  Start(AdsOn());
  ASSERT_FALSE(HasFatalFailure());
  engine->Prefs().SetFloat(keys::MusicPref, 0.35f);
  Ads()->ShowInterAd(Then());
  Frame();
  ASSERT_NE(Ad(), nullptr);
  EXPECT_FLOAT_EQ(engine->Prefs().GetFloat(keys::MusicPref, -1.0f), 0.35f);
  ASSERT_TRUE(TapClose());
  EXPECT_FLOAT_EQ(engine->Prefs().GetFloat(keys::MusicPref, -1.0f), 0.35f);
}

TEST_F(AdRequests, AlternationTakesTurnsAcrossBothFormatsWhateverTheLists) {
  // The lists would send everything to the second network; alternation ignores them.
  Start(AdsOn({{"_Is_Alternate_Ads", true},
               {"Provider_InterAd", "Unity,None"},
               {"Provider_RewardedAd", "Unity,None"}}));
  ASSERT_FALSE(HasFatalFailure());
  shownNetworks.clear();
  for (int i = 0; i < 2; ++i) {
    Ads()->ShowInterAd(Then());
    Frame();
    ASSERT_TRUE(TapClose());
    // The next request has to wait until the old ad is gone and the pending loads are done;
    // otherwise the network whose turn it is might have no ad ready.
    ASSERT_TRUE(RunUntil([&] { return !Ad() && !OnlineWorkPending(*engine); }));
  }
  Ads()->ShowRewardAd(Then());
  Frame();
  ASSERT_TRUE(WatchToTheEnd());
  // Two interstitials take the first and second network, and the rewarded ad comes back to the
  // first. Following the lists would have given the second network three times.
  EXPECT_EQ(shownNetworks, (std::vector<std::string>{kFirst, kSecond, kFirst}));
  EXPECT_EQ(Asker()->calls, 3);
}

TEST_F(AdRequests, AnUnknownKeywordGoesToTheFirstNetworkWhenRoutingButEndsAFallback) {
  struct Case {
    const char* list;
    std::vector<std::string> shown;
  };
  // The first network has no ad: what comes after it in the list decides.
  const Case cases[] = {
      {"Bogus,Unity,None", {kSecond}},  // routed to the first, which falls back on "Unity"
      {"AdMob,Bogus,Unity", {}},        // the fallback meets "Bogus" and ends the request
      {"AdMob,Unity", {kSecond}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // Load failure on network 1 leaves the second as the only one with an ad, so an ad on the
    // screen proves that the list was followed as far as "Unity".
    Start(AdsOn({{"Provider_InterAd", c.list}}), {{AdFailure::Load, 1}});
    if (HasFatalFailure()) return;
    shownNetworks.clear();
    Ads()->ShowInterAd(Then());
    Frame();
    if (Ad()) EXPECT_TRUE(TapClose());
    EXPECT_TRUE(RunUntil([&] { return !Ad(); }));
    EXPECT_EQ(shownNetworks, c.shown);
    // The count is 1 in the row that shows nothing as well: a fallback that ends on an unknown
    // keyword still lets the interstitial's caller go on.
    EXPECT_EQ(Asker()->calls, 1);
    EXPECT_FALSE(Paused());
  }
}

TEST_F(AdRequests, OfflineOrWithAdsOffNoAdShowsAndOnlyTheInterstitialContinues) {
  struct Case {
    const char* what;
    nlohmann::json config;
    fl::Reachability reachability;
  };
  const Case cases[] = {
      {"ads off", AdsOn({{"_Can_ShowAds", false}}), fl::Reachability::LocalNetwork},
      {"offline", AdsOn(), fl::Reachability::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.config, {}, c.reachability);
    if (HasFatalFailure()) return;
    Ads()->ShowInterAd(Then());
    // No frame has run since the request, so the count can only come from a direct call.
    EXPECT_EQ(Asker()->calls, 1) << "the interstitial's continuation runs inside the call";
    EXPECT_FALSE(Paused());
    Ads()->ShowRewardAd(Then());
    // Half a second of frames gives an ad that comes late the time to appear. The count then stays
    // at the interstitial's 1, as the refused rewarded request adds nothing.
    Frames(30);
    EXPECT_EQ(Ad(), nullptr);
    EXPECT_EQ(Asker()->calls, 1);
    EXPECT_FALSE(Paused());
  }
}

TEST_F(AdRequests, TheFetchedRecordFillsTheFirstNetworksUnitsByTestMode) {
  // Test and live units stand side by side with different prefixes, so a value taken from the
  // wrong set shows at once. The Unity ids have a single form and are expected unchanged in both
  // modes.
  const nlohmann::json units = {{"AdMob_Test_Android_AppID", "test-app"},
                                {"AdMob_App_ID", "live-app"},
                                {"AdMob_Test_Android_AppOpenID", "test-open"},
                                {"AdMob_AppOpenId", "live-open"},
                                {"AdMob_Test_Android_BannerID", "test-banner"},
                                {"AdMob_BannerId", "live-banner"},
                                {"AdMob_Test_Android_InterID", "test-inter"},
                                {"AdMob_InterId", "live-inter"},
                                {"AdMob_Test_Android_RVInterID", "test-rv"},
                                {"AdMob_RewardedInterId", "live-rv"},
                                {"Unity_Game_ID", "game"},
                                {"Unity_Inter_ID", "inter"},
                                {"Unity_Reward_ID", "reward"},
                                {"Unity_Banner_ID", "banner"}};
  for (bool testMode : {true, false}) {
    SCOPED_TRACE(testMode ? "test mode" : "live");
    nlohmann::json config = AdsOn(units);
    // Set after AdsOn(), which has already put true under this key.
    config["_TestMode"] = testMode;
    Start(config);
    if (HasFatalFailure()) return;
    RemoteData* r = Record();
    const std::string mode = testMode ? "test-" : "live-";
    EXPECT_EQ(r->App_Id, mode + "app");
    EXPECT_EQ(r->AdMob_AppOpenId, mode + "open");
    EXPECT_EQ(r->AdMob_BannerId, mode + "banner");
    EXPECT_EQ(r->AdMob_InterId, mode + "inter");
    EXPECT_EQ(r->AdMob_RewardedInterId, mode + "rv");
    EXPECT_EQ(r->Unity_Game_ID, "game");
    EXPECT_EQ(r->Unity_Inter_ID, "inter");
    EXPECT_EQ(r->Unity_Reward_ID, "reward");
    EXPECT_EQ(r->Unity_Banner_ID, "banner");
    EXPECT_EQ(r->TestMode, testMode);
    EXPECT_EQ(Session(*engine).AdmobManager.Instance->IsTestAd, testMode);
  }
}

TEST_F(AdRequests, TheRatingThresholdIsTakenOnlyFromADecimalInteger) {
  struct Case {
    nlohmann::json value;
    int ratingInt;  // the orchestration's threshold after the start-up
    bool warned;
  };
  // Anything else leaves the record's threshold at its starting value, 400, and that is
  // what the orchestration takes.
  const Case cases[] = {
      {"25", 25, false},    {" 7 ", 7, false}, {"-3", -3, false},  {"abc", 400, true},
      {"12abc", 400, true}, {"", 400, true},   {"2.5", 400, true}, {"99999999999", 400, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    // Has to exist before Start(), because the warning is logged while the fetched record is read
    // during start-up.
    fltest::LogCapture logs;
    Start(AdsOn({{"Show_Rating_After", c.value}}));
    if (HasFatalFailure()) return;
    EXPECT_EQ(Ads()->RatingInt, c.ratingInt);
    EXPECT_EQ(logs.Has(fl::LogLevel::Warning, "Show_Rating_After"), c.warned);
    EXPECT_TRUE(Ads()->AdsOn()) << "what comes after the threshold is still read and started";
  }
}

// With a threshold of 3, a request is made when a counter becomes exactly 3 and not again at 4.
// The two counters are stored under separate keys, so each brings its own request.
TEST_F(AdRequests, EachReviewCounterAsksOnceWhenItReachesTheThreshold) {
  Start(AdsOn({{"Show_Rating_After", "3"}}));
  ASSERT_FALSE(HasFatalFailure());
  AndroidReviewer* reviewer = Session(*engine).AndroidReviewer.Instance.Get();
  ASSERT_NE(reviewer, nullptr);
  // The play area counts visits under "RATIngPref", the scene bindings under "StoreReviewInt".
  engine->Prefs().SetInt(keys::StoreReviewInt, 1);
  Ads()->ReviewCountDown();  // 2
  EXPECT_EQ(reviewer->requests, 0);
  Ads()->ReviewCountDown();  // 3
  EXPECT_EQ(reviewer->requests, 1);
  Ads()->ReviewCountDown();  // 4
  EXPECT_EQ(reviewer->requests, 1);

  engine->Prefs().SetInt(keys::RatingVisits, 1);
  Session(*engine).StoreController.selectedItem = 1;
  // The stored count is 1 and each load of the play area adds one, so the loop variable equals the
  // count. The reviewer still holds the request from the first counter, hence 1 at visit 2 and 2
  // from visit 3 on.
  for (int visit = 2; visit <= 4; ++visit) {
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kPlayArea));
    Frames(3);
    EXPECT_EQ(reviewer->requests, visit >= 3 ? 2 : 1) << "visit " << visit;
  }
}

}  // namespace
