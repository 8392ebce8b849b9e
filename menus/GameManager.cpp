#include "menus/GameManager.h"

#include "audio/SoundManager.h"
#include "menus/CheckBg.h"
#include "menus/CheckLighter.h"
#include "menus/CoversHome.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "services/AdsManager.h"
#include "state/Deployment.h"
#include "state/GameSession.h"
#include "state/GameState.h"
#include "state/SceneNames.h"

FL_COMPONENT_TYPE(GameManager) {
  type.Field("homePanel", &GameManager::homePanel)
      .Field("settingPanel", &GameManager::settingPanel)
      .Field("storePanel", &GameManager::storePanel)
      .Field("lighterPanel", &GameManager::lighterPanel)
      .Field("themePanel", &GameManager::themePanel)
      .Field("lightrBtn", &GameManager::lightrBtn)
      .Field("themeBtn", &GameManager::themeBtn)
      .Field("onLightrBtn", &GameManager::onLightrBtn)
      .Field("offLightrBtn", &GameManager::offLightrBtn)
      .Field("onThemeBtn", &GameManager::onThemeBtn)
      .Field("offThemeBtn", &GameManager::offThemeBtn)
      .Field("LighterDescription", &GameManager::LighterDescription)
      .Field("BgDescription", &GameManager::BgDescription)
      .Field("BackGround", &GameManager::BackGround)
      .Field("bgs", &GameManager::bgs)
      .Field("RupeeText", &GameManager::RupeeText)
      .Field("RupeeText1", &GameManager::RupeeText1)
      .Field("RupeeText2", &GameManager::RupeeText2)
      .Field("AlertObj", &GameManager::AlertObj)
      .Field("BannerCanvas", &GameManager::BannerCanvas)
      .Field("vibroBtn", &GameManager::vibroBtn)
      .Field("onVibro", &GameManager::onVibro)
      .Field("offvibro", &GameManager::offvibro)
      .Op("Play", &GameManager::Play)
      .Op("openSetting", &GameManager::openSetting)
      .Op("closeSetting", &GameManager::closeSetting)
      .Op("openStore", &GameManager::openStore)
      .Op("closeStore", &GameManager::closeStore)
      .Op("lighterSelect", &GameManager::lighterSelect)
      .Op("themeSelect", &GameManager::themeSelect)
      .Op("OnVibroTap", &GameManager::OnVibroTap)
      .Op("OnPrivecy", &GameManager::OnPrivecy)
      .Op("OpenOtherGame", &GameManager::OpenOtherGame)
      .Op("setBg", &GameManager::setBg)
      .Op("AlerChecker", &GameManager::AlerChecker)
      .Op("AfterRewardVideoOfLighter", &GameManager::AfterRewardVideoOfLighter)
      .Op("AfterRewardVideoOfBg", &GameManager::AfterRewardVideoOfBg);
}

namespace {

// An unassigned or vanished object is skipped, so callers need no null checks.
void Show(const fl::Ref<fl::Object>& o, bool on) {
  if (fl::Object* object = o.Get()) object->SetActive(on);
}

// Whether any lighter card under `o`, shown or not, would show its new-item marker.
bool AnyNewLighter(const fl::Object* o) {
  if (!o) return false;
  if (const CheckLighter* card = o->GetComponent<CheckLighter>(); card && card->ShowsNewMarker())
    return true;
  for (size_t i = 0; i < o->ChildCount(); ++i)
    if (AnyNewLighter(o->Child(i))) return true;
  return false;
}

}  // namespace

