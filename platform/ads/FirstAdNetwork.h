#pragma once
// The first ad network's SDK, as a working simulation (a desktop has no ad network): it
// initialises, loads interstitials, rewarded interstitials and app-open ads on a worker
// (AdSimSettings::loadSeconds), shows them full screen in the game window (AdScreen.h),
// gives the reward after a rewarded ad's countdown, and shows a banner at the foot of the
// screen. It can be told to fail (AdSimSettings): to fill only a share of loads, to fail
// every load, to fail every show, or to have every ad skipped.
//
// Everything it reports reaches the caller on the main thread, at a later frame than the
// call that caused it; the events of a loaded ad are plain callbacks its holder sets.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdSimulation.h"
#include "platform/base/Random.h"
#include "platform/base/Ref.h"

namespace fl {

class Engine;
class Object;
class AdScreen;

struct AdError {
  int code = 0;
  std::string message;
  std::string ToString() const { return message + " (code " + std::to_string(code) + ")"; }
};

struct AdRequest {
  std::vector<std::string> keywords;
};

struct AdValue {
  int64_t valueMicros = 0;
  std::string currencyCode;
};

struct AdReward {
  std::string type;
  double amount = 0.0;
};

enum class AdKind { Interstitial, RewardedInterstitial, AppOpen };

// One loaded full-screen ad. Shown once; destroyed by its holder.
class LoadedAd : public std::enable_shared_from_this<LoadedAd> {
 public:
  std::function<void(const AdValue&)> OnAdPaid;
  std::function<void()> OnAdImpressionRecorded;
  std::function<void()> OnAdClicked;
  std::function<void()> OnAdFullScreenContentOpened;
  std::function<void()> OnAdFullScreenContentClosed;
  std::function<void(const AdError&)> OnAdFullScreenContentFailed;

  AdKind Kind() const { return kind_; }
  bool CanShowAd() const { return !shown_ && !destroyed_; }
  void Show();                                               // interstitial, app-open
  void Show(std::function<void(const AdReward&)> onReward);  // rewarded interstitial
  void Destroy();
  std::string ResponseInfo() const { return response_; }
  bool Showing() const;

 private:
  friend class FirstAdNetwork;
  class FirstAdNetwork* network_ = nullptr;
  AdKind kind_ = AdKind::Interstitial;
  std::string response_;
  int advertiser_ = 0;
  bool shown_ = false, destroyed_ = false;
  Ref<AdScreen> screen_;
  std::weak_ptr<bool> alive_;
};

class BannerView : public std::enable_shared_from_this<BannerView> {
 public:
  std::function<void()> OnBannerAdLoaded;
  std::function<void(const AdError&)> OnBannerAdLoadFailed;

  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  void Destroy();
  std::string ResponseInfo() const { return response_; }
  bool Shown() const;
  const std::string& Unit() const { return unit_; }

 private:
  friend class FirstAdNetwork;
  class FirstAdNetwork* network_ = nullptr;
  std::string unit_;
  std::string response_;
  int advertiser_ = 0;
  bool loaded_ = false, destroyed_ = false, wanted_ = true;
  Ref<Object> strip_;
};

enum class AppState { Foreground, Background };

class FirstAdNetwork {
 public:
  FirstAdNetwork(Engine& engine, AdSimSettings settings);
  ~FirstAdNetwork();

  void Initialize(std::function<void()> done);
  bool Initialized() const { return initialized_; }

  using LoadDone = std::function<void(std::shared_ptr<LoadedAd>, std::optional<AdError>)>;
  void Load(AdKind kind, const std::string& unit, const AdRequest& request, LoadDone done);
  // A banner for `unit`, the width of the screen, at its foot; shown once it has loaded.
  std::shared_ptr<BannerView> CreateBanner(const std::string& unit);

  // The application came to the foreground or went to the background.
  void SubscribeAppState(std::function<void(AppState)> listener);
  void ReportAppState(AppState state);

  // Loads under way (their worker has not answered yet).
  int PendingLoads() const { return pending_; }
  const AdSimSettings& Settings() const { return settings_; }
  void SetBehaviour(AdNetworkBehaviour b) { settings_.first = b; }

 private:
  friend class LoadedAd;
  friend class BannerView;
  // Runs `then(error)` on the main thread after a load's time on a worker.
  void AfterLoad(std::function<void(std::optional<AdError>)> then);
  void Later(std::function<void()> routine);
  void ShowAd(LoadedAd& ad, std::function<void(const AdReward&)> onReward);

  Engine& engine_;
  AdSimSettings settings_;
  Random rng_;
  bool initialized_ = false;
  int pending_ = 0;
  int next_ = 0;
  std::vector<std::function<void(AppState)>> appState_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fl
