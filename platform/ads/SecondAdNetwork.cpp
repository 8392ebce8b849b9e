/*
 * Simulates an ad network that is driven by placement names instead of ad objects. A successful
 * Load puts the name into loaded_, and Show takes it out again and puts up a full-screen ad,
 * reporting to the listener passed with the call. Banners have a set of their own, where names
 * stay after showing. Loads wait on a worker but are judged in the main queue's continuation,
 * where Initialize must already have taken effect. The alive_ flag stops queued answers once the
 * network is gone.
 */
#include "platform/ads/SecondAdNetwork.h"

#include <chrono>
#include <thread>

#include "platform/ads/AdScreen.h"
#include "platform/base/AsyncTask.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace fl {

namespace {
constexpr const char* kNetworkName = "second network";
}

const char* InitializationErrorName(InitializationError e) {
  switch (e) {
    case InitializationError::Unknown:
      return "UNKNOWN";
    case InitializationError::InternalError:
      return "INTERNAL_ERROR";
    case InitializationError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case InitializationError::AdBlockerDetected:
      return "AD_BLOCKER_DETECTED";
  }
  return "UNKNOWN";
}

const char* LoadErrorName(LoadError e) {
  switch (e) {
    case LoadError::Unknown:
      return "UNKNOWN";
    case LoadError::Initialize:
      return "INITIALIZE_FAILED";
    case LoadError::Internal:
      return "INTERNAL_ERROR";
    case LoadError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case LoadError::NoFill:
      return "NO_FILL";
    case LoadError::Timeout:
      return "TIMEOUT";
  }
  return "UNKNOWN";
}

// ShowError has no unknown value, so anything outside the enum is named as an internal error.
const char* ShowErrorName(ShowError e) {
  switch (e) {
    case ShowError::NotInitialized:
      return "NOT_INITIALIZED";
    case ShowError::NotReady:
      return "NOT_READY";
    case ShowError::VideoPlayerError:
      return "VIDEO_PLAYER_ERROR";
    case ShowError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case ShowError::Internal:
      return "INTERNAL_ERROR";
  }
  return "INTERNAL_ERROR";
}

SecondAdNetwork::SecondAdNetwork(Engine& engine, AdSimSettings settings)
    : engine_(engine), settings_(settings), rng_(engine.RandomStream("ads.second")) {}

// Cleared by hand because a routine in progress may hold a locked copy, so the weak pointers alone
// would not show that the network is gone.
SecondAdNetwork::~SecondAdNetwork() {
  *alive_ = false;
}

void SecondAdNetwork::Later(std::function<void()> routine) {
  std::weak_ptr<bool> alive = alive_;
  engine_.MainQueue().Post([alive, routine = std::move(routine)] {
    if (auto a = alive.lock(); a && *a) routine();
  });
}

void SecondAdNetwork::Initialize(const std::string& gameId, bool testMode,
                                 InitializationListener listener) {
  gameId_ = gameId;
  testMode_ = testMode;
  // The identifier and test mode are stored at once, but initialized_ changes only when this runs,
  // so a Show made straight after a first Initialize still fails. An empty identifier leaves
  // initialized_ as it was.
  Later([this, gameId, listener = std::move(listener)] {
    if (gameId.empty()) {
      if (listener.failed)
        listener.failed(InitializationError::InvalidArgument, "no game identifier");
      return;
    }
    initialized_ = true;
    if (listener.complete) listener.complete();
  });
}

void SecondAdNetwork::AfterLoad(std::function<void(bool filled)> then) {
  ++pending_;
  const auto wait = std::chrono::duration<float>(settings_.loadSeconds);
  std::weak_ptr<bool> alive = alive_;
  RunAsync(engine_.MainQueue(), [wait] {
    std::this_thread::sleep_for(wait);
    return true;
  }).Then([this, alive, then = std::move(then)](const bool&) {
    // The worker may outlast the network, so this comes before any use of `this`.
    if (auto a = alive.lock(); !a || !*a) return;
    --pending_;
    // A number is drawn for each load that answers, even one that then fails for another reason,
    // so changing the failure mode does not shift later draws. With a fill of 0.25, a draw of 0.2
    // fills and 0.25 does not.
    then(rng_.Value() < static_cast<float>(settings_.second.fill));
  });
}

