// The shop on the real home screen: its page-snapping carousels, the lighter and background
// cards with the buttons each rule shows, buying, using and the rewarded path.

#include <string>
#include <vector>

#include "menus/CheckBg.h"
#include "menus/CheckLighter.h"
#include "menus/DailyReward.h"
#include "menus/GameManager.h"
#include "menus/scrollScript.h"
#include "platform/dates/DateTime.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "state/GameState.h"
#include "state/SceneNames.h"
#include "tests/support/GameWorld.h"

namespace {

class Shop : public fltest::GameWorld {
 protected:
  int64_t now = 0;  // the wall clock of tests that set one
  // The home screen with the shop open on its lighter page (or its background page).
  void OpenShop(bool backgrounds = false) {
    if (!engine) MakeEngine();
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kHome));
    Frames(2);
    ASSERT_TRUE(Tap("ShopButton"));
    if (backgrounds) ASSERT_TRUE(Tap("ThemeTab"));
    Frames(2);
  }
  fl::Object* Panel(bool backgrounds = false) {
    return engine->FindObject(backgrounds ? "ThemePanel" : "LighterPanel");
  }
  scrollScript* Carousel(bool backgrounds = false) {
    return Panel(backgrounds)->GetComponent<scrollScript>();
  }
  fl::Object* Card(int n, bool backgrounds = false) {
    return Panel(backgrounds)->FindPath("Cards/" + std::to_string(n));
  }
  // The one button the card shows.
  std::string Showing(int n, bool backgrounds = false) {
    std::string shown;
    for (const char* b : {"Locked", "Buy", "Use", "Used", "Watch"})
      if (Card(n, backgrounds)->FindChild(b)->ActiveSelf())
        shown += (shown.empty() ? "" : "+") + std::string(b);
    return shown;
  }
  bool Marker(int n, bool backgrounds = false) {
    return Card(n, backgrounds)->Child(8)->ActiveSelf();
  }
  std::string Requirement(int n) {
    return Card(n)->FindChild("ReqText")->GetComponent<fl::Text>()->GetText();
  }
  bool HomeIndicator() { return engine->FindObjectOfType<GameManager>()->AlertObj->ActiveSelf(); }
  // Presses the page's Next arrow until `page` is the current one.
  void GoTo(int page, bool backgrounds = false) {
    while (Carousel(backgrounds)->currentPage < page) {
      ASSERT_TRUE(Tap("Next"));
      Frames(40);
    }
  }
  float PageAlpha(int n, bool backgrounds = false) {
    return Card(n, backgrounds)->GetComponent<fl::Image>()->color.a;
  }
  float PageScale(int n, bool backgrounds = false) {
    return Card(n, backgrounds)->transform.localScale.x;
  }
  std::vector<std::string> Alerts() {
    std::vector<std::string> captions;
    engine->ForEachObject([&](fl::Object& o) {
      if (o.Name() == "Alert" && !o.IsDestroyed())
        captions.push_back(o.Child(0)->GetComponent<fl::Text>()->GetText());
    });
    return captions;
  }
};

// Each case gets its own engine and opens one carousel. Stored choices count from 1 and pages from
// 0, so Lighter3 must open on page 2 and background 4 on page 3.
TEST_F(Shop, EachCarouselOpensOnTheStoredChoiceWithOnlyThatPageEnlarged) {
  struct Case {
    bool backgrounds;
    const char* key;
    const char* stored;
    int page;
  };
  for (Case c :
       {Case{false, keys::CurrentLighter, "Lighter3", 2}, Case{true, keys::CurrentBg, "4", 3}}) {
    MakeEngine();
    Prefs().SetInt(keys::Abc, 123);  // no first-run defaults over what the test stored
    // Both choices first get a plain value and the case then overwrites its own key, so these
    // writes must stay in this order.
    Prefs().SetString(keys::CurrentBg, "1");
    Prefs().SetString(keys::CurrentLighter, "Lighter1");
    Prefs().SetString(c.key, c.stored);
    OpenShop(c.backgrounds);
    EXPECT_EQ(Carousel(c.backgrounds)->currentPage, c.page) << c.stored;
    int pages = static_cast<int>(Carousel(c.backgrounds)->pageCount);
    // Looks at each page rather than just the middle one, so a second enlarged or fully opaque
    // card would fail too.
    for (int i = 0; i < pages; ++i) {
      bool middle = i == c.page;
      EXPECT_FLOAT_EQ(PageScale(i + 1, c.backgrounds), middle ? 1.0f : 0.8f) << i;
      EXPECT_FLOAT_EQ(PageAlpha(i + 1, c.backgrounds), middle ? 1.0f : 0.25f) << i;
    }
    // The description of that page only.
    fl::Object* descriptions =
        engine->FindObject(c.backgrounds ? "BgDescription" : "LighterDescription");
    // Descriptions are taken by child index, which equals the zero-based page, unlike the card
    // names used above.
    for (int i = 0; i < pages; ++i)
      EXPECT_EQ(descriptions->Child(i)->ActiveSelf(), i == c.page) << i;
    // The page sits in the middle of the carousel.
    EXPECT_NEAR(Card(c.page + 1, c.backgrounds)->transform.WorldPosition().x, 0.0f, 0.5f);
  }
}

