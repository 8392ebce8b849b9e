// The selection screen on its real scene: buttons made from the catalogue, choosing a
// cracker, the panels and the premium section (buying it, or five videos).

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/Script.h"
#include "menus/StoreController.h"
#include "platform/render/Graphic.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "services/AdsManager.h"
#include "state/CrackerCatalogue.h"
#include "state/GameSession.h"
#include "state/GameState.h"
#include "state/SceneNames.h"
#include "tests/menus/EditedAssets.h"
#include "tests/support/GameWorld.h"

namespace {

class Selection : public fltest::GameWorld {
 protected:
  void Open() {
    if (!engine) MakeEngine();
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kSelection));
    Frames(2);
  }
  StoreController* Store() { return engine->FindObjectOfType<StoreController>(); }
  AdsManager* Ads() { return Session(*engine).AdsManager.Instance.Get(); }
  // The panels of the screen that show, by name.
  std::vector<std::string> Showing() {
    std::vector<std::string> shown;
    StoreController* s = Store();
    for (auto* panel : {&s->categoryPop, &s->groundCrackerPop, &s->singleShotPop, &s->multiShotPop,
                        &s->VIPShotPop, &s->AskVipPop})
      if ((*panel)->ActiveSelf()) shown.push_back((*panel)->Name());
    return shown;
  }
  // The numbers on a panel's buttons, in their order.
  std::vector<int> Numbers(fl::Object* panel) {
    std::vector<int> numbers;
    fl::Object* buttons = panel->FindPath("Grid/Buttons");
    for (size_t i = 0; i < buttons->ChildCount(); ++i)
      numbers.push_back(std::stoi(buttons->Child(i)->Child(0)->Child(0)->Name()));
    return numbers;
  }
  std::string Alert() {
    fl::Object* banner = engine->FindObject("Alert");
    return banner ? banner->Child(0)->GetComponent<fl::Text>()->GetText() : "";
  }
};

TEST_F(Selection, EachPanelHasAButtonForEveryPlayableCrackerOfItsCategoryAndNoOther) {
  Open();
  const CrackerCatalogue& catalogue = Catalogue(*engine);
  StoreController* s = Store();
  // These strings are the panel names the catalogue uses, which are not the names of the scene
  // objects.
  const std::pair<const char*, fl::Object*> panels[] = {
      {"groundCrackerPop", s->groundCrackerPop.Get()},
      {"singleShotPop", s->singleShotPop.Get()},
      {"multiShotPop", s->multiShotPop.Get()},
      {"VIPShotPop", s->VIPShotPop.Get()},
  };
  int buttons = 0;
  for (auto& [name, panel] : panels) {
    // Collected in the catalogue's order, so the comparison checks the order of the buttons as
    // well as their numbers.
    std::vector<int> expected;
    for (const CatalogueEntry* e : catalogue.OnPanel(name))
      if (e->playable) expected.push_back(e->number);
    EXPECT_EQ(Numbers(panel), expected) << name;
    // The "Empty" object shows exactly when the category has no playable cracker.
    EXPECT_EQ(panel->FindChild("Empty")->ActiveSelf(), expected.empty()) << name;
    buttons += static_cast<int>(expected.size());
    // Each button shows its cracker's picture and name.
    fl::Object* grid = panel->FindPath("Grid/Buttons");
    for (size_t i = 0; i < grid->ChildCount(); ++i) {
      const CatalogueEntry* e = catalogue.Find(expected[i]);
      fl::Object* button = grid->Child(i);
      EXPECT_EQ(button->Child(0)->Child(0)->GetComponent<fl::Image>()->sprite.Name(), e->button);
      EXPECT_EQ(button->FindChild("Name")->GetComponent<fl::Text>()->GetText(), e->name);
    }
  }
  // Without this, a catalogue with nothing playable would pass, as each panel would match an empty
  // list.
  EXPECT_GT(buttons, 0);
  EXPECT_EQ(Showing(), std::vector<std::string>{"CategoryPop"});
}

