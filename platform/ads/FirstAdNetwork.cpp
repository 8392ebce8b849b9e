// Handlers are copied before they are called: a handler may destroy the ad it belongs to
// (a closed interstitial loads the next one), which clears the very handler that runs.
#include "platform/ads/FirstAdNetwork.h"

#include <chrono>
#include <thread>

#include "platform/ads/AdScreen.h"
#include "platform/base/AsyncTask.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace fl {

namespace {

constexpr const char* kNetworkName = "first network";

AdFormat FormatOf(AdKind kind) {
  switch (kind) {
    case AdKind::Interstitial:
      return AdFormat::Interstitial;
    case AdKind::RewardedInterstitial:
      return AdFormat::Rewarded;
    case AdKind::AppOpen:
      return AdFormat::AppOpen;
  }
  return AdFormat::Interstitial;
}

const char* KindName(AdKind kind) {
  switch (kind) {
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::RewardedInterstitial:
      return "rewarded interstitial";
    case AdKind::AppOpen:
      return "app open";
  }
  return "ad";
}

}  // namespace

FirstAdNetwork::FirstAdNetwork(Engine& engine, AdSimSettings settings)
    : engine_(engine), settings_(settings), rng_(engine.RandomStream("ads.first")) {}

// The flag is cleared by hand because a routine that is running may hold a locked copy of it,
// which keeps the weak pointers from expiring.
FirstAdNetwork::~FirstAdNetwork() {
  *alive_ = false;
}

// Drops the routine if the network has gone by the time the queue reaches it, as routines may
// capture a raw `this`.
void FirstAdNetwork::Later(std::function<void()> routine) {
  std::weak_ptr<bool> alive = alive_;
  engine_.MainQueue().Post([alive, routine = std::move(routine)] {
    if (auto a = alive.lock(); a && *a) routine();
  });
}

void FirstAdNetwork::Initialize(std::function<void()> done) {
  Later([this, done = std::move(done)] {
    initialized_ = true;
    if (done) done();
  });
}

// The worker gets nothing but the waiting time, so it may outlast the network; the flag is tested
// before any member is touched. PendingLoads() rises at the call and falls when the answer
// arrives.
void FirstAdNetwork::AfterLoad(std::function<void(std::optional<AdError>)> then) {
  ++pending_;
  const auto wait = std::chrono::duration<float>(settings_.loadSeconds);
  std::weak_ptr<bool> alive = alive_;
  RunAsync(engine_.MainQueue(), [wait] {
    std::this_thread::sleep_for(wait);
    return true;
  }).Then([this, alive, then = std::move(then)](const bool&) {
    if (auto a = alive.lock(); !a || !*a) return;
    --pending_;
    // Decided here, on the main thread, so a run with a seed fills the same loads each time.
    std::optional<AdError> error;
    // Tested when the load answers, not when it starts, so a Load made right after Initialize can
    // still succeed. The first matching error wins, and a number is drawn only if the two before
    // it do not apply. With a fill of 0.25, a draw of 0.2 gets an ad and 0.25 does not.
    if (!initialized_)
      error = AdError{1, "the network is not initialised"};
    else if (settings_.first.fail == AdFailure::Load)
      error = AdError{2, "load failed (told to fail)"};
    else if (rng_.Value() >= static_cast<float>(settings_.first.fill))
      error = AdError{3, "no fill"};
    then(error);
  });
}

void FirstAdNetwork::Load(AdKind kind, const std::string& unit, const AdRequest& request,
                          LoadDone done) {
  // Joined now, since the request is a reference that may be gone when the load answers: "a" and
  // "b" become "a,b".
  std::string keywords;
  for (const std::string& k : request.keywords) keywords += (keywords.empty() ? "" : ",") + k;
  AfterLoad([this, kind, unit, keywords, done = std::move(done)](std::optional<AdError> error) {
    if (!done) return;
    // An empty unit replaces whatever AfterLoad reported, so the caller gets code 4 even if the
    // network is not initialised.
    if (unit.empty()) error = AdError{4, "no ad unit"};
    if (error) return done(nullptr, error);
    auto ad = std::make_shared<LoadedAd>();
    ad->network_ = this;
    ad->alive_ = alive_;
    ad->kind_ = kind;
    // Moves on just for loads that succeed, and banners draw from the same counter.
    ad->advertiser_ = next_++;
    ad->response_ = std::string("simulated ") + KindName(kind) + " for unit " + unit + " from " +
                    AdvertiserName(ad->advertiser_) +
                    (keywords.empty() ? "" : " (keywords " + keywords + ")");
    done(ad, std::nullopt);
  });
}

