// The home screen on its real scene: a fresh install's settings, the panels and the back
// key, the volume handles, the vibration switch and the quality button, the wallet labels,
// the privacy link.

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "menus/CoversHome.h"
#include "menus/GameManager.h"
#include "menus/HandleManage.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "services/AdsManager.h"
#include "state/DrawingQuality.h"
#include "state/GameState.h"
#include "state/ReduceFlashes.h"
#include "state/SceneNames.h"
#include "tests/support/GameWorld.h"

namespace {

class HomeScreen : public fltest::GameWorld {
 protected:
  void Open(int frames = 3) {
    if (!engine) MakeEngine();
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kHome));
    Frames(frames);
  }
  GameManager* Home() { return engine->FindObjectOfType<GameManager>(); }
  fl::Object* Find(const std::string& name) {
    fl::Object* found = nullptr;
    engine->ForEachObject([&](fl::Object& o) {
      if (o.Name() == name) found = &o;
    });
    return found;
  }
  // Found by what they carry, shown or not.
  std::vector<fl::Object*> CoveringPanels() {
    std::vector<fl::Object*> panels;
    engine->ForEachObject([&](fl::Object& o) {
      if (o.GetComponent<CoversHome>()) panels.push_back(&o);
    });
    return panels;
  }
  float HandleAt(const std::string& name) { return Find(name)->transform.anchoredPosition.x; }
  std::string Backdrop() { return Home()->BackGround->sprite.Name(); }
};

TEST_F(HomeScreen, AFreshInstallGetsItsSettingsOnceAndASecondStartKeepsThePlayers) {
  Open();
  // Abc holds 123 once a first start has written its settings; the background test at the end
  // stores it beforehand for that reason.
  EXPECT_EQ(Prefs().GetInt(keys::Abc), 123);
  EXPECT_EQ(Prefs().GetString(keys::CurrentBg), "1");
  EXPECT_EQ(Prefs().GetString(keys::CurrentLighter), "Lighter1");
  EXPECT_EQ(Prefs().GetInt(keys::Vibro), 1);
  EXPECT_EQ(Backdrop(), "backgrounds/bg1");
  EXPECT_EQ(Home()->vibroBtn->sprite.Name(), "ui/toggle_on");
  // The settings panel was enabled once, hidden again, and its handles stored both volumes.
  EXPECT_FALSE(Home()->settingPanel->ActiveSelf());
  // The handles start at 320 and 80 on the groove of 400, which gives 0.8 and 0.2.
  EXPECT_FLOAT_EQ(Prefs().GetFloat(keys::SoundPrefValue), 0.8f);
  EXPECT_FLOAT_EQ(Prefs().GetFloat(keys::MusicPrefValue), 0.2f);
  ASSERT_TRUE(Tap("SettingsButton"));
  EXPECT_FLOAT_EQ(HandleAt("SoundPref"), 320.0f);
  EXPECT_FLOAT_EQ(HandleAt("MusicPref"), 80.0f);

  // Just the handle's place is changed here. The next start has to work out the volume from it:
  // 100 / 400 = 0.25.
  Prefs().SetFloat(keys::SoundPref, 100.0f);
  Prefs().SetInt(keys::Vibro, 0);
  // Keeping the data makes this a second start, which must not put the defaults back over the
  // player's 100 and 0.
  MakeEngine(/*freshData=*/false);
  Open();
  EXPECT_FLOAT_EQ(Prefs().GetFloat(keys::SoundPref), 100.0f);
  EXPECT_FLOAT_EQ(Prefs().GetFloat(keys::SoundPrefValue), 0.25f);
  EXPECT_EQ(Prefs().GetInt(keys::Vibro), 0);
  EXPECT_EQ(Home()->vibroBtn->sprite.Name(), "ui/toggle_off");
}

// Every panel of the scene that says it covers the home panel, open in turn, and none.
TEST_F(HomeScreen, TheBackKeyQuitsOnlyFromTheBareHomePanel) {
  Open();
  const size_t panels = CoveringPanels().size();
  ASSERT_GT(panels, 0u);
  for (size_t i = 0; i <= panels; ++i) {
    MakeEngine();
    Open();
    fl::Object* open = i < panels ? CoveringPanels()[i] : nullptr;
    const std::string label = open ? open->PathName() : "no panel";
    if (open) open->SetActive(true);
    engine->PostBackKey();
    Frames(1);
    EXPECT_EQ(engine->QuitRequested(), !open) << label;
    // Nothing was closed by it either.
    if (open) EXPECT_TRUE(open->ActiveSelf()) << label;
  }
}