// Every cracker's name, laid out in the game's font, stays on its card's dark name plate
// (ui/cracker_tile: x -128..128, y -161..-65 of the 300 x 370 card, its corners rounded),
// on at most two lines and without a word broken, clear of the gold frame around it.
TEST_F(Selection, EveryCrackerNameFitsOnItsCardsNamePlate) {
  Open();
  const fl::Vec2 plateMin{-128 + 12, -161 + 4}, plateMax{128 - 12, -65 - 4};
  StoreController* s = Store();
  int names = 0;
  for (fl::Object* panel : {s->groundCrackerPop.Get(), s->singleShotPop.Get(),
                            s->multiShotPop.Get(), s->VIPShotPop.Get()}) {
    fl::Object* grid = panel->FindPath("Grid/Buttons");
    for (size_t i = 0; i < grid->ChildCount(); ++i) {
      fl::Object* label = grid->Child(i)->FindChild("Name");
      auto* text = label->GetComponent<fl::Text>();
      const std::string& name = text->GetText();
      const fl::TextLayout& layout = text->Layout();
      ASSERT_FALSE(layout.estimated) << "no font to measure with";
      const fl::Transform& t = label->transform;
      fl::Vec2 half = t.size * 0.5f;
      EXPECT_GE(t.anchoredPosition.x - half.x, plateMin.x) << name;
      EXPECT_LE(t.anchoredPosition.x + half.x, plateMax.x) << name;
      EXPECT_GE(t.anchoredPosition.y - half.y, plateMin.y) << name;
      EXPECT_LE(t.anchoredPosition.y + half.y, plateMax.y) << name;
      EXPECT_LE(layout.size.x, t.size.x) << name;
      EXPECT_LE(layout.size.y, t.size.y) << name;
      size_t words = static_cast<size_t>(std::count(name.begin(), name.end(), ' ')) + 1;
      EXPECT_LE(layout.lineWidths.size(), std::min<size_t>(words, 2)) << name;
      ++names;
    }
  }
  EXPECT_GT(names, 0);
}

// A panel's list runs from under its title to the foot of the screen, covered by nothing
// of the panel (no empty strip below it), and its end scrolls clear of the banner area.
TEST_F(Selection, EveryListRunsToTheFootOfTheScreenAndEndsClearOfTheBanner) {
  Open();
  StoreController* s = Store();
  const float banner = s->BannerCanvas->transform.size.y;
  ASSERT_GT(banner, 0.0f);
  auto box = [](const fl::Object& o) {
    const fl::Transform& t = o.transform;
    fl::Vec2 a = t.LocalToWorld(t.RectMin()), b = t.LocalToWorld(t.RectMax());
    return std::pair{fl::Vec2{std::min(a.x, b.x), std::min(a.y, b.y)},
                     fl::Vec2{std::max(a.x, b.x), std::max(a.y, b.y)}};
  };
  for (fl::Object* panel : {s->groundCrackerPop.Get(), s->singleShotPop.Get(),
                            s->multiShotPop.Get(), s->VIPShotPop.Get()}) {
    SCOPED_TRACE(panel->Name());
    fl::Object* grid = panel->FindChild("Grid");
    const auto list = box(*grid);
    const fl::Vec2 low = list.first, high = list.second;
    EXPECT_LE(low.y, -fl::kCanvasSize.y / 2 + 0.5f);
    // Whatever the panel draws after its list, shown with it.
    std::function<void(fl::Object&)> check = [&](fl::Object& o) {
      if (!o.ActiveSelf()) return;
      if (auto* g = o.GetComponent<fl::Graphic>(); g && g->Enabled()) {
        auto [a, b] = box(o);
        bool overlaps = a.x < high.x && b.x > low.x && a.y < high.y && b.y > low.y;
        EXPECT_FALSE(overlaps) << o.PathName() << " covers the list";
      }
      for (size_t i = 0; i < o.ChildCount(); ++i) check(*o.Child(i));
    };
    for (size_t i = grid->SiblingIndex() + 1; i < panel->ChildCount(); ++i) check(*panel->Child(i));
    // Scrolled to its end, the last row stands above the banner area.
    fl::Object* content = panel->FindPath("Grid/Buttons");
    float lowest = 0.0f;  // below the content's top
    for (size_t i = 0; i < content->ChildCount(); ++i) {
      const fl::Transform& t = content->Child(i)->transform;
      lowest = std::min(lowest, t.anchoredPosition.y - t.size.y / 2);
    }
    EXPECT_GE(content->transform.size.y + lowest, banner);
  }
}