TEST_F(Shop, FastSideSwipesTurnAPageAndOtherDragsSettleOnTheNearestOne) {
  struct Case {
    float dx, dy;
    float seconds;
    int page;  // from page 1
  };
  const Case cases[] = {
      {-60, 0, 0.2f, 2},   // a short quick flick to the left goes on
      {60, 0, 0.2f, 0},    // and to the right goes back
      {-60, 40, 0.2f, 2},  // mostly sideways is sideways
      {0, -300, 0.2f, 1},  // a quick flick up or down turns nothing
      {10, 300, 0.2f, 1}, {-40, -200, 0.2f, 1},
      {-300, 0, 0.5f, 2},  // slow: nearer the next page than this one
      {-150, 0, 0.5f, 1},  // slow: still nearer this one
      {200, 0, 0.5f, 1},
  };
  for (const Case& c : cases) {
    MakeEngine();
    OpenShop();
    GoTo(1);
    ASSERT_TRUE(Drag("LighterPanel", {c.dx, c.dy}, static_cast<int>(c.seconds * 60)));
    Frames(60);
    EXPECT_EQ(Carousel()->currentPage, c.page) << c.dx << ", " << c.dy << " over " << c.seconds;
    EXPECT_FALSE(Carousel()->lerp);
    EXPECT_NEAR(Card(c.page + 1)->transform.WorldPosition().x, 0.0f, 0.5f) << c.dx;
    // The page in the middle is the enlarged one, its description shows and the arrows
    // dim by it, whether it was reached by a swipe or by a slow drag.
    EXPECT_EQ(Carousel()->middleObject.Get(), Card(c.page + 1)) << c.dx;
    EXPECT_FLOAT_EQ(PageScale(c.page + 1), 1.0f) << c.dx;
    fl::Object* descriptions = engine->FindObject("LighterDescription");
    for (int i = 0; i < Carousel()->pageCount; ++i)
      EXPECT_EQ(descriptions->Child(i)->ActiveSelf(), i == c.page) << c.dx << " page " << i;
    float prevAlpha = Panel()->FindChild("Prev")->GetComponent<fl::Image>()->color.a;
    EXPECT_FLOAT_EQ(prevAlpha, c.page == 0 ? 0.5f : 1.0f) << c.dx;
  }
}

