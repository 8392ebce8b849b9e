/*
 * Runs one turn of the play area, from setting the stage to paying and leaving. Awake puts up the
 * background, cracker and lighter; the cracker later calls CrackerLit and then TaskCompleted,
 * which opens the panel and starts countDown. The count ends by showing DollarBurst, and the
 * panel's handlers test that object before they act, then claim the press through AcceptPress. The
 * choice of cracker lives in the session, not here, so it outlasts the scene loads that retry and
 * next make.
 */
#include "play/Controller.h"

#include <string>

#include "audio/SoundManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "play/ReplayDirector.h"
#include "services/AdsManager.h"
#include "services/AndroidReviewer.h"
#include "state/CrackerCatalogue.h"
#include "state/GameSession.h"
#include "state/GameState.h"
#include "state/SceneNames.h"

FL_COMPONENT_TYPE(Controller) {
  type.Field("Background", &Controller::Background)
      .Field("welldonePop", &Controller::welldonePop)
      .Field("dollarTxt", &Controller::dollarTxt)
      .Field("moneyBurst", &Controller::moneyBurst)
      .Field("bgs", &Controller::bgs)
      .Field("CrackerChecker", &Controller::CrackerChecker)
      .Field("BannerCanvas", &Controller::BannerCanvas)
      .Field("DollarBurst", &Controller::DollarBurst)
      .Field("backArrow", &Controller::backArrow)
      .Field("doubleButton", &Controller::doubleButton)
      .Op("TaskCompleted", &Controller::TaskCompleted)
      .Op("RewardForDouble", &Controller::RewardForDouble)
      .Op("AfterRewardVideo", &Controller::AfterRewardVideo)
      .Op("home", &Controller::home)
      .Op("HomeWait", &Controller::HomeWait)
      .Op("retry", &Controller::retry)
      .Op("retryWait", &Controller::retryWait)
      .Op("next", &Controller::next)
      .Op("NxtWait", &Controller::NxtWait)
      .Op("spawnCracker", &Controller::spawnCracker)
      .Op("back", &Controller::back)
      .Op("replay", &Controller::replay);
}

namespace {

constexpr float kLeaveDelay = 2.0f;  // as long as the alert shows

// An unset reference counts as inactive, so without a DollarBurst the panel's buttons stay dead.
bool Active(const fl::Ref<fl::Object>& o) {
  return o && o->ActiveSelf();
}

}  // namespace

void Controller::Awake() {
  sManager = GetEngine().FindObjectOfType<SoundManager>();
  fl::PrefStore& prefs = GetEngine().Prefs();
  // Only the background key is tested: when it is empty the lighter is reset along with it.
  if (prefs.GetString(keys::CurrentBg, "").empty()) {
    prefs.SetString(keys::CurrentBg, "1");
    prefs.SetString(keys::CurrentLighter, "Lighter1");
  }
  fl::Object* bg = Background.Get();
  GameState::ShowStoredBackground(GetEngine().Prefs(), bg ? bg->GetComponent<fl::Image>() : nullptr,
                                  bgs, "play area");

  spawnCracker();

  std::string lighter = "Lighters/" + prefs.GetString(keys::CurrentLighter, "Lighter1");
  fl::Object* parent = GetEngine().FindObject("LighterParent");
  // Lighter1 is the last resort. If it was itself the one that failed, a second attempt would gain
  // nothing and is skipped.
  if (!GetEngine().InstantiateResource(lighter, parent, /*keepWorld=*/false) &&
      lighter != "Lighters/Lighter1") {
    fl::Log::Warning("the stored lighter cannot be shown; using Lighter1");
    GetEngine().InstantiateResource("Lighters/Lighter1", parent, false);
  }
}

void Controller::spawnCracker() {
  // Held by reference, so the default written for 0 (no choice yet) goes into the session, and
  // next() then steps on from the cracker really shown.
  int32_t& selectedItem = Session(GetEngine()).StoreController.selectedItem;
  if (selectedItem == 0) selectedItem = CrackerChecker;
  std::string path = "Crackers/" + std::to_string(selectedItem);
  fl::Object* parent = GetEngine().FindObject("CrackerParent");
  if (GetEngine().InstantiateResource(path, parent, /*keepWorld=*/false)) return;
  // The loader has logged why. A stage with a lighter and nothing to light is a dead end,
  // so after the message the player is taken home.
  fl::Log::Error("cracker " + std::to_string(selectedItem) +
                 " cannot be played; returning to the home screen");
  if (SoundManager* sound = sManager.Get()) sound->GiveAlert("This cracker is not ready yet..");
  // Goes to HomeWait directly, because home() refuses to act until DollarBurst shows, and without
  // a cracker no count would ever bring it on.
  Invoke(&Controller::HomeWait, kLeaveDelay);
}

