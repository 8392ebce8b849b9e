#include "menus/StoreController.h"

#include <algorithm>
#include <charconv>

#include "audio/SoundManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "platform/render/ScrollView.h"
#include "platform/render/Text.h"
#include "services/AdsManager.h"
#include "state/CrackerCatalogue.h"
#include "state/GameSession.h"
#include "state/GameState.h"
#include "state/SceneNames.h"

FL_COMPONENT_TYPE(StoreController) {
  type.Field("categoryPop", &StoreController::categoryPop)
      .Field("groundCrackerPop", &StoreController::groundCrackerPop)
      .Field("singleShotPop", &StoreController::singleShotPop)
      .Field("multiShotPop", &StoreController::multiShotPop)
      .Field("VIPShotPop", &StoreController::VIPShotPop)
      .Field("AskVipPop", &StoreController::AskVipPop)
      .Field("BackGround", &StoreController::BackGround)
      .Field("bgs", &StoreController::bgs)
      .Field("BannerCanvas", &StoreController::BannerCanvas)
      .Field("RupeeTxt", &StoreController::RupeeTxt)
      .Field("rewardTxt", &StoreController::rewardTxt)
      .Field("vipLock", &StoreController::vipLock)
      .Op("groundShotSelect", &StoreController::groundShotSelect)
      .Op("singleShotSelect", &StoreController::singleShotSelect)
      .Op("multiShotSelect", &StoreController::multiShotSelect)
      .Op("vipButton", &StoreController::vipButton)
      .Op("backButton", &StoreController::backButton)
      .Op("closeAskPop", &StoreController::closeAskPop)
      .Op("BuyFromRupee", &StoreController::BuyFromRupee)
      .Op("WatchVideo", &StoreController::WatchVideo)
      .Op("startRewardVideo", &StoreController::startRewardVideo)
      .Op("afterRewardVideo", &StoreController::afterRewardVideo)
      .Op("selectCrecker", &StoreController::selectCrecker)
      .Op("backToHome", &StoreController::backToHome);
}

namespace {

constexpr const char* kButtonTemplate = "Selection/CrackerButton";
constexpr int kColumns = 3;
constexpr float kColumnStep = 320.0f;  // canvas units between button centres
constexpr float kRowStep = 390.0f;
constexpr float kTopMargin = 30.0f;
constexpr float kSmallestName = 18.0f;  // canvas units per em; still readable on a phone

// A name with a word too long for the card ("Chrysanthemum") would break inside the word:
// it is set a little smaller, until its words stay whole on at most two lines.
void FitName(fl::Text& text) {
  const std::string& name = text.GetText();
  const size_t words = static_cast<size_t>(std::count(name.begin(), name.end(), ' ')) + 1;
  while (text.fontSize > kSmallestName &&
         text.Layout().lineWidths.size() > std::min<size_t>(words, 2))
    text.fontSize -= 1.0f;
}

void Alert(fl::Engine& engine, const char* caption) {
  if (SoundManager* sound = engine.FindObjectOfType<SoundManager>()) sound->GiveAlert(caption);
}

// Lays out the buttons of one panel: `grid` is the panel's child "Grid", a vertical scroll
// view whose content takes them, and the panel's child "Empty" says when there are none.
// The grid runs to the foot of the screen; `footRoom` more at the end of the list lets its
// last row scroll clear of the banner area there.
void FillPanel(fl::Object& panel, const std::vector<const CatalogueEntry*>& entries, float footRoom,
               const std::function<void()>& pressed) {
  fl::Engine& engine = panel.GetEngine();
  fl::Object* grid = panel.FindChild("Grid");
  fl::ScrollView* view = grid ? grid->GetComponent<fl::ScrollView>() : nullptr;
  fl::Object* content = view ? view->content.Get() : nullptr;
  if (!content) {
    fl::Log::Warning("selection panel " + panel.PathName() + " has no Grid to put buttons in");
    return;
  }
  int placed = 0;
  for (const CatalogueEntry* entry : entries) {
    if (!entry->playable) continue;
    fl::Object* button = engine.InstantiateResource(kButtonTemplate, content);
    if (!button) return;  // the loader has said why
    fl::Object* face = button->Child(0);
    fl::Object* picture = face ? face->Child(0) : nullptr;
    if (!picture) {
      fl::Log::Warning(std::string(kButtonTemplate) + " has no picture under its first child");
      engine.Destroy(button);
      return;
    }
    button->SetName("Cracker" + std::to_string(entry->number));
    picture->SetName(std::to_string(entry->number));
    if (auto* image = picture->GetComponent<fl::Image>())
      image->sprite = fl::Sprite::Load(engine, entry->button);
    if (fl::Object* name = button->FindChild("Name"))
      if (auto* text = name->GetComponent<fl::Text>()) {
        text->SetText(entry->name);
        FitName(*text);
      }
    int column = placed % kColumns, row = placed / kColumns;
    button->transform.anchor = {0.5f, 1.0f};  // rows count down from the top of the grid
    button->transform.anchoredPosition = {(column - (kColumns - 1) / 2.0f) * kColumnStep,
                                          -kTopMargin - kRowStep * (row + 0.5f)};
    if (auto* b = button->GetComponent<fl::Button>()) b->AddListener(pressed);
    ++placed;
  }
  int rows = (placed + kColumns - 1) / kColumns;
  content->transform.size.y = kTopMargin * 2 + kRowStep * rows + footRoom;
  if (fl::Object* empty = panel.FindChild("Empty")) empty->SetActive(placed == 0);
}

}  // namespace