TEST_F(Shop, ArrowsDimAtTheEndsAndADimmedArrowRefusesWithoutMoving) {
  OpenShop();
  fl::Object* prev = Panel()->FindChild("Prev");
  fl::Object* next = Panel()->FindChild("Next");
  EXPECT_FLOAT_EQ(prev->GetComponent<fl::Image>()->color.a, 0.5f);
  EXPECT_FLOAT_EQ(next->GetComponent<fl::Image>()->color.a, 1.0f);
  // Declared before the listener that fills it by reference, so that it is destroyed after the
  // listener.
  std::vector<std::string> ops;
  auto listening =
      SoundManager::Listen(*engine, [&ops](std::string_view op) { ops.emplace_back(op); });
  ASSERT_TRUE(Tap("Prev"));
  EXPECT_EQ(ops, std::vector<std::string>{"OnNotAvailable"});
  EXPECT_EQ(Carousel()->currentPage, 0);
  int last = Carousel()->pageCount - 1;
  GoTo(last);
  EXPECT_FLOAT_EQ(next->GetComponent<fl::Image>()->color.a, 0.5f);
  EXPECT_FLOAT_EQ(prev->GetComponent<fl::Image>()->color.a, 1.0f);
  // Drops the refusal recorded above and whatever the page turns added, so the next comparison
  // sees the last tap alone.
  ops.clear();
  ASSERT_TRUE(Tap("Next"));
  // Gives a page turn that should not have started time to show up in currentPage.
  Frames(30);
  EXPECT_EQ(ops, std::vector<std::string>{"OnNotAvailable"});
  EXPECT_EQ(Carousel()->currentPage, last);
}

TEST_F(Shop, EveryLighterRuleShowsItsButtonsItsMarkerAndWhatItCounts) {
  struct Case {
    const char* what;
    int card;
    std::vector<std::pair<const char*, int>> ints;
    const char* shows;
    bool marker;
    const char* requirement;  // the requirement label; "" to skip
    bool counted;             // the label shows
  };
  const Case cases[] = {
      {"9 ground bursts", 2, {{keys::GroundShots, 9}}, "Locked", false, "9/10", true},
      {"4 ground bursts", 2, {{keys::GroundShots, 4}}, "Locked", false, "4/10", true},
      {"10 ground bursts", 2, {{keys::GroundShots, 10}}, "Use", true, "", false},
      {"10 sky shots", 3, {{keys::SkyShots, 10}}, "Use", true, "", false},
      {"ground bursts do not count for sky",
       3,
       {{keys::GroundShots, 50}},
       "Locked",
       false,
       "0/10",
       true},
      {"10 multi shots", 4, {{keys::MultiSkyShots, 10}}, "Use", true, "", false},
      {"no video yet", 5, {}, "Watch", false, "0/1", false},
      {"one video", 5, {{"LighterReward5", 1}}, "Use", true, "", false},
      {"299 of 300 rupees", 6, {{keys::Rupees, 299}}, "Locked", false, "299/300", false},
      {"300 of 300 rupees", 6, {{keys::Rupees, 300}}, "Buy", true, "300/300", false},
      {"first day", 8, {}, "Locked", false, "0/3", true},
      {"used before", 2, {{keys::GroundShots, 10}, {"2AlertLg", 10}}, "Use", false, "", false},
  };
  for (const Case& c : cases) {
    MakeEngine();
    for (auto& [key, value] : c.ints) Prefs().SetInt(key, value);
    OpenShop();
    EXPECT_EQ(Showing(c.card), c.shows) << c.what;
    EXPECT_EQ(Marker(c.card), c.marker) << c.what;
    if (c.marker) EXPECT_TRUE(HomeIndicator()) << c.what;
    if (*c.requirement) EXPECT_EQ(Requirement(c.card), c.requirement) << c.what;
    EXPECT_EQ(Card(c.card)->FindChild("ReqText")->ActiveSelf(), c.counted) << c.what;
    // Available items say so in their title and drop the lock.
    bool available = std::string(c.shows) == "Use";
    EXPECT_EQ(Card(c.card)->Child(7)->ActiveSelf(), !available) << c.what;
    if (available)
      EXPECT_EQ(Card(c.card)->FindChild("Text")->GetComponent<fl::Text>()->GetText(), "Unlocked");
  }
}