// What a button of the home panel opens in its place covers it, so the back key leaves it be.
TEST_F(HomeScreen, EveryPanelTheHomePanelsButtonsOpenCoversIt) {
  Open(30);  // the first gift is due at once
  std::vector<std::string> buttons;
  engine->ForEachObject([&](fl::Object& o) {
    if (o.GetComponent<fl::Button>() && o.IsDescendantOf(*Home()->homePanel))
      buttons.push_back(o.Name());
  });
  int opened = 0;
  for (const std::string& button : buttons) {
    MakeEngine();
    Open(30);
    ASSERT_TRUE(Tap(button));
    if (engine->SceneName() != scenes::kHome || Home()->homePanel->ActiveSelf()) continue;
    ++opened;
    EXPECT_NE(engine->FindObjectOfType<CoversHome>(), nullptr) << button;
    engine->PostBackKey();
    Frames(1);
    EXPECT_FALSE(engine->QuitRequested()) << button;
  }
  EXPECT_GE(opened, 3) << "the settings, the shop and the gift";
}

TEST_F(HomeScreen, SettingsOpenAndCloseInPlaceOfTheHomePanel) {
  Open();
  ASSERT_TRUE(Tap("SettingsButton"));
  EXPECT_TRUE(Home()->settingPanel->ActiveSelf());
  EXPECT_FALSE(Home()->homePanel->ActiveSelf());
  ASSERT_TRUE(Tap("Close"));
  EXPECT_FALSE(Home()->settingPanel->ActiveSelf());
  EXPECT_TRUE(Home()->homePanel->ActiveSelf());
}

TEST_F(HomeScreen, VolumeHandlesStopAtTheEndsOfTheirGroove) {
  Open();
  ASSERT_TRUE(Tap("SettingsButton"));
  // The handle starts at 320, so a drag of 900 would pass the end and is held at 400. The 40 units
  // upward are dropped, since the handle moves along x alone.
  ASSERT_TRUE(Drag("SoundPref", {900.0f, 40.0f}, 10));
  EXPECT_FLOAT_EQ(HandleAt("SoundPref"), 400.0f);
  EXPECT_FLOAT_EQ(Find("SoundPref")->transform.anchoredPosition.y, 0.0f);
  EXPECT_FLOAT_EQ(Prefs().GetFloat(keys::SoundPref), 400.0f);
  EXPECT_FLOAT_EQ(Prefs().GetFloat(keys::SoundPrefValue), 1.0f);
  // From 80 the drag would end at -820, and the handle is held at 0.
  ASSERT_TRUE(Drag("MusicPref", {-900.0f, 0.0f}, 10));
  EXPECT_FLOAT_EQ(Prefs().GetFloat(keys::MusicPref), 0.0f);
  EXPECT_FLOAT_EQ(Prefs().GetFloat(keys::MusicPrefValue), 0.0f);
  // In between, the handle follows the finger and the fill shows the volume.
  ASSERT_TRUE(Drag("MusicPref", {100.0f, 0.0f}, 5));
  EXPECT_NEAR(HandleAt("MusicPref"), 100.0f, 0.01f);
  auto* handle = Find("MusicPref")->GetComponent<HandleManage>();
  // Starting from 0, a drag of 100 gives 100 / 400 = 0.25 for both the fill and the volume. The
  // comparison allows a small error because the drag arrives in five parts.
  EXPECT_NEAR(handle->fillImg->FillAmount(), 0.25f, 1e-4f);
  EXPECT_NEAR(Prefs().GetFloat(keys::MusicPrefValue), 0.25f, 1e-4f);
}

TEST_F(HomeScreen, TheVibrationSwitchFlipsAndADamagedValueReadsAsOffWithOneWarning) {
  struct Case {
    int stored;
    bool damaged;
    const char* look;  // before the tap
    int after;
    const char* lookAfter;
  };
  const Case cases[] = {
      {1, false, "ui/toggle_on", 0, "ui/toggle_off"},
      {0, false, "ui/toggle_off", 1, "ui/toggle_on"},
      {7, true, "ui/toggle_off", 1, "ui/toggle_on"},
      {-1, true, "ui/toggle_off", 1, "ui/toggle_on"},
  };
  for (const Case& c : cases) {
    MakeEngine();
    Open();
    Prefs().SetInt(keys::Vibro, c.stored);
    MakeEngine(/*freshData=*/false);
    fltest::LogCapture logs;
    Open();
    ASSERT_TRUE(Tap("SettingsButton"));
    EXPECT_EQ(Home()->vibroBtn->sprite.Name(), c.look) << c.stored;
    ASSERT_TRUE(Tap("Toggle"));
    EXPECT_EQ(Prefs().GetInt(keys::Vibro), c.after) << c.stored;
    EXPECT_EQ(Home()->vibroBtn->sprite.Name(), c.lookAfter) << c.stored;
    ASSERT_TRUE(Tap("Toggle"));
    EXPECT_EQ(Prefs().GetInt(keys::Vibro), 1 - c.after) << c.stored;
    EXPECT_EQ(logs.Count(fl::LogLevel::Warning), c.damaged ? 1u : 0u) << c.stored;
    if (c.damaged)
      EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "\"vibro\" held " + std::to_string(c.stored)));
  }
}

