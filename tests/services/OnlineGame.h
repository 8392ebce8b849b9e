#pragma once
// The real game with its online services: a configuration served by a real HTTP server on
// 127.0.0.1, the two simulated ad networks (quick loads, short ads), the start-up of the
// loading scene through to home, and a finger for the ads' buttons through the engine's
// input path. Loads and fetches answer on worker threads in real time, so the frames keep
// a little apart while the test waits for them.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "app/OnlineRuns.h"
#include "app/Script.h"
#include "platform/ads/AdScreen.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/documents/Document.h"
#include "platform/render/Text.h"
#include "services/AdsManager.h"
#include "services/AndroidReviewer.h"
#include "services/RemoteData.h"
#include "state/GameSession.h"
#include "state/SceneNames.h"
#include "tests/support/ConfigServer.h"
#include "tests/support/TestWorld.h"

namespace fltest {

// Stands in for a screen that asks for an ad: counts how often its continuation ran.
class AdRequester : public fl::Component {
  FL_COMPONENT(AdRequester)
 public:
  int calls = 0;
  void Done() { ++calls; }
};
// (its type is described in the one test file that includes this)

class OnlineGame : public ::testing::Test {
 protected:
  void TearDown() override { engine.reset(); }

  // A fresh run against `config` (served as a flat document), its networks behaving as
  // `fail` says, until the record is settled, the networks have loaded and home shows.
  void Start(const nlohmann::json& config, std::vector<AdFailureOverride> fail = {},
             fl::Reachability reachability = fl::Reachability::LocalNetwork) {
    engine.reset();
    server.Serve("/config", config.dump());
    OnlineSetup setup;
    setup.enabled = true;
    setup.configUrl = server.Url("/config");
    setup.reachability = reachability;
    setup.adsFail = std::move(fail);
    setup.adLoadSeconds = 0.02f;
    setup.adSeconds = 0.5f;
    fl::EngineOptions options = GameOptions(setup);
    options.componentTypes.push_back([](fl::ComponentRegistry& r) { r.Add<AdRequester>(); });
    std::error_code ec;
    std::filesystem::remove_all(data.Path() + "/prefs.sqlite3", ec);
    options.dataDir = data.Path();
    options.assetRoot = FL_SOURCE_ASSET_DIR;
    engine = std::make_unique<fl::Engine>(options);
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kLoading));
    ASSERT_TRUE(RunUntil([&] {
      RemoteData* r = Record();
      return r && r->HowFilled() != RemoteData::Filled::NotYet && !OnlineWorkPending(*engine) &&
             engine->FindObject("Home");
    }));
    Frames(5);
    ASSERT_EQ(Ad(), nullptr) << "no ad is on the screen before the test asks for one";
    requester = engine->Instantiate(fl::MakeDocument(
        "requester.json", {{"name", "Requester"}, {"components", {{{"type", "AdRequester"}}}}}));
    ASSERT_NE(requester, nullptr);
    engine->DontDestroyOnLoad(requester);
  }

  void Frame() {
    engine->Frame(1.0f / 60.0f);
    if (fl::AdScreen* ad = Ad()) {
      std::string network = ShownNetwork();
      if (shownNetworks.empty() || lastAd != ad) shownNetworks.push_back(network);
      lastAd = ad;
    } else {
      lastAd = nullptr;
    }
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames, a little apart in real time, until `done`, for at most 10 s.
  template <class Done>
  bool RunUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  fl::AdScreen* Ad() { return engine->FindObjectOfType<fl::AdScreen>(); }
  // "first network" or "second network", as the ad on the screen says.
  std::string ShownNetwork() {
    fl::Object* sponsor = engine->FindObject("Sponsor");
    fl::Text* text = sponsor ? sponsor->GetComponent<fl::Text>() : nullptr;
    if (!text) return "?";
    const std::string& label = text->GetText();
    return label.substr(label.find("· ") == std::string::npos ? 0 : label.find("· ") + 3);
  }
  // The close (or skip) button of the ad on the screen, pressed by a finger.
  bool TapClose() {
    if (!RunUntil([&] {
          fl::Object* close = engine->FindObject("AdClose");
          return close && close->ActiveInHierarchy();
        }))
      return false;
    std::string found, error;
    return TapObject(
        *engine, "AdClose", [this] { Frame(); }, found, error);
  }
  // Waits out a rewarded ad's countdown, then closes it.
  bool WatchToTheEnd() {
    fl::AdScreen* ad = Ad();
    if (!ad) return false;
    if (!RunUntil([&] { return !Ad() || Ad()->Rewarded(); })) return false;
    return !Ad() || TapClose();
  }

  RemoteData* Record() { return Session(*engine).RemoteData.rC.Get(); }
  AdsManager* Ads() { return Session(*engine).AdsManager.Instance.Get(); }
  AdRequester* Asker() { return requester->GetComponent<AdRequester>(); }
  Continuation Then() { return Continuation(Asker(), &AdRequester::Done); }
  bool Paused() {
    auto* audio = engine->GetSystem<fl::AudioSystem>();
    return Session(*engine).AdsManager.IsAdsRunning || engine->GetTime().timeScale != 1.0f ||
           (audio && !audio->ListenerOn());
  }

  ConfigServer server;
  TempDir data;
  std::unique_ptr<fl::Engine> engine;
  fl::Object* requester = nullptr;
  std::vector<std::string> shownNetworks;
  fl::AdScreen* lastAd = nullptr;
};

// A configuration with ads on and every other choice left to the test.
inline nlohmann::json AdsOn(nlohmann::json more = nlohmann::json::object()) {
  nlohmann::json config = {{"_Can_ShowAds", true},
                           {"_TestMode", true},
                           {"Show_FirstAppOpen", false},
                           {"Show_Rating_After", "10"},
                           {"Provider_AppOpen", "None"},
                           {"Provider_Banner", "None"},
                           {"Provider_InterAd", "AdMob,Unity,None"},
                           {"Provider_RewardedAd", "AdMob,Unity,None"},
                           {"AdMob_Test_Android_AppOpenID", "test-open"},
                           {"AdMob_Test_Android_BannerID", "test-banner"},
                           {"AdMob_Test_Android_InterID", "test-inter"},
                           {"AdMob_Test_Android_RVInterID", "test-rv"},
                           {"Unity_Game_ID", "game"},
                           {"Unity_Banner_ID", "banner"},
                           {"Unity_Inter_ID", "inter"},
                           {"Unity_Reward_ID", "reward"}};
  config.update(more);
  return config;
}

}  // namespace fltest