// The badge on the home screen's shop button is what sends a player to a new lighter, so it
// shows from what is stored, before the shop has been opened in this run, and the shop's
// cards then agree with it.
TEST_F(Shop, TheShopsNewItemBadgeShowsOnTheHomeScreenBeforeTheShopIsOpened) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, int>> ints;
    std::vector<std::pair<const char*, const char*>> texts;
    int daysSinceFirstStart;
    bool badge;
  };
  const Case cases[] = {
      {"a fresh install", {}, {}, 0, false},
      {"10 ground bursts", {{keys::GroundShots, 10}}, {}, 0, true},
      {"10 ground bursts, used", {{keys::GroundShots, 10}, {"2AlertLg", 10}}, {}, 0, false},
      {"9 ground bursts", {{keys::GroundShots, 9}}, {}, 0, false},
      {"10 multi shots", {{keys::MultiSkyShots, 10}}, {}, 0, true},
      {"one video", {{"LighterReward5", 1}}, {}, 0, true},
      {"299 rupees", {{keys::Rupees, 299}}, {}, 0, false},
      {"300 rupees", {{keys::Rupees, 300}}, {}, 0, true},
      {"300 rupees, bought", {{keys::Rupees, 300}}, {{"LighterName6", "IsAvailable"}}, 0, false},
      {"three days", {}, {}, 3, true},
  };
  for (const Case& c : cases) {
    MakeEngine();
    for (auto& [key, value] : c.ints) Prefs().SetInt(key, value);
    for (auto& [key, value] : c.texts) Prefs().SetString(key, value);
    if (c.daysSinceFirstStart)
      Prefs().SetString(keys::DateInitialized,
                        fl::DateTime::Now().AddDays(-c.daysSinceFirstStart).ToGeneralText());
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kHome));
    Frames(2);
    EXPECT_EQ(HomeIndicator(), c.badge) << c.what;
    // Worked out without storing what only the cards' own evaluation stores.
    for (int n = 1; n <= 8; ++n)
      if (c.texts.empty())
        EXPECT_FALSE(Prefs().HasKey("LighterName" + std::to_string(n))) << c.what;
    ASSERT_TRUE(Tap("ShopButton"));
    Frames(2);
    EXPECT_EQ(HomeIndicator(), c.badge) << c.what << ", in the shop";
  }
}

// A purchase turns the badge off, though what is left may buy the next lighter: back on the
// home screen the badge says so.
TEST_F(Shop, BackFromTheShopTheBadgeShowsALighterThatIsStillNew) {
  MakeEngine();
  Prefs().SetInt(keys::Rupees, 1800);
  OpenShop();
  GoTo(5);
  ASSERT_TRUE(Tap("6/Buy"));
  ASSERT_EQ(Prefs().GetInt(keys::Rupees), 1500);  // the price of lighter 7
  ASSERT_TRUE(Tap("Close"));
  EXPECT_TRUE(HomeIndicator());
}

TEST_F(Shop, AGiftThatMakesALighterAffordableShowsTheBadgeWhenItsPanelCloses) {
  MakeEngine();
  Prefs().SetInt(keys::Rupees, 280);
  ASSERT_TRUE(engine->LoadSceneNow(scenes::kHome));
  Frames(2);
  ASSERT_FALSE(HomeIndicator());
  engine->FindObjectOfType<DailyReward>()->RandomInts = {20};
  ASSERT_TRUE(Tap("GiftButton"));
  ASSERT_TRUE(Tap("CollectButton"));
  Frames(150);
  ASSERT_EQ(Prefs().GetInt(keys::Rupees), 300);
  EXPECT_TRUE(HomeIndicator());
}

TEST_F(Shop, DayLightersUnlockByTheRoundedDayCount) {
  // A frozen clock keeps the lighter's age exact between storing the first start and the card
  // working out the days.
  now = fl::DateTime::FromUtc(2026, 5, 1, 12, 0, 0).Ticks();
  clock = [this] { return now; };
  struct Case {
    double hoursSinceFirstStart;
    const char* shows;
  };
  // 59.9 hours are 2.496 days and round to 2, one short of unlocking. Exactly 60 hours are 2.5
  // days, and the half must go up; rounding halves to even would give 2 and keep the card locked.
  for (Case c : {Case{59.9, "Locked"}, Case{60.0, "Use"}}) {  // 2.5 days round to 3
    MakeEngine();
    fl::DateTime first = fl::DateTime::Now().AddHours(-c.hoursSinceFirstStart);
    Prefs().SetString(keys::DateInitialized, first.ToGeneralText());
    OpenShop();
    EXPECT_EQ(Showing(8), c.shows) << c.hoursSinceFirstStart;
  }
}