TEST_F(Selection, ACrackerButtonStoresItsNumberAndOpensThePlayAreaWithIt) {
  Open();
  ASSERT_TRUE(Tap("Ground"));
  ASSERT_TRUE(Tap("Cracker3"));
  Frames(2);
  EXPECT_EQ(Session(*engine).StoreController.selectedItem, 3);
  EXPECT_EQ(engine->SceneName(), scenes::kPlayArea);
  fl::Object* parent = engine->FindObject("CrackerParent");
  ASSERT_EQ(parent->ChildCount(), 1u);
  EXPECT_EQ(parent->Child(0)->Name(), "Cracker3");
}

// The second tap of a quick double tap on a category lands where the panel it opened has a
// cracker: that press began before the panel was on screen and must not choose it.
TEST_F(Selection, ADoubleTapOnACategoryOpensItsPanelAndNotTheCrackerUnderTheFinger) {
  struct Case {
    const char* label;
    bool oneFrame;        // both taps reach the game in the same frame
    bool seenBeforeShow;  // the second came while the panel's first frame was being drawn
    bool opensCracker;
  };
  const Case cases[] = {
      {"both taps in one frame", true, false, false},
      {"the second while the panel's frame was drawn", false, true, false},
      {"the second once the panel was on screen", false, false, true},
  };
  for (const Case& c : cases) {
    MakeEngine();
    Open();
    fl::Vec2 at;
    std::string error;
    ASSERT_TRUE(FindPressTarget(*engine, "Ground", at, error)) << error;
    engine->PostPointer(fl::PointerAction::Down, at);
    Frames(1);
    engine->PostPointer(fl::PointerAction::Up, at);
    if (!c.oneFrame) Frames(1);
    int64_t seen = c.seenBeforeShow ? engine->GetTime().frameCount - 1 : -1;
    engine->PostPointer(fl::PointerAction::Down, at, 0, seen);
    engine->PostPointer(fl::PointerAction::Up, at, 0, seen);
    Frames(2);
    EXPECT_EQ(engine->SceneName(), c.opensCracker ? scenes::kPlayArea : scenes::kSelection)
        << c.label;
    EXPECT_EQ(Session(*engine).StoreController.selectedItem, c.opensCracker ? 1 : 0) << c.label;
    if (c.opensCracker) continue;
    EXPECT_EQ(Showing(), std::vector<std::string>{"GroundPanel"}) << c.label;
    EXPECT_EQ(engine->HitTest(at), engine->FindObject("Cracker1")) << c.label;  // under the finger
  }
}

TEST_F(Selection, AButtonWhosePictureIsNotANumberDoesNothing) {
  Open();
  ASSERT_TRUE(Tap("Ground"));
  fl::Object* button = engine->FindObject("Cracker3");
  button->Child(0)->Child(0)->SetName("three");
  fltest::LogCapture logs;
  ASSERT_TRUE(Tap("Cracker3"));
  Frames(2);
  EXPECT_EQ(engine->SceneName(), scenes::kSelection);
  EXPECT_EQ(Session(*engine).StoreController.selectedItem, 0);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "'three'"));
}

