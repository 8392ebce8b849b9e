#pragma once
// The play area ("3.PlayArea"): shows the stored background, spawns the selected cracker
// and the stored lighter, pays 100 rupees (in 25 visible steps of 4, each stored at once)
// when the cracker reports completion, and then offers double, home, retry and next.
// The panel's buttons stay dead until the end-of-count effect (DollarBurst) shows.
//
// Until the cracker is lit a back arrow (`backArrow`) and the back key lead back to the
// selection screen, on the panel the cracker came from; once it is lit (CrackerLit) the
// turn runs to its end, the arrow goes and the back key does nothing.
//
// The panel's Replay button plays the turn again (ReplayDirector), paying nothing, and
// comes back to the panel as it was.

#include <cstdint>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Sequence.h"
#include "platform/render/Sprite.h"

class SoundManager;
namespace fl {
class Text;
}

class Controller : public fl::Component {
  FL_COMPONENT(Controller)
 public:
  fl::Ref<fl::Object> Background;
  fl::Ref<fl::Object> welldonePop;
  fl::Ref<fl::Object> dollarTxt;
  fl::Ref<fl::Object> moneyBurst;
  std::vector<fl::Sprite> bgs;
  fl::Ref<SoundManager> sManager;
  int32_t CrackerChecker = 1;  // the cracker when none has been chosen in this process
  fl::Ref<fl::Text> moneyDisplay;
  fl::Ref<fl::Object> BannerCanvas;
  int32_t cntInt = 0;
  fl::Ref<fl::Object> DollarBurst;
  int32_t targerDlr = 100;
  fl::Ref<fl::Object> obj;
  fl::Ref<fl::Object> backArrow;     // the way back to the selection screen, until lit
  fl::Ref<fl::Object> doubleButton;  // the panel's double button, dimmed again after a replay

  void Awake() override;
  void Start() override;
  void Update() override;

  void TaskCompleted();
  fl::Sequence countDown();
  void RewardForDouble();
  void AfterRewardVideo();
  void home();
  void HomeWait();
  void retry();
  void retryWait();
  void next();
  void NxtWait();
  void spawnCracker();
  void back();
  void replay();
  // The player has lit the cracker (or fired or launched it).
  void CrackerLit();
  bool Lit() const { return lit_; }

  // Whether a cracker reported completion in this scene (for the headless autoplayer).
  bool Completed() const { return completed_; }
  // The turn's count has ended: the panel's buttons are alive.
  bool Paid() const;
  // Leaves the panel as a count to `target` leaves it (200: doubled), without paying: a
  // replay has just played the turn's first count again.
  void ShowPaid(int32_t target);

 private:
  void SetDollarText(int32_t amount);
  // Whether a press on the panel may act now; `leaves`: this press leaves the scene.
  bool AcceptPress(bool leaves);
  bool completed_ = false;
  bool lit_ = false;
  int64_t pressFrame_ = -1;
  bool leaving_ = false;
};