void SecondAdNetwork::Load(const std::string& placement, LoadListener listener) {
  AfterLoad([this, placement, listener = std::move(listener)](bool filled) {
    // A failed load also withdraws an ad that was ready: if a placement is loaded and a second
    // Load gets no fill, Show answers NotReady.
    auto fail = [&](LoadError e, const std::string& message) {
      loaded_.erase(placement);
      if (listener.failed) listener.failed(placement, e, message);
    };
    // The order decides which error is reported when several apply: an empty placement on an
    // uninitialised network gives Initialize.
    if (!initialized_) return fail(LoadError::Initialize, "not initialised");
    if (placement.empty()) return fail(LoadError::InvalidArgument, "no placement");
    if (settings_.second.fail == AdFailure::Load) return fail(LoadError::Internal, "told to fail");
    if (!filled) return fail(LoadError::NoFill, "no fill");
    // A set, so loading a placement twice still allows one Show.
    loaded_.insert(placement);
    if (listener.loaded) listener.loaded(placement);
  });
}

void SecondAdNetwork::Show(const std::string& placement, ShowListener listener) {
  // The inner function copies what it needs, because it runs after Show has returned and its
  // locals are gone.
  auto failLater = [&](ShowError e, std::string message) {
    Later([placement, listener, e, message] {
      if (listener.failure) listener.failure(placement, e, message);
    });
  };
  if (!initialized_) return failLater(ShowError::NotInitialized, "not initialised");
  if (!loaded_.count(placement)) return failLater(ShowError::NotReady, "placement not loaded");
  // Used up before the outcome is known, so a show that fails also needs a new Load.
  loaded_.erase(placement);
  if (settings_.second.fail == AdFailure::Show)
    return failLater(ShowError::VideoPlayerError, "told to fail");
  AdScreenLook look;
  // Leaving out the first letter matches both "Rewarded" and "reward"; a name in capitals
  // throughout counts as an interstitial.
  look.format =
      placement.find("eward") != std::string::npos ? AdFormat::Rewarded : AdFormat::Interstitial;
  look.network = kNetworkName;
  look.advertiser = next_++;
  look.testAd = testMode_;
  look.closeAfter = settings_.interstitialCloseAfterSeconds;
  look.rewardAfter = settings_.rewardedSeconds;
  look.skipAtOnce = settings_.second.fail == AdFailure::Skip;
  const bool rewarded = look.format == AdFormat::Rewarded;
  look.onClick = [placement, listener] {
    if (listener.click) listener.click(placement);
  };
  // An interstitial counts as Completed however it closes. A rewarded ad closed before its
  // countdown ends arrives with gotReward false and is Skipped.
  look.onClosed = [placement, listener, rewarded](bool gotReward) {
    ShowCompletionState state =
        !rewarded || gotReward ? ShowCompletionState::Completed : ShowCompletionState::Skipped;
    if (listener.complete) listener.complete(placement, state);
  };
  // `look` has been moved from by now, but its callbacks took copies of the listener, so failLater
  // can still use the original.
  if (!AdScreen::Show(engine_, std::move(look)))
    return failLater(ShowError::Internal, "no screen to show on");
  Later([placement, listener] {
    if (listener.start) listener.start(placement);
  });
}

void SecondAdNetwork::LoadBanner(const std::string& placement, std::function<void()> loaded,
                                 std::function<void(const std::string&)> error) {
  AfterLoad([this, placement, loaded = std::move(loaded), error = std::move(error)](bool filled) {
    // An empty text means success. As in Load, the first reason that applies is the one reported.
    std::string why = !initialized_                              ? "not initialised"
                      : placement.empty()                        ? "no banner placement"
                      : settings_.second.fail == AdFailure::Load ? "told to fail"
                      : !filled                                  ? "no fill"
                                                                 : "";
    if (!why.empty()) {
      if (error) error(why);
      return;
    }
    bannersLoaded_.insert(placement);
    if (loaded) loaded();
  });
}

void SecondAdNetwork::ShowBanner(const std::string& placement) {
  // One banner at a time for the whole network: another placement has to wait for HideBanner. A
  // call made before the load has answered is not remembered. The name stays in the set, so a
  // hidden banner can be shown again without loading.
  if (!bannersLoaded_.count(placement) || banner_) return;
  banner_ = ShowBannerStrip(engine_, kNetworkName, next_++, testMode_);
}

void SecondAdNetwork::HideBanner() {
  if (Object* b = banner_.Get()) engine_.Destroy(b);
  banner_ = nullptr;
}

bool SecondAdNetwork::BannerShown() const {
  return static_cast<bool>(banner_);
}

void SecondAdNetwork::SetMetaData(const std::string& category, const std::string& key,
                                  const std::string& value) {
  // The pair keeps equal keys in different categories apart, and setting one again replaces its
  // value.
  metadata_[{category, key}] = value;
  Log::Verbose("second ad network: metadata " + category + "." + key + " = " + value);
}

std::string SecondAdNetwork::MetaData(const std::string& category, const std::string& key) const {
  // Uses find because operator[] would insert an entry and cannot be called in a const method. A
  // missing entry and one stored as empty look the same to the caller.
  auto it = metadata_.find({category, key});
  return it == metadata_.end() ? std::string() : it->second;
}

}  // namespace fl