TEST_F(Selection, EveryPanelLeadsBackToTheCategoriesAndTheHomeButtonHome) {
  const std::pair<const char*, const char*> categories[] = {
      {"Ground", "GroundPanel"}, {"Sky", "SkyPanel"}, {"Multi", "MultiPanel"}};
  for (auto& [category, panel] : categories) {
    MakeEngine();
    Open();
    ASSERT_TRUE(Tap(category));
    EXPECT_EQ(Showing(), std::vector<std::string>{panel});
    ASSERT_TRUE(Tap("BackButton"));
    EXPECT_EQ(Showing(), std::vector<std::string>{"CategoryPop"});
  }
  ASSERT_TRUE(Tap("HomeButton"));
  Frames(1);
  EXPECT_EQ(engine->SceneName(), scenes::kHome);
}

// The phone's back key goes back one screen: a panel or the offer to the category menu, the
// category menu to the home screen.
TEST_F(Selection, TheBackKeyGoesBackOneScreen) {
  struct Case {
    const char* open;  // what the player opened first; "" for the category menu itself
    bool premiumUnlocked;
    const char* showing;
  };
  const Case cases[] = {
      {"Ground", false, "GroundPanel"},  {"Sky", false, "SkyPanel"},
      {"Multi", false, "MultiPanel"},    {"Premium", false, "AskVipPop"},
      {"Premium", true, "PremiumPanel"}, {"", false, "CategoryPop"},
  };
  for (const Case& c : cases) {
    MakeEngine();
    if (c.premiumUnlocked) Prefs().SetString(keys::VipAvailability, "Yes");
    Open();
    if (*c.open) ASSERT_TRUE(Tap(c.open));
    ASSERT_EQ(Showing(), std::vector<std::string>{c.showing}) << c.showing;
    int taps = Count("OnButtonTap");
    engine->PostBackKey();
    Frames(2);
    EXPECT_EQ(Count("OnButtonTap"), taps + 1) << c.showing;
    if (*c.open) {
      EXPECT_EQ(Showing(), std::vector<std::string>{"CategoryPop"}) << c.showing;
      engine->PostBackKey();
      Frames(2);
    }
    EXPECT_EQ(engine->SceneName(), scenes::kHome) << c.showing;
  }
}

TEST_F(Selection, PremiumOpensTheOfferUntilUnlockedAndThePremiumPanelAfter) {
  Open();
  EXPECT_TRUE(Store()->vipLock->ActiveSelf());
  ASSERT_TRUE(Tap("Premium"));
  EXPECT_EQ(Showing(), std::vector<std::string>{"AskVipPop"});
  ASSERT_TRUE(Tap("Close"));
  EXPECT_EQ(Showing(), std::vector<std::string>{"CategoryPop"});

  Prefs().SetString(keys::VipAvailability, "Yes");
  // The unlock is stored and the game started again with its data, so the lock and the Premium
  // button must follow the stored "Yes".
  MakeEngine(/*freshData=*/false);
  Open();
  EXPECT_FALSE(Store()->vipLock->ActiveSelf());
  ASSERT_TRUE(Tap("Premium"));
  EXPECT_EQ(Showing(), std::vector<std::string>{"PremiumPanel"});
}

TEST_F(Selection, ThePremiumSectionCostsExactlyOneHundredThousandRupees) {
  struct Case {
    int balance;
    bool unlocks;
    int after;
  };
  // One rupee short changes nothing, the exact price leaves 0, and 250000 leaves 150000, so the
  // price is taken once and the rest is kept.
  for (Case c : {Case{99999, false, 99999}, Case{100000, true, 0}, Case{250000, true, 150000}}) {
    MakeEngine();
    Prefs().SetInt(keys::Rupees, c.balance);
    Open();
    ASSERT_TRUE(Tap("Premium"));
    ASSERT_TRUE(Tap("BuyButton"));
    EXPECT_EQ(Prefs().GetInt(keys::Rupees), c.after) << c.balance;
    EXPECT_EQ(Prefs().GetString(keys::VipAvailability) == "Yes", c.unlocks) << c.balance;
    if (c.unlocks) {
      EXPECT_EQ(Showing(), std::vector<std::string>{"PremiumPanel"}) << c.balance;
      // The label is built from the balance after the purchase, so the screen must refresh it
      // without being opened again.
      EXPECT_EQ(Store()->RupeeTxt->GetText(), GameState::RupeeLabel(c.after));
    } else {
      EXPECT_EQ(Alert(), "Not Enough Rupees..");
      EXPECT_EQ(Showing(), std::vector<std::string>{"AskVipPop"});
    }
  }
}