void Controller::Start() {
  GetEngine().SetTimeScale(1.0f);
  // A replay is not a visit: it counts toward nothing and asks for no review.
  if (Session(GetEngine()).ReplayDirector.playing) return;
  int32_t visits = GameState::AddInt(GetEngine().Prefs(), keys::RatingVisits, 1);
  GameSession& session = Session(GetEngine());
  AdsManager* ads = session.AdsManager.Instance.Get();
  // Compared for equality, so the review is asked for at one visit count and not on each visit
  // after it.
  if (ads && visits == ads->RatingInt)
    if (AndroidReviewer* reviewer = session.AndroidReviewer.Instance.Get())
      reviewer->ShowTheReview();
}

void Controller::Update() {
  if (GetEngine().BackKeyReleased()) back();
  if (fl::Object* banner = BannerCanvas.Get())
    banner->SetActive(GetEngine().InternetReachability() != fl::Reachability::None);
  if (!Active(welldonePop)) return;
  // The label is searched for once the panel shows, again every frame until found, and then kept.
  // Its text is first written on the frame after that.
  if (!moneyDisplay) {
    if (fl::Object* display = GetEngine().FindObject("moneyDiaplay"))
      if (fl::Object* label = display->Child(0)) moneyDisplay = label->GetComponent<fl::Text>();
    return;
  }
  // Read from the store each frame, so the total climbs together with the credits countDown makes.
  moneyDisplay->SetText(GameState::RupeeLabel(GetEngine().Prefs().GetInt(keys::Rupees, 0)));
}

// Two presses in one frame (two fingers, a quick double tap) must not both act: two Nexts
// would skip a cracker, count twice toward the interstitial and ask for it. Only the first
// press of a frame acts, and none after a press that leaves the play area.
bool Controller::AcceptPress(bool leaves) {
  // Handlers call this last in their conditions, because accepting has side effects: a press
  // refused for another reason must not use up the frame or set leaving_, which nothing here
  // clears again.
  int64_t frame = GetEngine().GetTime().frameCount;
  if (leaving_ || frame == pressFrame_) return false;
  pressFrame_ = frame;
  leaving_ = leaves;
  return true;
}

void Controller::SetDollarText(int32_t amount) {
  if (fl::Object* o = dollarTxt.Get())
    if (auto* text = o->GetComponent<fl::Text>()) text->SetText("₹ " + std::to_string(amount));
}

void Controller::TaskCompleted() {
  // A turn pays once, whatever a cracker reports: a second report would count another 100.
  if (completed_) {
    fl::Log::Warning("a cracker reported its turn complete again; it has been paid already");
    return;
  }
  fl::Log::Info("Task Completed..");
  completed_ = true;
  if (SoundManager* sound = sManager.Get()) sound->OnCrowd();
  // Zero is written now because countDown waits before it writes its first 4.
  SetDollarText(0);
  if (fl::Object* panel = welldonePop.Get()) panel->SetActive(true);
  StartSequence(countDown());
}

// The loop always adds 25 x 4 = 100, while cntInt and targerDlr carry over between counts: the
// first runs from 0 to 100, a doubled one from 100 to 200. The end is found by equality, so a
// target that is not a multiple of 4 above cntInt, or lies more than 100 above it, would not be
// met and the effect would not be restarted.
fl::Sequence Controller::countDown() {
  for (int32_t step = 0; step < 25; ++step) {
    // Shorter than a frame: the count moves on by at most one step per frame.
    co_await fl::WaitSeconds(0.005f);
    cntInt += 4;
    SetDollarText(cntInt);
    GameState::CreditRupees(GetEngine().Prefs(), 4);
    if (cntInt == targerDlr) {
      // Hiding and showing restarts the effect.
      if (fl::Object* burst = DollarBurst.Get()) burst->SetActive(false);
      if (SoundManager* sound = sManager.Get()) sound->OnMoney();
      if (fl::Object* burst = DollarBurst.Get()) burst->SetActive(true);
    }
  }
}

void Controller::RewardForDouble() {
  fl::Object* pressed = GetEngine().SelectedObject();
  auto* image = pressed ? pressed->GetComponent<fl::Image>() : nullptr;
  // Full alpha doubles as the mark that the payment has not been doubled: AfterRewardVideo and
  // ShowPaid dim the button to 0.5, and from then on this test turns presses away.
  if (!image || image->color.a != 1.0f || !Active(DollarBurst) || !AcceptPress(false)) return;
  // The button is not dimmed on this path, so the player can try again once there is a connection.
  if (GetEngine().InternetReachability() == fl::Reachability::None) {
    if (SoundManager* sound = sManager.Get()) sound->GiveAlert("No Net Connection..");
    return;
  }
  if (SoundManager* sound = sManager.Get()) sound->OnButtonTap();
  // Remembered because the callback takes no argument, and the selected object may have changed by
  // the time it runs.
  obj = pressed;
  if (AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get())
    ads->ShowRewardAd({this, &Controller::AfterRewardVideo});
}