void FirstAdNetwork::ShowAd(LoadedAd& ad, std::function<void(const AdReward&)> onReward) {
  // Set before anything can fail, so an ad that could not be shown is spent as well and
  // CanShowAd() stays false.
  ad.shown_ = true;
  // The ad's events: its holder may have destroyed or dropped it by the time one comes.
  std::weak_ptr<LoadedAd> weak = ad.weak_from_this();
  // Each event passes through here. The locked pointer keeps the ad alive during the call even if
  // the handler drops the holder's last reference, and an ad that was destroyed or let go stays
  // silent.
  auto guard = [weak](auto call) {
    std::shared_ptr<LoadedAd> a = weak.lock();
    if (!a || a->destroyed_) return;
    if (auto alive = a->alive_.lock(); !alive || !*alive) return;
    call(*a);
  };
  if (settings_.first.fail == AdFailure::Show) {
    // Queued, so that the failure reaches the holder after Show has returned.
    Later([guard] {
      guard([](LoadedAd& a) {
        if (auto h = a.OnAdFullScreenContentFailed)
          h(AdError{5, "the ad could not be shown (told to fail)"});
      });
    });
    return;
  }
  AdScreenLook look;
  look.format = FormatOf(ad.kind_);
  look.network = kNetworkName;
  look.advertiser = ad.advertiser_;
  look.closeAfter = settings_.interstitialCloseAfterSeconds;
  look.rewardAfter = settings_.rewardedSeconds;
  look.skipAtOnce = settings_.first.fail == AdFailure::Skip;
  look.onClick = [guard] {
    guard([](LoadedAd& a) {
      if (auto h = a.OnAdClicked) h();
    });
  };
  // The Show without arguments passes an empty function, hence the test.
  look.onReward = [guard, onReward] {
    guard([&](LoadedAd&) {
      if (onReward) onReward(AdReward{"Reward", 1.0});
    });
  };
  look.onClosed = [guard](bool) {
    guard([](LoadedAd& a) {
      if (auto h = a.OnAdFullScreenContentClosed) h();
    });
  };
  ad.screen_ = AdScreen::Show(engine_, std::move(look));
  if (!ad.screen_) {
    Later([guard] {
      guard([](LoadedAd& a) {
        if (auto h = a.OnAdFullScreenContentFailed) h({6, "no screen to show on"});
      });
    });
    return;
  }
  // The three events come in this order in one step. If the first handler destroys the ad, Destroy
  // empties the other two, so the tests below skip them. The amount is in millionths: 1500 is
  // 0.0015 USD.
  Later([guard] {
    guard([](LoadedAd& a) {
      if (auto h = a.OnAdFullScreenContentOpened) h();
      if (auto h = a.OnAdImpressionRecorded) h();
      if (auto h = a.OnAdPaid) h(AdValue{1500, "USD"});
    });
  });
}

void LoadedAd::Show() {
  // The flag is tested before network_, a raw pointer, is used. A second Show returns without any
  // event.
  if (auto a = alive_.lock(); !a || !*a || !CanShowAd()) return;
  network_->ShowAd(*this, {});
}

void LoadedAd::Show(std::function<void(const AdReward&)> onReward) {
  if (auto a = alive_.lock(); !a || !*a || !CanShowAd()) return;
  network_->ShowAd(*this, std::move(onReward));
}

bool LoadedAd::Showing() const {
  return static_cast<bool>(screen_);
}

// Emptying the handlers also releases whatever they captured, which could otherwise keep the
// holder's objects alive.
void LoadedAd::Destroy() {
  destroyed_ = true;
  OnAdPaid = {};
  OnAdImpressionRecorded = {};
  OnAdClicked = {};
  OnAdFullScreenContentOpened = {};
  OnAdFullScreenContentClosed = {};
  OnAdFullScreenContentFailed = {};
}

std::shared_ptr<BannerView> FirstAdNetwork::CreateBanner(const std::string& unit) {
  auto banner = std::make_shared<BannerView>();
  banner->network_ = this;
  banner->unit_ = unit;
  return banner;
}

void BannerView::LoadAd(const AdRequest&) {
  if (destroyed_ || !network_) return;
  // The view may be destroyed, or dropped by its holder, before the load answers: the answer
  // then goes nowhere.
  std::weak_ptr<BannerView> weak = weak_from_this();
  network_->AfterLoad([weak, unit = unit_](std::optional<AdError> error) {
    std::shared_ptr<BannerView> self = weak.lock();
    if (!self || self->destroyed_) return;
    if (unit.empty()) error = AdError{4, "no ad unit"};
    if (error) {
      if (auto h = self->OnBannerAdLoadFailed) h(*error);
      return;
    }
    self->loaded_ = true;
    self->advertiser_ = self->network_->next_++;
    self->response_ =
        "simulated banner for unit " + unit + " from " + AdvertiserName(self->advertiser_);
    // wanted_ starts out true, so a banner appears on loading without a call to Show; a Hide made
    // while the load is under way prevents that.
    if (self->wanted_) self->Show();
    if (auto h = self->OnBannerAdLoaded) h();
  });
}

// Before the load has answered this only notes the wish. Afterwards it draws one strip at most,
// and a hidden banner can come back without a new load.
void BannerView::Show() {
  wanted_ = true;
  if (!loaded_ || destroyed_ || strip_) return;
  strip_ = ShowBannerStrip(network_->engine_, kNetworkName, advertiser_, false);
}

void BannerView::Hide() {
  wanted_ = false;
  if (Object* s = strip_.Get()) s->GetEngine().Destroy(s);
  // Cleared at once, so Shown() is false straight away and a following Show can build a new strip.
  strip_ = nullptr;
}

bool BannerView::Shown() const {
  return static_cast<bool>(strip_);
}

// Once destroyed_ is set, LoadAd and Show do nothing, and a load still under way is ignored when
// it answers.
void BannerView::Destroy() {
  Hide();
  destroyed_ = true;
  OnBannerAdLoaded = {};
  OnBannerAdLoadFailed = {};
}

void FirstAdNetwork::SubscribeAppState(std::function<void(AppState)> listener) {
  // Empty listeners are refused here, which lets ReportAppState call them without a test.
  if (listener) appState_.push_back(std::move(listener));
}

void FirstAdNetwork::ReportAppState(AppState state) {
  // A copy made at the time of the report: a listener that subscribes later does not get this
  // state, and one that subscribes from inside its own call does not disturb the loop.
  std::vector<std::function<void(AppState)>> listeners = appState_;
  Later([listeners, state] {
    for (auto& l : listeners) l(state);
  });
}

}  // namespace fl