// A position off the groove put the handle where no finger could reach it: it is read back
// onto the groove, said once, and the handle moves from there.
TEST_F(HomeScreen, ADamagedSliderPositionIsBroughtOntoItsGrooveWhereItCanBeDragged) {
  struct Case {
    const char* key;
    float stored;
    float at;
  };
  const Case cases[] = {
      {keys::SoundPref, 5000.0f, 400.0f},
      {keys::MusicPref, 5000.0f, 400.0f},
      {keys::SoundPref, -30.0f, 0.0f},
      {keys::MusicPref, std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {keys::SoundPref, -std::numeric_limits<float>::infinity(), 0.0f},
  };
  for (const Case& c : cases) {
    MakeEngine();
    Open();
    Prefs().SetFloat(c.key, c.stored);
    MakeEngine(/*freshData=*/false);
    fltest::LogCapture logs;
    Open();
    ASSERT_TRUE(Tap("SettingsButton"));
    EXPECT_FLOAT_EQ(HandleAt(c.key), c.at) << c.key << " " << c.stored;
    EXPECT_FLOAT_EQ(Prefs().GetFloat(c.key), c.at) << c.key << " " << c.stored;
    EXPECT_FLOAT_EQ(Prefs().GetFloat(std::string(c.key) + "Value"), c.at / 400.0f) << c.key;
    EXPECT_EQ(logs.Count(fl::LogLevel::Warning), 1u) << c.key << " " << c.stored;
    EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "\"" + std::string(c.key) + "\" held"));
    float toward = c.at > 0.0f ? -100.0f : 100.0f;
    ASSERT_TRUE(Drag(c.key, {toward, 0.0f}, 5)) << c.key << " " << c.stored;
    EXPECT_NEAR(HandleAt(c.key), c.at + toward, 0.01f) << c.key << " " << c.stored;
  }
}

// The quality button goes round auto (a fresh install's), high, medium, low; each tap is
// stored, shown on the button and drawn at at once (auto starts at high); the next start draws
// at the stored level, and a damaged value is high.
TEST_F(HomeScreen, TheQualityButtonGoesRoundTheLevelsAndTheEngineDrawsAtTheStoredOne) {
  Open();
  ASSERT_TRUE(Tap("SettingsButton"));
  auto caption = [&] { return Find("Caption")->GetComponent<fl::Text>()->GetText(); };
  EXPECT_EQ(caption(), "Auto");
  EXPECT_EQ(engine->GetQuality(), fl::Quality{});
  struct Step {
    int stored;
    const char* shown;
  };
  const Step steps[] = {{2, "High"}, {1, "Medium"}, {0, "Low"},
                        {3, "Auto"}, {2, "High"},   {1, "Medium"}};
  for (const Step& s : steps) {
    ASSERT_TRUE(Tap("Quality"));
    EXPECT_EQ(Prefs().GetInt(keys::QualityPref), s.stored);
    EXPECT_EQ(caption(), s.shown);
    EXPECT_EQ(engine->GetQuality(),
              DrawingQuality::For(static_cast<DrawingQuality::Level>(s.stored)));
  }
  EXPECT_LT(engine->GetQuality().particles, 1.0f);

  MakeEngine(/*freshData=*/false);
  EXPECT_EQ(engine->GetQuality(), DrawingQuality::For(DrawingQuality::Level::Medium));
  Prefs().SetInt(keys::QualityPref, 9);
  MakeEngine(/*freshData=*/false);
  EXPECT_EQ(engine->GetQuality(), fl::Quality{});
}

// The reduce-flashes switch starts off, each tap turns it over, stores it and shows it, and
// the next start shows what was stored.
TEST_F(HomeScreen, TheReduceFlashesSwitchIsStoredAndShown) {
  Open();
  ASSERT_TRUE(Tap("SettingsButton"));
  auto shown = [&] { return Find("FlashToggle")->GetComponent<fl::Image>()->sprite.Name(); };
  EXPECT_EQ(shown(), "ui/toggle_off");
  EXPECT_FALSE(ReduceFlashes::On(Prefs()));
  for (bool on : {true, false, true}) {
    ASSERT_TRUE(Tap("FlashToggle"));
    EXPECT_EQ(ReduceFlashes::On(Prefs()), on);
    EXPECT_EQ(shown(), on ? "ui/toggle_on" : "ui/toggle_off");
  }
  MakeEngine(/*freshData=*/false);
  Open();
  ASSERT_TRUE(Tap("SettingsButton"));
  EXPECT_EQ(shown(), "ui/toggle_on");
}