void Controller::AfterRewardVideo() {
  if (fl::Object* button = obj.Get())
    if (auto* image = button->GetComponent<fl::Image>()) image->color = {1.0f, 1.0f, 1.0f, 0.5f};
  if (fl::Object* burst = moneyBurst.Get()) burst->SetActive(true);
  // Raised before the count starts: cntInt already stands at 100, and its first step makes it 104,
  // so against the old target the end would be missed.
  targerDlr += 100;
  StartSequence(countDown());
}

// With an ads manager the scene change is left to the callback; without one it happens at once.
// retry() works the same way.
void Controller::home() {
  if (!Active(DollarBurst) || !AcceptPress(true)) return;
  if (SoundManager* sound = sManager.Get()) sound->OnButtonTap();
  if (AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get())
    ads->ShowInterAd({this, &Controller::HomeWait});
  else
    HomeWait();
}

void Controller::HomeWait() {
  GetEngine().LoadScene(scenes::kHome);
}

void Controller::retry() {
  if (!Active(DollarBurst) || !AcceptPress(true)) return;
  if (SoundManager* sound = sManager.Get()) sound->OnButtonTap();
  if (AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get())
    ads->ShowInterAd({this, &Controller::retryWait});
  else
    retryWait();
}

// The session's selectedItem is left alone, so the reloaded scene spawns the same cracker.
void Controller::retryWait() {
  GetEngine().LoadScene(scenes::kPlayArea);
}

void Controller::next() {
  if (!Active(DollarBurst) || !AcceptPress(true)) return;
  GameState::AddInt(GetEngine().Prefs(), keys::NextPresses, 1);
  if (SoundManager* sound = sManager.Get()) sound->OnButtonTap();
  // The press has already been added, so a stored 3 becomes 4 and asks for the ad, while 4 becomes
  // 5 and does not. The callback is empty: the next scene is loaded without waiting for the ad.
  if (GetEngine().Prefs().GetInt(keys::NextPresses, 0) % 2 == 0)
    if (AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get()) ads->ShowInterAd({});
  int32_t& selectedItem = Session(GetEngine()).StoreController.selectedItem;
  // Must be set before the load, since spawnCracker reads it when the new scene wakes.
  selectedItem = Catalogue(GetEngine()).NextPlayable(selectedItem);
  NxtWait();
}

void Controller::NxtWait() {
  GetEngine().LoadScene(scenes::kPlayArea);
}

void Controller::back() {
  // Once lit, the turn is the player's to watch to the end; the panel that follows has
  // its own ways out.
  if (lit_ || Active(welldonePop) || !AcceptPress(true)) return;
  if (SoundManager* sound = sManager.Get()) sound->OnButtonTap();
  Session(GetEngine()).StoreController.backFromPlay = true;
  GetEngine().LoadScene(scenes::kSelection);
}

// Repeating the call changes nothing, so a cracker may make it at every touch of the flame.
void Controller::CrackerLit() {
  lit_ = true;
  if (fl::Object* arrow = backArrow.Get()) arrow->SetActive(false);
}

// Stays true through a doubled count, because countDown hides the burst only to show it again in
// the same step.
bool Controller::Paid() const {
  return completed_ && Active(DollarBurst);
}

void Controller::replay() {
  auto* director = GetEngine().FindObjectOfType<ReplayDirector>();
  // CanReplay is asked before AcceptPress; the other way round, a refused replay would set
  // leaving_ and lock the remaining buttons.
  if (!Active(DollarBurst) || !director || !director->CanReplay() || !AcceptPress(true)) return;
  // After Begin, which silences what the turn left ringing, or the tap would go with it.
  director->Begin(targerDlr);
  if (SoundManager* sound = sManager.Get()) sound->OnButtonTap();
}

void Controller::ShowPaid(int32_t target) {
  // A target of 100 is where the ordinary count already ends, so only a doubled turn goes further.
  if (target <= targerDlr) return;
  targerDlr = target;
  // Kept equal to the target, as a finished count leaves them. Nothing is credited here.
  cntInt = target;
  SetDollarText(cntInt);
  if (fl::Object* button = doubleButton.Get())
    if (auto* image = button->GetComponent<fl::Image>()) image->color = {1.0f, 1.0f, 1.0f, 0.5f};
}
