#pragma once
// What a simulated ad looks like in the game window. A full-screen ad is a dimmed screen
// with a made-up advertiser's card, a countdown and a close button ("AdClose") that appears
// once it may be used: an interstitial's after a few seconds, a rewarded ad's at once, as
// "Skip" until its countdown has run out (the reward) and as "Close" after. The card
// ("AdCard") can be tapped, as an ad can be clicked. The banner is a strip at the bottom of
// the screen ("AdBanner"). Both are overlays (platform/render/Overlay.h), so a finger, or a
// script's tap, reaches their buttons through the engine's input path, and the countdown
// runs in real time while the game clock stands still.

#include <functional>
#include <string>

#include "platform/core/ComponentType.h"

namespace fl {

class Engine;
class Object;
class Text;

enum class AdFormat { Interstitial, Rewarded, AppOpen };

struct AdScreenLook {
  AdFormat format = AdFormat::Interstitial;
  std::string network;       // shown small on the card: which network serves it
  int advertiser = 0;        // which of the made-up advertisers
  bool testAd = false;       // marked "Test ad"
  float closeAfter = 3.0f;   // interstitial, app-open: seconds until the close button
  float rewardAfter = 5.0f;  // rewarded: seconds of countdown until the reward
  bool skipAtOnce = false;   // the viewer skips it (a network told to be skipped)
  std::function<void()> onClick;
  std::function<void()> onReward;               // rewarded, when the countdown runs out
  std::function<void(bool rewarded)> onClosed;  // after it has gone from the screen
};

// A full-screen ad on the screen now; null if it cannot be built.
class AdScreen : public Component {
  FL_COMPONENT(AdScreen)
 public:
  static AdScreen* Show(Engine& engine, AdScreenLook look);
  // Closes it as the close button does (a skip before the reward).
  void Close();
  bool Rewarded() const { return rewarded_; }
  float Remaining() const;

  void Update() override;

 private:
  void Refresh();
  AdScreenLook look_;
  double shownAt_ = 0.0;  // unscaled time
  bool rewarded_ = false;
  bool closed_ = false;
};

// The number of made-up advertisers, and the name of one.
int AdvertiserCount();
const char* AdvertiserName(int advertiser);

// A banner at the bottom of the screen, until removed.
Object* ShowBannerStrip(Engine& engine, const std::string& network, int advertiser, bool testAd);

}  // namespace fl