TEST_F(Shop, TheFirstLighterIsAlwaysThereAndChosenWhenNothingIs) {
  MakeEngine();
  // With the first-run defaults held back, the values checked below have to come from opening the
  // shop itself.
  Prefs().SetInt(keys::Abc, 123);
  OpenShop();
  EXPECT_EQ(Prefs().GetString("LighterName1"), "IsAvailable");
  EXPECT_EQ(Prefs().GetString(keys::CurrentLighter), "Lighter1");
  EXPECT_EQ(Showing(1), "Used");
}

TEST_F(Shop, BuyingPaysThePriceChoosesTheLighterAndRefreshesThePage) {
  MakeEngine();
  // Exactly the price of card 6, so the purchase must succeed at the limit and leave 0.
  Prefs().SetInt(keys::Rupees, 300);
  OpenShop();
  GoTo(5);
  ASSERT_EQ(Showing(6), "Buy");
  std::vector<std::string> ops;
  // Listening starts after the page turns, so the purchase must account for all that is recorded.
  auto listening =
      SoundManager::Listen(*engine, [&ops](std::string_view op) { ops.emplace_back(op); });
  ASSERT_TRUE(Tap("6/Buy"));
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 0);
  EXPECT_EQ(Prefs().GetString("LighterName6"), "IsAvailable");
  EXPECT_EQ(Prefs().GetString(keys::CurrentLighter), "Lighter6");
  EXPECT_EQ(Showing(6), "Used");
  EXPECT_EQ(Showing(1), "Use");  // the lighter it replaced no longer says Used
  EXPECT_FALSE(HomeIndicator());
  EXPECT_EQ(ops, std::vector<std::string>{"OnBuy"});
}

// "Yours for ₹ 300" under a lighter already paid for, or "Unlock it ..." under one already
// unlocked, told the player something untrue.
TEST_F(Shop, AnItemsDescriptionSaysItIsThePlayersOnceItIs) {
  MakeEngine();
  Prefs().SetInt(keys::Rupees, 300);
  Prefs().SetInt(keys::GroundShots, 10);
  Prefs().SetInt("BgReward3", 1);
  OpenShop();
  auto description = [&](int n, bool backgrounds = false) {
    fl::Object* parent = engine->FindObject(backgrounds ? "BgDescription" : "LighterDescription");
    return parent->FindChild(std::to_string(n))->GetComponent<fl::Text>()->GetText();
  };
  GoTo(1);
  EXPECT_EQ(description(2).find("Unlock it"), std::string::npos) << description(2);
  EXPECT_NE(description(2).find("it's yours"), std::string::npos) << description(2);
  GoTo(5);
  EXPECT_NE(description(6).find("Yours for ₹ 300"), std::string::npos) << description(6);
  ASSERT_TRUE(Tap("6/Buy"));
  EXPECT_EQ(description(6).find("Yours for"), std::string::npos) << description(6);
  EXPECT_NE(description(6).find("Bought"), std::string::npos) << description(6);
  // What is still locked still says how to get it.
  EXPECT_NE(description(7).find("Yours for ₹ 1500"), std::string::npos) << description(7);
  ASSERT_TRUE(Tap("ThemeTab"));
  Frames(2);
  EXPECT_NE(description(3, true).find("it's yours"), std::string::npos) << description(3, true);
  EXPECT_NE(description(4, true).find("Unlock it"), std::string::npos) << description(4, true);
}

TEST_F(Shop, ABuyButtonLeftOverFromBeforeAPurchaseNeverTakesTheWalletBelowZero) {
  MakeEngine();
  // Exactly the price of card 7 and more than the 300 of card 6, so both show Buy but the wallet
  // covers only one of them.
  Prefs().SetInt(keys::Rupees, 1500);
  OpenShop();
  ASSERT_EQ(Showing(6), "Buy");
  ASSERT_EQ(Showing(7), "Buy");
  // Both were affordable when shown; buying one must not leave the other able to overspend.
  Card(7)->GetComponent<CheckLighter>()->OnBuyButton();
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 0);
  EXPECT_EQ(Showing(6), "Locked");
  // Called directly, because the card has gone back to Locked and there is no Buy button left to
  // tap.
  Card(6)->GetComponent<CheckLighter>()->OnBuyButton();
  EXPECT_EQ(Prefs().GetInt(keys::Rupees), 0);
  EXPECT_NE(Prefs().GetString("LighterName6"), "IsAvailable");
  EXPECT_EQ(Alerts(), std::vector<std::string>{"Not Enough Rupees.."});
}

