#pragma once
// The second ad network's SDK, as a working simulation: initialised with a game
// identifier and a test-mode flag, it loads placements (named by text) on a worker, shows
// a loaded placement full screen in the game window (AdScreen.h) and tells its show
// listener how the show ended (completed, skipped), shows a banner placement at the foot
// of the screen, and keeps a metadata channel whose entries can be read back. A placement
// whose name has "reward" in it is shown as a rewarded ad, any other as an interstitial.
// It fails as AdSimSettings tells it to. Every report reaches its listener on the main
// thread, at a later frame than the call that caused it.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/ads/AdSimulation.h"
#include "platform/base/Random.h"
#include "platform/base/Ref.h"

namespace fl {

class Engine;
class Object;
class AdScreen;

enum class InitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class LoadError { Unknown, Initialize, Internal, InvalidArgument, NoFill, Timeout };
enum class ShowError { NotInitialized, NotReady, VideoPlayerError, InvalidArgument, Internal };
enum class ShowCompletionState { Skipped, Completed, Unknown };
const char* InitializationErrorName(InitializationError e);
const char* LoadErrorName(LoadError e);
const char* ShowErrorName(ShowError e);

struct InitializationListener {
  std::function<void()> complete;
  std::function<void(InitializationError, const std::string& message)> failed;
};
struct LoadListener {
  std::function<void(const std::string& placement)> loaded;
  std::function<void(const std::string& placement, LoadError, const std::string& message)> failed;
};
struct ShowListener {
  std::function<void(const std::string& placement, ShowError, const std::string& message)> failure;
  std::function<void(const std::string& placement)> start;
  std::function<void(const std::string& placement)> click;
  std::function<void(const std::string& placement, ShowCompletionState)> complete;
};

enum class BannerPosition { BottomCenter, TopCenter };

class SecondAdNetwork {
 public:
  SecondAdNetwork(Engine& engine, AdSimSettings settings);
  ~SecondAdNetwork();

  void Initialize(const std::string& gameId, bool testMode, InitializationListener listener);
  bool Initialized() const { return initialized_; }
  bool TestMode() const { return testMode_; }

  void Load(const std::string& placement, LoadListener listener);
  bool IsLoaded(const std::string& placement) const { return loaded_.count(placement) > 0; }
  void Show(const std::string& placement, ShowListener listener);

  void SetBannerPosition(BannerPosition position) { bannerPosition_ = position; }
  void LoadBanner(const std::string& placement, std::function<void()> loaded,
                  std::function<void(const std::string& message)> error);
  void ShowBanner(const std::string& placement);
  void HideBanner();
  bool BannerShown() const;

  // The metadata channel: entries by category and key.
  void SetMetaData(const std::string& category, const std::string& key, const std::string& value);
  // The value set last, or empty.
  std::string MetaData(const std::string& category, const std::string& key) const;

  int PendingLoads() const { return pending_; }
  const AdSimSettings& Settings() const { return settings_; }
  void SetBehaviour(AdNetworkBehaviour b) { settings_.second = b; }

 private:
  void AfterLoad(std::function<void(bool filled)> then);
  void Later(std::function<void()> routine);

  Engine& engine_;
  AdSimSettings settings_;
  Random rng_;
  bool initialized_ = false, testMode_ = false;
  std::string gameId_;
  std::set<std::string> loaded_;
  std::set<std::string> bannersLoaded_;
  BannerPosition bannerPosition_ = BannerPosition::BottomCenter;
  Ref<Object> banner_;
  std::map<std::pair<std::string, std::string>, std::string> metadata_;
  int pending_ = 0;
  int next_ = 2;  // its advertisers start elsewhere in the list than the first network's
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fl