void StoreController::Tap() {
  if (SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnButtonTap();
}

void StoreController::Awake() {
  FillPanels();
}

void StoreController::FillPanels() {
  const CrackerCatalogue& catalogue = Catalogue(GetEngine());
  const std::pair<const char*, fl::Ref<fl::Object>*> panels[] = {
      {"groundCrackerPop", &groundCrackerPop},
      {"singleShotPop", &singleShotPop},
      {"multiShotPop", &multiShotPop},
      {"VIPShotPop", &VIPShotPop},
  };
  float footRoom = BannerCanvas ? BannerCanvas->transform.size.y : 0.0f;
  for (auto& [name, panel] : panels)
    if (fl::Object* p = panel->Get())
      FillPanel(*p, catalogue.OnPanel(name), footRoom, [this] { selectCrecker(); });
}

void StoreController::Start() {
  GetEngine().SetTimeScale(1.0f);
  Session(GetEngine()).StoreController.isVIP = false;
  sManager = GetEngine().FindObjectOfType<SoundManager>();
  GameState::ShowStoredBackground(GetEngine().Prefs(), BackGround.Get(), bgs, "selection screen");
  GameSession& session = Session(GetEngine());
  ShowOnly(session.StoreController.backFromPlay ? PanelOfChosenCracker() : categoryPop);
  session.StoreController.backFromPlay = false;
  // The labels start true, not as laid out: a player back with three videos sees (3/5).
  ShowWallet();
  ShowVideoCount();
  ShowPremiumLock();
}

bool StoreController::PremiumUnlocked() const {
  return GetEngine().Prefs().GetString(keys::VipAvailability, "") == "Yes";
}

void StoreController::ShowPremiumLock() {
  if (fl::Object* lock = vipLock.Get()) lock->SetActive(!PremiumUnlocked());
}

void StoreController::Update() {
  if (fl::Object* banner = BannerCanvas.Get())
    banner->SetActive(GetEngine().InternetReachability() != fl::Reachability::None);
  if (GetEngine().BackKeyReleased()) GoBack();
}

void StoreController::GoBack() {
  if (fl::Object* menu = categoryPop.Get(); menu && menu->ActiveSelf())
    backToHome();
  else
    backButton();
}

fl::Ref<fl::Object> StoreController::PanelOfChosenCracker() const {
  const CatalogueEntry* entry =
      Catalogue(GetEngine()).Find(Session(GetEngine()).StoreController.selectedItem);
  const std::string panel = entry ? entry->panel : "";
  if (panel == "groundCrackerPop") return groundCrackerPop;
  if (panel == "singleShotPop") return singleShotPop;
  if (panel == "multiShotPop") return multiShotPop;
  // A premium cracker played before the section was unlocked (a start on it) has no panel
  // to go back to.
  if (panel == "VIPShotPop" && PremiumUnlocked()) return VIPShotPop;
  return categoryPop;
}

// Panels are told apart by object, not by name. An empty reference matches none of them, so every
// panel would be hidden.
void StoreController::ShowOnly(const fl::Ref<fl::Object>& shown) {
  for (const fl::Ref<fl::Object>* panel :
       {&categoryPop, &groundCrackerPop, &singleShotPop, &multiShotPop, &VIPShotPop, &AskVipPop})
    if (fl::Object* p = panel->Get()) p->SetActive(p == shown.Get());
}

void StoreController::ShowWallet() {
  if (fl::Text* text = RupeeTxt.Get())
    text->SetText(GameState::RupeeLabel(GetEngine().Prefs().GetInt(keys::Rupees, 0)));
}

void StoreController::ShowVideoCount() {
  if (fl::Text* text = rewardTxt.Get())
    text->SetText("(" + std::to_string(GetEngine().Prefs().GetInt(keys::VipRewards, 0)) + "/" +
                  std::to_string(kPremiumVideos) + ")");
}

void StoreController::groundShotSelect() {
  Tap();
  ShowOnly(groundCrackerPop);
}

void StoreController::singleShotSelect() {
  Tap();
  ShowOnly(singleShotPop);
}

void StoreController::multiShotSelect() {
  Tap();
  ShowOnly(multiShotPop);
}

// Reads the stored unlock at the tap, so a purchase or a fifth video opens the premium panel from
// then on without the screen being reloaded.
void StoreController::vipButton() {
  Tap();
  ShowOnly(PremiumUnlocked() ? VIPShotPop : AskVipPop);
}

void StoreController::backButton() {
  Tap();
  ShowOnly(categoryPop);
}

void StoreController::closeAskPop() {
  Tap();
  ShowOnly(categoryPop);
}

void StoreController::BuyFromRupee() {
  fl::PrefStore& prefs = GetEngine().Prefs();
  int32_t balance = prefs.GetInt(keys::Rupees, 0);
  if (balance < kPremiumPrice) {
    Alert(GetEngine(), "Not Enough Rupees..");
    return;
  }
  Tap();
  {
    // The price and the unlock are saved together: a purchase is never half made.
    fl::PrefStore::Transaction purchase(prefs);
    prefs.SetInt(keys::Rupees, balance - kPremiumPrice);
    prefs.SetString(keys::VipAvailability, "Yes");
  }
  ShowWallet();
  ShowPremiumLock();
  ShowOnly(VIPShotPop);
}

void StoreController::WatchVideo() {
  if (GetEngine().InternetReachability() == fl::Reachability::None) {
    Alert(GetEngine(), "No Net Connection..");
    return;
  }
  Tap();
  startRewardVideo();
}

void StoreController::startRewardVideo() {
  Session(GetEngine()).StoreController.isVIP = true;
  if (AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get())
    ads->ShowRewardAd({this, &StoreController::afterRewardVideo});
}

void StoreController::afterRewardVideo() {
  // A video counts once, and only one that was asked for here: the network keeps this
  // continuation after running it, so a reward reported twice, or a later reward meant for
  // nobody, would run it again and unlock the section before five videos were watched.
  bool& asked = Session(GetEngine()).StoreController.isVIP;
  if (!asked) {
    fl::Log::Warning("a premium video's reward came with no video asked for; not counted");
    return;
  }
  asked = false;
  fl::PrefStore& prefs = GetEngine().Prefs();
  bool unlocks = false;
  {
    // The fifth video's count and the unlock are saved together: never five counted and the
    // section still locked.
    fl::PrefStore::Transaction video(prefs);
    unlocks = GameState::AddInt(GetEngine().Prefs(), keys::VipRewards, 1) >= kPremiumVideos;
    if (unlocks) prefs.SetString(keys::VipAvailability, "Yes");
  }
  if (unlocks) {
    ShowPremiumLock();
    ShowOnly(VIPShotPop);
  }
  ShowVideoCount();
}

void StoreController::selectCrecker() {
  fl::Object* pressed = GetEngine().SelectedObject();
  fl::Object* face = pressed ? pressed->Child(0) : nullptr;
  fl::Object* numbered = face ? face->Child(0) : nullptr;
  const std::string name = numbered ? numbered->Name() : "";
  int32_t number = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (name.empty() || ec != std::errc() || end != name.data() + name.size()) {
    fl::Log::Warning("a cracker button's picture is named '" + name +
                     "', not a cracker number; the button does nothing");
    return;
  }
  Tap();
  Session(GetEngine()).StoreController.selectedItem = number;
  GetEngine().LoadScene(scenes::kPlayArea);
}

void StoreController::backToHome() {
  Tap();
  GetEngine().LoadScene(scenes::kHome);
}
