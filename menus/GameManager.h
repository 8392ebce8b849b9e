#pragma once
// The home screen ("1.Home"): writes a fresh install's settings once, shows the stored
// background and the wallet, and switches between the home panel, the settings panel and
// the shop (its lighter page and its background page). It toggles vibration, opens the
// privacy policy (the address "deployment.json" names; the player is told when no browser
// shows it), starts the cracker selection, runs the rewarded ads that unlock shop items for
// their cards, shows the shop's new-item badge, and quits on the back key, but only from the
// bare home panel: with a panel over it open (the settings, the shop, the gift; each carries
// a CoversHome) the back key does nothing.

#include <string>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/render/Sprite.h"

class SoundManager;
namespace fl {
class Image;
class Text;
}  // namespace fl

class GameManager : public fl::Component {
  FL_COMPONENT(GameManager)
 public:
  // What the player is told when no browser shows a page (or there is no page to show).
  static constexpr const char* kNoBrowser = "Can't open the page..";

  fl::Ref<fl::Object> homePanel;
  fl::Ref<fl::Object> settingPanel;
  fl::Ref<fl::Object> storePanel;
  fl::Ref<fl::Object> lighterPanel;
  fl::Ref<fl::Object> themePanel;
  fl::Ref<fl::Image> lightrBtn;
  fl::Ref<fl::Image> themeBtn;
  fl::Sprite onLightrBtn, offLightrBtn, onThemeBtn, offThemeBtn;
  fl::Ref<fl::Object> LighterDescription;
  fl::Ref<fl::Object> BgDescription;
  fl::Ref<fl::Image> BackGround;
  std::vector<fl::Sprite> bgs;  // entry n - 1 is background n
  fl::Ref<fl::Text> RupeeText, RupeeText1, RupeeText2;
  fl::Ref<SoundManager> sManager;
  fl::Ref<fl::Object> AlertObj;
  fl::Ref<fl::Object> BannerCanvas;
  fl::Ref<fl::Image> vibroBtn;
  fl::Sprite onVibro, offvibro;
  fl::Ref<fl::Object> selectedLighter, selectedBg;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

  void Play();
  void openSetting();
  void closeSetting();
  void openStore();
  void closeStore();
  void lighterSelect();
  void themeSelect();
  void OnVibroTap();
  void OnPrivecy();
  void OpenOtherGame(const std::string& url);
  void setBg();
  void AlerChecker();
  // Shows the shop's new-item badge when a lighter has become the player's (or affordable)
  // and has not been used yet, from what is stored: when the home screen is shown, whether
  // or not the shop has been opened in this run.
  void WorkOutNewItems();
  // A card's Watch button: a rewarded ad whose reward counts toward that card's item.
  void StartRewardForLighter(fl::Object* selLighter);
  void StartRewardForBg(fl::Object* selBg);
  void AfterRewardVideoOfLighter();
  void AfterRewardVideoOfBg();

  // Whether only the home panel shows, no panel that covers it (CoversHome) being open: the
  // one state in which the back key quits.
  bool BareHome() const;

 private:
  // "vibro" is on only when it holds 1; any other value but 0 is damaged, and stored as 0.
  bool VibrationOn();
  void RefreshVibro();
  void Tap();
  void OpenLink(const std::string& url);
};