TEST_F(Shop, UsingALighterClearsItsMarkerAndTheHomeIndicator) {
  MakeEngine();
  Prefs().SetInt(keys::GroundShots, 10);
  OpenShop();
  GoTo(1);
  ASSERT_TRUE(Marker(2));
  ASSERT_TRUE(HomeIndicator());
  ASSERT_TRUE(Tap("2/Use"));
  EXPECT_EQ(Prefs().GetString(keys::CurrentLighter), "Lighter2");
  // This stored value is what keeps the marker away the next time the shop opens.
  EXPECT_EQ(Prefs().GetInt("2AlertLg"), 10);
  EXPECT_FALSE(Marker(2));
  EXPECT_FALSE(HomeIndicator());
  EXPECT_EQ(Showing(2), "Used");
  EXPECT_EQ(Showing(1), "Use");
}

TEST_F(Shop, UsingABackgroundChangesTheBackdropAtOnce) {
  MakeEngine();
  Prefs().SetInt("BgReward3", 1);
  OpenShop(/*backgrounds=*/true);
  GoTo(2, true);
  ASSERT_EQ(Showing(3, true), "Use");
  EXPECT_TRUE(Marker(3, true));
  ASSERT_TRUE(Tap("3/Use"));
  EXPECT_EQ(Prefs().GetString(keys::CurrentBg), "3");
  EXPECT_EQ(engine->FindObjectOfType<GameManager>()->BackGround->sprite.Name(), "backgrounds/bg3");
  // Its living layer (twinkles, lamps) changes with it.
  Frames(2);
  fl::Object* backdrop = &engine->FindObjectOfType<GameManager>()->BackGround->Owner();
  // Exactly one child: the layer of the former background must be gone, not lie beneath the new
  // one.
  ASSERT_EQ(backdrop->ChildCount(), 1u);
  EXPECT_TRUE(backdrop->Child(0)->Source()->doc->file.ends_with("Backdrops/bg3.json"));
  EXPECT_EQ(Showing(3, true), "Used");
  EXPECT_EQ(Showing(1, true), "Use");
  EXPECT_FALSE(Marker(3, true));
}

TEST_F(Shop, WatchRefusesOfflineAndARewardedAdUnlocksAfterOneVideo) {
  MakeEngine();
  OpenShop();
  GoTo(4);
  ASSERT_EQ(Showing(5), "Watch");
  engine->SetInternetReachability(fl::Reachability::None);
  ASSERT_TRUE(Tap("5/Watch"));
  EXPECT_EQ(Alerts(), std::vector<std::string>{"No Net Connection.."});
  EXPECT_FALSE(Game().GameManager.IsLightervideo);
  Frames(130);  // the banner goes

  engine->SetInternetReachability(fl::Reachability::LocalNetwork);
  ASSERT_TRUE(Tap("5/Watch"));
  // Ads off: no video comes, and nothing is counted.
  EXPECT_EQ(Alerts(), std::vector<std::string>{});
  EXPECT_EQ(Prefs().GetInt("LighterReward5"), 0);
  EXPECT_EQ(Showing(5), "Watch");

  // What the ad orchestration does once a video has rewarded the player.
  GameManager* home = engine->FindObjectOfType<GameManager>();
  EXPECT_EQ(home->selectedLighter.Get(), Card(5));
  home->AfterRewardVideoOfLighter();
  EXPECT_EQ(Prefs().GetInt("LighterReward5"), 1);
  EXPECT_EQ(Showing(5), "Use");
  EXPECT_TRUE(Marker(5));
  EXPECT_TRUE(HomeIndicator());
}

TEST_F(Shop, ALockedLighterTellsHowToUnlockIt) {
  MakeEngine();
  OpenShop();
  GoTo(1);
  ASSERT_TRUE(Tap("2/Locked"));
  EXPECT_EQ(Alerts(), std::vector<std::string>{"Burst 10 ground crackers to unlock.."});
}

}  // namespace
