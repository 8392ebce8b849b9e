#pragma once
// The cracker selection screen ("2.Selection"): a category menu, one panel of cracker
// buttons per category, and the premium offer. A cracker button carries its number as the
// name of its first child's first child; pressing it stores the number as the selected
// cracker (Session(GetEngine()).StoreController.selectedItem) and opens the play area.
//
// The panels are filled from the catalogue when the screen is made: a button per cracker
// that can be played, in number order, from the template "Selection/CrackerButton".
//
// The premium category opens the premium panel once the premium section is unlocked
// ("VIPAvailability" = "Yes"), and the offer until then: unlock it for 100000 rupees or by
// watching five videos.
//
// The back key goes back one screen: from a panel or the offer to the category menu, from
// the category menu home. Coming back from the play area before lighting (its back arrow
// or the back key), the screen opens on the panel of the cracker that was chosen.

#include <cstdint>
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

class StoreController : public fl::Component {
  FL_COMPONENT(StoreController)
 public:
  static constexpr int32_t kPremiumPrice = 100000;
  static constexpr int32_t kPremiumVideos = 5;

  fl::Ref<fl::Object> categoryPop;
  fl::Ref<fl::Object> groundCrackerPop;
  fl::Ref<fl::Object> singleShotPop;
  fl::Ref<fl::Object> multiShotPop;
  fl::Ref<fl::Object> VIPShotPop;
  fl::Ref<fl::Object> AskVipPop;
  fl::Ref<fl::Image> BackGround;
  std::vector<fl::Sprite> bgs;  // entry n - 1 is background n
  fl::Ref<SoundManager> sManager;
  fl::Ref<fl::Object> BannerCanvas;
  fl::Ref<fl::Text> RupeeTxt;
  fl::Ref<fl::Text> rewardTxt;
  fl::Ref<fl::Object> vipLock;  // on the premium category, while the section is locked

  void Awake() override;
  void Start() override;
  void Update() override;

  void groundShotSelect();
  void singleShotSelect();
  void multiShotSelect();
  void vipButton();
  void backButton();
  void closeAskPop();
  void BuyFromRupee();
  void WatchVideo();
  void startRewardVideo();
  void afterRewardVideo();
  void selectCrecker();
  void backToHome();

 private:
  // The six panels in their fixed order, X shown and every other hidden.
  void ShowOnly(const fl::Ref<fl::Object>& shown);
  // The panel the chosen cracker's button is on, if the player can see it now.
  fl::Ref<fl::Object> PanelOfChosenCracker() const;
  void GoBack();
  void FillPanels();
  void ShowWallet();
  void ShowVideoCount();
  bool PremiumUnlocked() const;
  void ShowPremiumLock();
  void Tap();
};