TEST_F(Selection, FiveVideosUnlockThePremiumSection) {
  Open();
  ASSERT_TRUE(Tap("Premium"));
  // With ads off no video comes, and nothing is counted.
  ASSERT_TRUE(Tap("WatchButton"));
  EXPECT_EQ(Prefs().GetInt(keys::VipRewards), 0);
  EXPECT_TRUE(Session(*engine).StoreController.isVIP);
  for (int video = 1; video <= 6; ++video) {
    // The offer no longer opens once unlocked; a sixth video is asked for all the same.
    if (video == 6)
      Store()->WatchVideo();
    else if (video > 1)
      ASSERT_TRUE(Tap("WatchButton"));
    Ads()->AfterRV();  // what a network does after each video that rewarded the player
    EXPECT_EQ(Store()->rewardTxt->GetText(), "(" + std::to_string(video) + "/5)");
    EXPECT_FALSE(Session(*engine).StoreController.isVIP);
    bool unlocked = video >= 5;
    EXPECT_EQ(Prefs().GetString(keys::VipAvailability) == "Yes", unlocked) << video;
    EXPECT_EQ(Showing(), std::vector<std::string>{unlocked ? "PremiumPanel" : "AskVipPop"})
        << video;
  }
}

// The network keeps the premium continuation after it has run: a reward it reports twice,
// or one that comes when no premium video was asked for, must not count toward the five.
TEST_F(Selection, OnlyAVideoAskedForCountsAndOnlyOnce) {
  struct Case {
    const char* label;
    int rewardsPerVideo;  // how many times the network reports each video's reward
    int rewardsAfter;     // rewards reported after the last video, with none asked for
    int videos;
    int counted;
    bool unlocked;
  };
  const Case cases[] = {
      {"one reward per video", 1, 0, 4, 4, false},
      {"each reward reported twice", 2, 0, 3, 3, false},
      {"a reward nobody asked for after four", 1, 1, 4, 4, false},
      {"five videos, each reported twice", 2, 0, 5, 5, true},
  };
  for (const Case& c : cases) {
    MakeEngine();
    Open();
    fltest::LogCapture logs;
    ASSERT_TRUE(Tap("Premium"));
    for (int video = 0; video < c.videos; ++video) {
      ASSERT_TRUE(Tap("WatchButton"));
      for (int r = 0; r < c.rewardsPerVideo; ++r) Ads()->AfterRV();
    }
    for (int r = 0; r < c.rewardsAfter; ++r) Ads()->AfterRV();
    EXPECT_EQ(Prefs().GetInt(keys::VipRewards), c.counted) << c.label;
    EXPECT_EQ(Prefs().GetString(keys::VipAvailability) == "Yes", c.unlocked) << c.label;
    EXPECT_EQ(Store()->rewardTxt->GetText(), "(" + std::to_string(c.counted) + "/5)") << c.label;
    EXPECT_EQ(Showing(), std::vector<std::string>{c.unlocked ? "PremiumPanel" : "AskVipPop"})
        << c.label;
    EXPECT_EQ(logs.Has(fl::LogLevel::Warning, "not counted"),
              c.rewardsPerVideo > 1 || c.rewardsAfter > 0)
        << c.label;
  }
}

TEST_F(Selection, VideosAreRefusedOfflineAndTheCountShowsWhatIsStored) {
  MakeEngine();
  Prefs().SetInt(keys::VipRewards, 3);
  Open();
  EXPECT_EQ(Store()->rewardTxt->GetText(), "(3/5)");
  ASSERT_TRUE(Tap("Premium"));
  engine->SetInternetReachability(fl::Reachability::None);
  ASSERT_TRUE(Tap("WatchButton"));
  EXPECT_EQ(Alert(), "No Net Connection..");
  EXPECT_FALSE(Session(*engine).StoreController.isVIP);
  EXPECT_FALSE(Store()->BannerCanvas->ActiveSelf());
}

