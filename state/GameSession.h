#pragma once
// What the game keeps for one run and never stores: the chosen cracker, the single
// instances of the sound manager and the online services, and the class-wide flags of
// the screens. It belongs to the running engine, so a new engine (a relaunch, every
// test) starts the game afresh, while within one engine the single-instance rules hold.
//
// Members are named after the classes whose class-wide state they are, and read as that
// state reads: Session(GetEngine()).StoreController.selectedItem.
// Instances are held as Refs, so a removed instance reads as none instead of dangling.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/dates/DateTime.h"

namespace fl {
class Engine;
}

class AdmobManager;
class CrackerCatalogue;
class AdsManager;
class AndroidReviewer;
class DailyReward;
struct DeploymentSettings;
class GoogleGDPR;
class PushNotif;
class RemoteData;
class SoundManager;
class UnityAds;
class UpdateController;
struct TurnRecording;

// Hears the name of every sound operation as it is called.
using SoundOperationListener = std::function<void(std::string_view op)>;

struct StoreControllerStatics {
  int32_t selectedItem = 0;   // the cracker chosen last; 0 while none has been chosen
  bool isVIP = false;         // a premium-unlock video has been asked for
  bool backFromPlay = false;  // the play area was left by going back: open on its panel
};

struct GameManagerStatics {
  bool CanShowAlert = true;  // the home screen's new-item indicator should show
  bool BannerBool = false;   // the banner has been asked for in this run
  bool IsLightervideo = false;
  bool IsBGvideo = false;
};

struct DailyRewardStatics {
  fl::Ref<DailyReward> Instance;
  bool isDoubleGift = false;
};

struct DaysStatics {
  fl::DateTime startDate;
  fl::DateTime today;
  bool loaded = false;  // startDate has been read (or written) in this run
};

struct SoundManagerStatics {
  fl::Ref<SoundManager> selfObj;  // the registered manager; a later one removes itself
  // Held weakly: each listener hears operations exactly as long as its owner keeps it.
  std::vector<std::weak_ptr<const SoundOperationListener>> onOperation;
};

struct SaveNoticeStatics {
  bool told = false;  // the player has been told that their progress cannot be saved now
};

struct AdsManagerStatics {
  fl::Ref<AdsManager> Instance;
  bool IsAdsRunning = false;  // the ad pause is in force
};

struct AdNetworkStatics {
  bool OnBannerAdsLoaded = false;  // the banner fallback has been taken in this run
};

struct AdmobManagerStatics : AdNetworkStatics {
  fl::Ref<AdmobManager> Instance;
};

struct UnityAdsStatics : AdNetworkStatics {
  fl::Ref<UnityAds> Instance;
};

struct RemoteDataStatics {
  fl::Ref<RemoteData> rC;  // the configuration record
};

struct InitiatorStatics {
  bool FirstBool = false;  // the service object has been made
};

struct GoogleGDPRStatics {
  fl::Ref<GoogleGDPR> instance;
};

struct PushNotifStatics {
  fl::Ref<PushNotif> instance;
};

struct AndroidReviewerStatics {
  fl::Ref<AndroidReviewer> Instance;
};

struct UpdateControllerStatics {
  fl::Ref<UpdateController> Instance;
};

struct ReplayDirectorStatics {
  std::shared_ptr<const TurnRecording> last;  // the turn played last, while it is whole
  bool playing = false;                       // the play area is replaying `last`
  int slowness = 1;                           // device frames each replayed frame is shown
  // The well-done panel as the replay found it, to leave it so again.
  int32_t panelTarget = 100;  // Controller.targerDlr: 200 once doubled
  // Saves a turn as a clip at a slowness, the program's way; empty where there is none.
  std::function<void(fl::Engine&, std::shared_ptr<const TurnRecording>, int slowness)> saveClip;
};

struct GameSession {
  // Menus
  StoreControllerStatics StoreController;
  GameManagerStatics GameManager;
  DailyRewardStatics DailyReward;
  DaysStatics Days;
  // Audio
  SoundManagerStatics SoundManager;
  // Play area
  ReplayDirectorStatics ReplayDirector;
  // State
  SaveNoticeStatics SaveNotice;
  // Online services
  InitiatorStatics Initiator;
  RemoteDataStatics RemoteData;
  AdsManagerStatics AdsManager;
  AdmobManagerStatics AdmobManager;
  UnityAdsStatics UnityAds;
  GoogleGDPRStatics GoogleGDPR;
  PushNotifStatics PushNotif;
  AndroidReviewerStatics AndroidReviewer;
  UpdateControllerStatics UpdateController;

  // When the play area's last burst began (engine seconds): the automatic drawing quality
  // does not change in a burst's first second.
  double lastBurstAt = -1e9;

  // Not any class's own state: the catalogue document as this run read it (Catalogue(engine)).
  std::shared_ptr<const CrackerCatalogue> catalogue;
  // Likewise the deployment settings (Deployment(engine)).
  std::shared_ptr<const DeploymentSettings> deployment;
};

// The session of `engine`: a component's is Session(GetEngine()).
GameSession& Session(fl::Engine& engine);
