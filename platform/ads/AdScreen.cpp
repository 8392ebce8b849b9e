/*
 * Simulates advertisements with overlays built from JSON nodes. Show builds the full-screen ad,
 * attaches an AdScreen to its root and connects the buttons; Update then checks for an early skip,
 * grants the reward when due and redraws the countdown each frame. Close ends the ad once and
 * reports whether the reward was earned. ShowBannerStrip is separate: it builds a strip with no
 * AdScreen, countdown or callbacks of its own.
 */
#include "platform/ads/AdScreen.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/documents/Describe.h"
#include "platform/render/Button.h"
#include "platform/render/Overlay.h"
#include "platform/render/Text.h"

namespace fl {

FL_COMPONENT_TYPE(AdScreen) {}

namespace {

struct Advertiser {
  const char* name;
  const char* tagline;
  const char* colour;  // the card
  const char* accent;  // its badge
};

// Invented for the simulation; none is a real business.
constexpr Advertiser kAdvertisers[] = {
    {"Moonjar Tea Rooms", "Slow tea for quick afternoons", "#2E4A7D", "#F2C14E"},
    {"Pebblepost", "Letters that arrive smiling", "#3C6E47", "#F4E9CD"},
    {"Lanternfish Maps", "Every street, even the dark ones", "#1F5F6B", "#F28F3B"},
    {"Crumb & Kettle", "Bread baked before sunrise", "#7A3B2E", "#FCE4B8"},
    {"Tidewater Sails", "Learn to sail in a weekend", "#24507A", "#9AD1F5"},
};

// The last argument decides whether the rectangle takes pointer presses or leaves them to what
// lies behind it.
nlohmann::json Rect(const char* name, std::vector<float> pos, std::vector<float> size,
                    const char* colour, bool hit) {
  return {{"name", name},
          {"pos", pos},
          {"size", size},
          {"components", {{{"type", "Image"}, {"color", colour}, {"raycastTarget", hit}}}}};
}

const char* FormatName(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial:
      return "Ad";
    case AdFormat::Rewarded:
      return "Rewarded ad";
    case AdFormat::AppOpen:
      return "Ad";
  }
  return "Ad";
}

nlohmann::json ScreenNode(const AdScreenLook& look) {
  const Advertiser& a = kAdvertisers[look.advertiser % AdvertiserCount()];
  // A test ad shows "Test ad" in place of the format's name, so the label then no longer tells a
  // rewarded ad from the others.
  std::string label =
      std::string(look.testAd ? "Test ad" : FormatName(look.format)) + " · " + look.network;
  nlohmann::json badge = Rect("Badge", {0, 260}, {300, 300}, a.accent, false);
  // A list of one written as {node} is the node itself to some compilers: say array.
  badge["children"] = nlohmann::json::array({OverlayLabel(
      "Initial", {0, 0}, {300, 300}, std::string(1, a.name[0]), 190, a.colour, true)});
  // The card itself carries the Button. The badge and the Action box are not pointer targets, so
  // neither takes a press away from it.
  nlohmann::json card = Rect("AdCard", {0, 40}, {900, 1240}, a.colour, true);
  card["components"].push_back({{"type", "Button"}});
  card["children"] = {
      OverlayLabel("Sponsor", {0, 550}, {820, 70}, label, 38, "#FFFFFFB0"),
      badge,
      OverlayLabel("Advertiser", {0, -10}, {820, 130}, a.name, 64, "#FFFFFF", true),
      OverlayLabel("Tagline", {0, -130}, {820, 100}, a.tagline, 46, "#FFFFFFD0"),
      Rect("Action", {0, -330}, {560, 130}, a.accent, false),
      OverlayLabel("Countdown", {0, -520}, {820, 90}, "", 44, "#FFFFFF"),
  };
  // Index 4 is the Action box in the list above; putting another child before it means changing
  // this number.
  card["children"][4]["children"] = nlohmann::json::array(
      {OverlayLabel("Label", {0, 0}, {560, 130}, "Learn more", 50, a.colour, true)});
  // The card's top edge is at 40 + 620 = 660 and this button's lower edge at 760 - 55 = 705, so
  // the two do not overlap.
  nlohmann::json close = Rect("AdClose", {400, 760}, {200, 110}, "#000000C0", true);
  close["components"].push_back({{"type", "Button"}});
  close["children"] = nlohmann::json::array(
      {OverlayLabel("Label", {0, 0}, {200, 110}, "Close", 42, "#FFFFFF", true)});
  // The backdrop fills the screen and is a pointer target, so it takes the presses that miss the
  // card and the close button.
  return {{"name", "AdScreen"},
          {"size", {1080, 1920}},
          {"children", {Rect("Backdrop", {0, 0}, {1080, 1920}, "#05070CF0", true), card, close}}};
}

}  // namespace

int AdvertiserCount() {
  return static_cast<int>(std::size(kAdvertisers));
}

const char* AdvertiserName(int advertiser) {
  // A remainder in C++ keeps the sign of the dividend, so the count is added and the remainder
  // taken again. With five entries, -1 becomes 4 and 7 becomes 2.
  return kAdvertisers[((advertiser % AdvertiserCount()) + AdvertiserCount()) % AdvertiserCount()]
      .name;
}