// The first start's home screen says the game flashes, with the switch on the card; the card
// goes with a tap on its close button, and no later home screen shows it, in this run or the
// next. Everything on the home screen stays in reach while it shows.
TEST_F(HomeScreen, TheFlashingLightsNoticeShowsOnceWithTheSwitchOnIt) {
  Open();
  auto notice = [&] { return Find("FlashNotice"); };
  ASSERT_NE(notice(), nullptr);
  EXPECT_TRUE(notice()->ActiveInHierarchy());
  EXPECT_EQ(Prefs().GetInt(keys::FlashNoticeSeen), 1);
  ASSERT_TRUE(Tap("NoticeFlashToggle"));
  EXPECT_TRUE(ReduceFlashes::On(Prefs()));
  ASSERT_TRUE(Tap("NoticeClose"));
  EXPECT_FALSE(notice()->ActiveSelf());
  EXPECT_TRUE(ReduceFlashes::On(Prefs())) << "closing keeps the choice";

  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "the next start" : "home again");
    if (restart) MakeEngine(/*freshData=*/false);
    Open();
    EXPECT_FALSE(notice()->ActiveInHierarchy());
  }

  // Walked past: told once is enough.
  MakeEngine();
  Open();
  ASSERT_TRUE(notice()->ActiveInHierarchy());
  ASSERT_TRUE(Tap("SettingsButton")) << "the gear beside it is in reach";
  Open();
  EXPECT_FALSE(notice()->ActiveInHierarchy());
  EXPECT_FALSE(ReduceFlashes::On(Prefs()));
}

TEST_F(HomeScreen, TheWalletLabelFollowsTheStoreWithinAFrame) {
  Open();
  Prefs().SetInt(keys::Rupees, 1234);
  // Nothing tells the screen about the change; it picks up the new balance by itself in the next
  // frame. The number is written without grouping, as 1234.
  Frames(1);
  EXPECT_EQ(Home()->RupeeText->GetText(), "<color=#FFF500><b>₹</b></color> 1234");
}

TEST_F(HomeScreen, TheBannerIsAskedForOncePerProcessAndShowsOnlyOnline) {
  Open();
  EXPECT_TRUE(Game().GameManager.BannerBool);
  EXPECT_TRUE(Home()->BannerCanvas->ActiveSelf());
  engine->SetInternetReachability(fl::Reachability::None);
  Frames(1);
  EXPECT_FALSE(Home()->BannerCanvas->ActiveSelf());
  fltest::LogCapture logs(false);
  fl::Log::SetVerbose(true);
  ASSERT_TRUE(engine->LoadSceneNow(scenes::kHome));
  Frames(2);
  fl::Log::SetVerbose(false);
  EXPECT_FALSE(logs.Has(fl::LogLevel::Verbose, "banner requested"));
}

TEST_F(HomeScreen, PrivacyOpensTheDeployedAddressWithoutABrowserInTests) {
  Open();
  ASSERT_TRUE(Tap("SettingsButton"));
  ASSERT_TRUE(Tap("Privacy"));
  ASSERT_EQ(engine->Links().Opened().size(), 1u);
  std::ifstream deployment(std::string(FL_SOURCE_ASSET_DIR) + "/deployment.json");
  EXPECT_EQ(engine->Links().Opened()[0],
            nlohmann::json::parse(deployment)["privacyPolicyUrl"].get<std::string>());
  // The ad services hand the same one to the networks that ask.
  EXPECT_EQ(Game().AdsManager.Instance->_PrivacyPolicyURL, engine->Links().Opened()[0]);
}

TEST_F(HomeScreen, AStoredBackgroundThatIsNotThereShowsTheFirstWithAWarning) {
  MakeEngine();
  // With Abc already at 123 this does not run as a first start, which would store "1" over the 99.
  Prefs().SetInt(keys::Abc, 123);
  Prefs().SetString(keys::CurrentBg, "99");
  // Capturing has to begin before Open, since the warning is given while the scene starts.
  fltest::LogCapture logs;
  Open();
  EXPECT_EQ(Backdrop(), "backgrounds/bg1");
  EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "CurrentBg '99'"));
}

}  // namespace