TEST_F(Selection, TheBackdropIsTheStoredBackground) {
  MakeEngine();
  Prefs().SetString(keys::CurrentBg, "3");
  // Marks the first start as done, so the stored "3" is not replaced by the default background.
  Prefs().SetInt(keys::Abc, 123);
  Open();
  EXPECT_EQ(Store()->BackGround->sprite.Name(), "backgrounds/bg3");
}

// The whole catalogue made: every number a copy of a made cracker of its class (the screen
// looks only at the catalogue and which assets exist).
void MakeEveryNumber(fltest::EditedAssets& assets) {
  nlohmann::json list = fltest::EditedAssets::Real("catalogue.json")["crackers"];
  std::map<std::string, nlohmann::json> madeOfClass;
  std::vector<std::pair<int, std::string>> missing;
  namespace fs = std::filesystem;
  for (const auto& e : list) {
    int n = e["number"];
    std::string file = "resources/Crackers/" + std::to_string(n) + ".json";
    if (fs::exists(fs::path(FL_SOURCE_ASSET_DIR) / file))
      madeOfClass.emplace(e["class"], fltest::EditedAssets::Real(file));
    else
      missing.emplace_back(n, e["class"]);
  }
  for (auto& [n, cls] : missing) {
    nlohmann::json copy = madeOfClass.at(cls);
    copy["name"] = "Cracker" + std::to_string(n);
    assets.Write("resources/Crackers/" + std::to_string(n) + ".json", copy.dump());
  }
}

// With all 78 made, the four panels hold all 78 buttons, and the last of the longest panel,
// out of reach at first, is scrolled to with a finger and chosen.
TEST_F(Selection, WithEveryCrackerMadeThePanelsHoldAllAndTheLastIsReachedByScrolling) {
  fltest::EditedAssets assets;
  MakeEveryNumber(assets);
  MakeEngine(/*freshData=*/true, assets.Root());
  Prefs().SetString(keys::VipAvailability, "Yes");
  Open();
  const CrackerCatalogue& catalogue = Catalogue(*engine);
  StoreController* s = Store();
  size_t buttons = 0, longest = 0;
  fl::Object* longestPanel = nullptr;
  const std::pair<const char*, fl::Object*> panels[] = {
      {"groundCrackerPop", s->groundCrackerPop.Get()},
      {"singleShotPop", s->singleShotPop.Get()},
      {"multiShotPop", s->multiShotPop.Get()},
      {"VIPShotPop", s->VIPShotPop.Get()},
  };
  for (auto& [name, panel] : panels) {
    std::vector<int> expected;
    for (const CatalogueEntry* e : catalogue.OnPanel(name)) expected.push_back(e->number);
    EXPECT_EQ(Numbers(panel), expected) << name;
    buttons += expected.size();
    if (expected.size() > longest) {
      longest = expected.size();
      longestPanel = panel;
    }
  }
  EXPECT_EQ(buttons, 78u);
  ASSERT_EQ(longestPanel, s->groundCrackerPop.Get());
  const std::vector<int> ground = Numbers(longestPanel);
  const std::string last = "Cracker" + std::to_string(ground.back());
  ASSERT_TRUE(Tap("Ground"));
  Frames(30);
  std::string found, error;
  EXPECT_FALSE(TapObject(
      *engine, last, [this] { Frames(1); }, found, error))
      << last << " is in reach before any scrolling";
  for (int swipe = 0; swipe < 6; ++swipe) {
    ASSERT_TRUE(Drag("Grid", {0, 1200}, 20));
    Frames(40);
  }
  ASSERT_TRUE(Tap(last));
  Frames(2);
  EXPECT_EQ(Session(*engine).StoreController.selectedItem, ground.back());
  EXPECT_EQ(engine->SceneName(), scenes::kPlayArea);
}

}  // namespace