// Returns null when the overlay cannot be made, and then none of the callbacks in the look is
// called. The index is brought into range first because ScreenNode takes a plain remainder.
AdScreen* AdScreen::Show(Engine& engine, AdScreenLook look) {
  look.advertiser = ((look.advertiser % AdvertiserCount()) + AdvertiserCount()) % AdvertiserCount();
  Object* root = MakeOverlay(engine, ScreenNode(look), "ad screen");
  if (!root) return nullptr;
  auto* screen = root->AddComponent<AdScreen>();
  screen->look_ = std::move(look);
  screen->shownAt_ = engine.GetTime().unscaledTime;
  // The listeners hold this reference and test it before use, rather than keeping the bare
  // pointer.
  Ref<AdScreen> self(screen);
  if (Object* close = root->FindPath("AdClose"))
    close->GetComponent<Button>()->AddListener([self] {
      if (self) self->Close();
    });
  if (Object* card = root->FindPath("AdCard"))
    card->GetComponent<Button>()->AddListener([self] {
      if (self && self->look_.onClick) self->look_.onClick();
    });
  // The countdown is built empty and the close button visible, so both are set right before the
  // first Update.
  screen->Refresh();
  return screen;
}

// Counts on unscaled time and stops at 0. An interstitial with closeAfter 5 has 1.8 s left after
// 3.2 s, which Refresh rounds up to "Close in 2 s".
float AdScreen::Remaining() const {
  float wait = look_.format == AdFormat::Rewarded ? look_.rewardAfter : look_.closeAfter;
  double elapsed = GetEngine().GetTime().unscaledTime - shownAt_;
  return std::max(0.0f, wait - static_cast<float>(elapsed));
}

void AdScreen::Refresh() {
  const float left = Remaining();
  const int seconds = static_cast<int>(std::ceil(left));
  Object& root = Owner();
  Object* close = root.FindPath("AdClose");
  Text* countdown = OverlayText(root, "AdCard/Countdown");
  if (look_.format == AdFormat::Rewarded) {
    // A rewarded ad can be left at any time, so its button stays visible and just changes from
    // "Skip" to "Close". The other formats hide the button until the wait is over.
    if (close) close->SetActive(true);
    if (Text* label = OverlayText(root, "AdClose/Label"))
      label->SetText(rewarded_ ? "Close" : "Skip");
    if (countdown)
      countdown->SetText(rewarded_ ? "Reward earned"
                                   : "Reward in " + std::to_string(seconds) + " s");
  } else {
    if (close) close->SetActive(left <= 0.0f);
    if (countdown)
      countdown->SetText(left > 0.0f ? "Close in " + std::to_string(seconds) + " s" : "");
  }
}

void AdScreen::Update() {
  if (closed_) return;
  // A viewer who skips does so before any reward, however short the countdown is.
  const double skipAfter = std::min(1.0, 0.5 * look_.rewardAfter);
  if (look_.skipAtOnce && GetEngine().GetTime().unscaledTime - shownAt_ >= skipAfter) {
    Close();
    return;
  }
  if (look_.format == AdFormat::Rewarded && !rewarded_ && Remaining() <= 0.0f) {
    // Set before the callback, so the reward is given once and a Close from inside the callback
    // already reports it as earned.
    rewarded_ = true;
    if (look_.onReward) look_.onReward();
  }
  Refresh();
}

// Both the button and the skip in Update lead here, and the flag lets onClosed run a single time.
// It receives false for a skipped ad and for the formats without a reward.
void AdScreen::Close() {
  if (closed_) return;
  closed_ = true;
  GetEngine().Destroy(&Owner());
  if (look_.onClosed) look_.onClosed(rewarded_);
}

Object* ShowBannerStrip(Engine& engine, const std::string& network, int advertiser, bool testAd) {
  const Advertiser& a =
      kAdvertisers[((advertiser % AdvertiserCount()) + AdvertiserCount()) % AdvertiserCount()];
  nlohmann::json strip = Rect("Strip", {0, 0}, {1080, 150}, a.colour, true);
  strip["components"].push_back({{"type", "Button"}});
  nlohmann::json badge = Rect("Badge", {-440, 0}, {110, 110}, a.accent, false);
  badge["children"] = nlohmann::json::array(
      {OverlayLabel("Initial", {0, 0}, {110, 110}, std::string(1, a.name[0]), 70, a.colour, true)});
  strip["children"] = {
      badge,
      OverlayLabel("Advertiser", {40, 22}, {820, 64}, a.name, 46, "#FFFFFF", true),
      OverlayLabel("Tagline", {40, -36}, {820, 50}, a.tagline, 32, "#FFFFFFD0"),
      OverlayLabel("Sponsor", {400, 52}, {260, 40},
                   std::string(testAd ? "Test ad" : "Ad") + " · " + network, 22, "#FFFFFFB0"),
  };
  // The strip is 150 high, so a centre at -885 puts its lower edge at -960, half of the 1920
  // canvas height.
  nlohmann::json node = {{"name", "AdBanner"},
                         {"size", {1080, 150}},
                         {"pos", {0, -885}},  // its foot on the canvas's foot
                         {"children", nlohmann::json::array({strip})}};
  return MakeOverlay(engine, node, "ad banner");
}

}  // namespace fl
