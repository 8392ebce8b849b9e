/*
 * Joins the game to the platform: one function names every component class of the game to a
 * registry, the other builds the options an engine is made from. GameOptions stores the address of
 * the first in the options' list of component types, and sets an install callback that gets the
 * engine and fits it with the platform's systems, the stored drawing quality, the online services,
 * the flash limiter and the clip hook. The steps in that callback run in the order written, and
 * the later ones build on an engine that already has the platform's systems.
 */
#include "app/GameComponents.h"

#include "app/ClipSaver.h"
#include "app/ReplayTurn.h"
#include "audio/SaveNotice.h"
#include "audio/SoundManager.h"
#include "audio/VibrationManager.h"
#include "menus/CallOnClick.h"
#include "menus/CheckBg.h"
#include "menus/CheckLighter.h"
#include "menus/CoversHome.h"
#include "menus/DailyReward.h"
#include "menus/Days.h"
#include "menus/FlashNotice.h"
#include "menus/GameManager.h"
#include "menus/HandleManage.h"
#include "menus/ItemDescription.h"
#include "menus/Loader.h"
#include "menus/LoadingVectorRotator.h"
#include "menus/QualityButton.h"
#include "menus/ReduceFlashesToggle.h"
#include "menus/StoreController.h"
#include "menus/scrollScript.h"
#include "platform/Platform.h"
#include "play/AllienExplode.h"
#include "play/BackdropLife.h"
#include "play/BurstLight.h"
#include "play/ChickenControl.h"
#include "play/CoinFlight.h"
#include "play/Controller.h"
#include "play/Cracker30.h"
#include "play/CrackerManage.h"
#include "play/Flicker.h"
#include "play/FlowerPot.h"
#include "play/GentleFlashes.h"
#include "play/GunShot.h"
#include "play/HintSlide.h"
#include "play/LighterManage.h"
#include "play/MoneyThrower.h"
#include "play/MultiCylinderCracker.h"
#include "play/MultiFlower.h"
#include "play/MultiStringRound.h"
#include "play/PlayAreaLight.h"
#include "play/ReplayDirector.h"
#include "play/RoosterCracker.h"
#include "play/Rotator.h"
#include "play/RoundFire.h"
#include "play/SkyshotManage.h"
#include "play/SpartkManage.h"
#include "play/StringBurn.h"
#include "play/VIPCracker.h"
#include "services/AdmobManager.h"
#include "services/AdsManager.h"
#include "services/AndroidReviewer.h"
#include "services/GoogleGDPR.h"
#include "services/Initiator.h"
#include "services/PushNotif.h"
#include "services/RemoteData.h"
#include "services/UnityAds.h"
#include "services/UpdateController.h"
#include "state/DrawingQuality.h"

// Fills the registry it is given and keeps no state, so it can be run for any number of engines.
// Add takes the class itself as its template argument, so a new line here also needs the class's
// header among the includes.
void RegisterGameComponents(fl::ComponentRegistry& registry) {
  // play area
  registry.Add<Controller>();
  registry.Add<LighterManage>();
  registry.Add<HintSlide>();
  // the scene around the cracker: the light of its bangs, the living backdrop, the panel
  registry.Add<PlayAreaLight>();
  // "Save clip" over the replay
  registry.Add<ClipSaver>();
  registry.Add<BurstLight>();
  registry.Add<Flicker>();
  registry.Add<BackdropLife>();
  registry.Add<CoinFlight>();
  registry.Add<ReplayDirector>();
  // the crackers
  registry.Add<CrackerManage>();
  registry.Add<FlowerPot>();
  registry.Add<ChickenControl>();
  registry.Add<RoosterCracker>();
  registry.Add<VIPCracker>();
  registry.Add<MoneyThrower>();
  registry.Add<SkyshotManage>();
  registry.Add<StringBurn>();
  registry.Add<MultiCylinderCracker>();
  registry.Add<RoundFire>();
  registry.Add<MultiFlower>();
  registry.Add<MultiStringRound>();
  registry.Add<Rotator>();
  registry.Add<AllienExplode>();
  registry.Add<GunShot>();
  registry.Add<SpartkManage>();
  registry.Add<Cracker30>();
  // sound and vibration
  registry.Add<SoundManager>();
  registry.Add<VibrationManager>();
  registry.Add<SaveNotice>();
  // menus
  registry.Add<Loader>();
  registry.Add<LoadingVectorRotator>();
  registry.Add<GameManager>();
  registry.Add<CoversHome>();
  registry.Add<CallOnClick>();
  registry.Add<HandleManage>();
  registry.Add<DailyReward>();
  registry.Add<Days>();
  registry.Add<scrollScript>();
  registry.Add<CheckLighter>();
  registry.Add<CheckBg>();
  registry.Add<StoreController>();
  registry.Add<QualityButton>();
  registry.Add<ReduceFlashesToggle>();
  registry.Add<FlashNotice>();
  registry.Add<ItemDescription>();
  // services
  registry.Add<Initiator>();
  registry.Add<RemoteData>();
  registry.Add<AdsManager>();
  registry.Add<AdmobManager>();
  registry.Add<UnityAds>();
  registry.Add<GoogleGDPR>();
  registry.Add<PushNotif>();
  registry.Add<AndroidReviewer>();
  registry.Add<UpdateController>();
}

// Builds a fresh value on each call, so a caller may still change it before making an engine, as
// MixAutoplayedTurn does with the audio backend. With the default argument `enabled` is false and
// InstallOnline returns without providing anything.
fl::EngineOptions GameOptions(const OnlineSetup& online) {
  fl::EngineOptions options = fl::PlatformOptions();
  // Appended, not assigned, so that the types PlatformOptions may have listed stay in place.
  options.componentTypes.push_back(&RegisterGameComponents);
  // The player's drawing quality holds from the first frame, whatever scene comes first.
  options.install = [online](fl::Engine& engine) {
    // The callback set here takes the place of any that PlatformOptions put in, so the platform's
    // systems are installed by this explicit call. `online` is captured by copy because the
    // callback outlives this function, and the default argument is a temporary.
    fl::InstallPlatformSystems(engine);
    DrawingQuality::Apply(engine, DrawingQuality::Stored(engine.Prefs()));
    // Uses the copied setup; each engine made from these options gets its own clients and ad
    // networks.
    InstallOnline(engine, online);
    // Last, so that it sees everything the frame showed before the picture is drawn.
    engine.AddSystem<GentleFlashes>();
    // The hook lies in the engine's session, so it has to be set for each engine and not once for
    // the program.
    Session(engine).ReplayDirector.saveClip = &SaveReplayClip;
  };
  return options;
}