void GameManager::Tap() {
  if (SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnButtonTap();
}

void GameManager::Awake() {
  GetEngine().SetTargetFrameRate(60);
  Deployment(GetEngine());  // read now, so a broken file is in the log from the start
}

void GameManager::OnEnable() {
  // The display stays on while the game runs: the desktop window never lets the screen
  // saver in, and a phone port keeps its screen awake from here.
  GameState::WriteFirstRunDefaults(GetEngine().Prefs());
  WorkOutNewItems();
  // Enabling the settings panel once lets its volume handles store both volumes, also on
  // a first start; Start hides it again.
  Show(settingPanel, true);
  setBg();
  GetEngine().SetTimeScale(1.0f);
  GameSession& session = Session(GetEngine());
  if (!session.GameManager.BannerBool) {
    if (AdsManager* ads = session.AdsManager.Instance.Get()) ads->ShowBannerAd();
    session.GameManager.BannerBool = true;
  }
}

void GameManager::Start() {
  GetEngine().SetTimeScale(1.0f);
  Session(GetEngine()).GameManager.IsLightervideo = false;
  Session(GetEngine()).GameManager.IsBGvideo = false;
  Show(settingPanel, false);
  Show(storePanel, false);
  RefreshVibro();
}

bool GameManager::BareHome() const {
  return !GetEngine().FindObjectOfType<CoversHome>();
}

void GameManager::Update() {
  if (GetEngine().BackKeyReleased() && BareHome()) GetEngine().Quit();
  Show(BannerCanvas, GetEngine().InternetReachability() != fl::Reachability::None);
  for (const fl::Ref<fl::Text>& label : {RupeeText, RupeeText1, RupeeText2})
    if (fl::Text* text = label.Get())
      text->SetText(GameState::RupeeLabel(GetEngine().Prefs().GetInt(keys::Rupees, 0)));
}

void GameManager::Play() {
  Tap();
  GetEngine().LoadScene(scenes::kSelection);
  GetEngine().SetTimeScale(1.0f);
}

void GameManager::openSetting() {
  // The toggle picture is brought up to date before the panel becomes visible.
  RefreshVibro();
  Tap();
  Show(settingPanel, true);
  Show(homePanel, false);
}

void GameManager::closeSetting() {
  Tap();
  Show(homePanel, true);
  Show(settingPanel, false);
}

void GameManager::openStore() {
  // Puts the store on its lighter tab whichever tab was open last. It also plays the tap sound,
  // which is why there is no Tap call here.
  lighterSelect();
  Show(storePanel, true);
  Show(homePanel, false);
}

void GameManager::closeStore() {
  Tap();
  Show(homePanel, true);
  Show(storePanel, false);
  WorkOutNewItems();
}

// The tab pictures, the panels and the descriptions change together, so exactly one tab looks
// selected. themeSelect is the mirror image and has to be kept in step with it.
void GameManager::lighterSelect() {
  Tap();
  if (fl::Image* tab = lightrBtn.Get()) tab->sprite = onLightrBtn;
  if (fl::Image* tab = themeBtn.Get()) tab->sprite = offThemeBtn;
  Show(lighterPanel, true);
  Show(LighterDescription, true);
  Show(themePanel, false);
  Show(BgDescription, false);
}

void GameManager::themeSelect() {
  Tap();
  if (fl::Image* tab = lightrBtn.Get()) tab->sprite = offLightrBtn;
  if (fl::Image* tab = themeBtn.Get()) tab->sprite = onThemeBtn;
  Show(themePanel, true);
  Show(BgDescription, true);
  Show(lighterPanel, false);
  Show(LighterDescription, false);
}

bool GameManager::VibrationOn() {
  fl::PrefStore& prefs = GetEngine().Prefs();
  int32_t vibro = prefs.GetInt(keys::Vibro, 0);
  if (vibro == 0 || vibro == 1) return vibro == 1;
  // Left as it was, a damaged value showed neither look and the switch never flipped it.
  // Off is what the vibration reads it as; stored so, the switch goes on from there.
  fl::Log::Warning("\"" + std::string(keys::Vibro) + "\" held " + std::to_string(vibro) +
                   ", which is neither on (1) nor off (0); it reads as off");
  prefs.SetInt(keys::Vibro, 0);
  return false;
}

void GameManager::RefreshVibro() {
  if (fl::Image* toggle = vibroBtn.Get()) toggle->sprite = VibrationOn() ? onVibro : offvibro;
}

void GameManager::OnVibroTap() {
  Tap();
  GetEngine().Prefs().SetInt(keys::Vibro, VibrationOn() ? 0 : 1);
  RefreshVibro();
}

void GameManager::OnPrivecy() {
  Tap();
  // The address the remote configuration names, once it has; the deployment's until then.
  AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get();
  OpenLink(ads ? ads->_PrivacyPolicyURL : Deployment(GetEngine()).privacyPolicyUrl);
}

void GameManager::OpenOtherGame(const std::string& url) {
  OpenLink(url);
}

void GameManager::OpenLink(const std::string& url) {
  // Without a word the button would seem broken; the answer may come a while later, when the
  // home screen may be gone.
  fl::Ref<GameManager> home(this);
  GetEngine().Links().Open(url, [home] {
    if (!home) return;
    if (SoundManager* sound = home->GetEngine().FindObjectOfType<SoundManager>())
      sound->GiveAlert(kNoBrowser);
  });
}

void GameManager::setBg() {
  sManager = GetEngine().FindObjectOfType<SoundManager>();
  GameState::ShowStoredBackground(GetEngine().Prefs(), BackGround.Get(), bgs, "home screen");
}

void GameManager::AlerChecker() {
  Show(AlertObj, Session(GetEngine()).GameManager.CanShowAlert);
}

void GameManager::WorkOutNewItems() {
  // The cards tell only when they are enabled, which is when the shop opens: without this
  // the badge that should draw the player into the shop showed only once they had been.
  Session(GetEngine()).GameManager.CanShowAlert = AnyNewLighter(lighterPanel.Get());
  AlerChecker();
}

void GameManager::StartRewardForLighter(fl::Object* selLighter) {
  selectedLighter = selLighter;
  Session(GetEngine()).GameManager.IsLightervideo = true;
  if (AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get())
    ads->ShowRewardAd({this, &GameManager::AfterRewardVideoOfLighter});
}

void GameManager::StartRewardForBg(fl::Object* selBg) {
  selectedBg = selBg;
  Session(GetEngine()).GameManager.IsBGvideo = true;
  if (AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get())
    ads->ShowRewardAd({this, &GameManager::AfterRewardVideoOfBg});
}

void GameManager::AfterRewardVideoOfLighter() {
  Session(GetEngine()).GameManager.IsLightervideo = false;
  fl::Object* card = selectedLighter.Get();
  if (!card) return;
  GameState::AddInt(GetEngine().Prefs(), "LighterReward" + card->Name(), 1);
  if (auto* check = card->GetComponent<CheckLighter>()) check->checkForAvailibility();
}

void GameManager::AfterRewardVideoOfBg() {
  Session(GetEngine()).GameManager.IsBGvideo = false;
  fl::Object* card = selectedBg.Get();
  if (!card) return;
  GameState::AddInt(GetEngine().Prefs(), "BgReward" + card->Name(), 1);
  if (auto* check = card->GetComponent<CheckBg>()) check->checkAvailibility();
}
