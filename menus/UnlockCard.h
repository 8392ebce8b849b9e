#pragma once
// What the shop's lighter and background cards share: the card is named by its item's
// number ("1", "2", ...), carries five buttons of which it shows the one that fits
// (Locked, Buy, Use, Used, Watch), and relies on this layout of its children: "ReqText"
// (the requirement label: what is counted toward the unlock, "4/10", shown while a count
// is under way), "VidLable" (placed by the card), "Text" (the title,
// "Unlocked" once available), child 7 (hidden once available) and child 8 (the new-item
// marker).

#include <cstdint>
#include <string>

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/render/Button.h"

class GameManager;
class SoundManager;
namespace fl {
class Text;
}  // namespace fl

class UnlockCard : public fl::Component {
 public:
  fl::Ref<fl::Button> LockedButton, BuyButton, UseButton, UsedButton, WatchAdButton;
  fl::Ref<fl::Text> requiredUnitsText;  // the child "ReqText"
  fl::Ref<fl::Object> alertObj;         // child 8, the new-item marker

  virtual void OnLockedButton() = 0;
  virtual void OnBuyButton() = 0;
  virtual void OnUseButton() = 0;
  virtual void OnUsedButton() = 0;
  virtual void OnWatchRewardAdButton() = 0;
  // Decides what the card shows.
  virtual void Evaluate() = 0;

  void Awake() override;

 protected:
  enum class Only { Locked, Buy, Watch };

  // The card's number, as its name.
  const std::string& N() const;
  bool IsOne() const { return N() == "1"; }
  // Steps 2 to 4 of enabling: the requirement label hidden, the video label placed, the
  // marker taken.
  void TakeChildren();
  // What has been counted toward the unlock and what is needed: "4/10".
  static std::string Fraction(int64_t have, int64_t need);
  void SetRequirement(const std::string& label);
  void ShowRequirement(bool on);
  // Shows exactly one of Locked, Buy and Watch.
  void SetButtons(Only shown);
  // Title "Unlocked", no requirement, child 7 hidden, Use or (when chosen) Used.
  void ShowUnlocked(bool chosen);
  void ShowMarker(bool on);
  // After a Buy or a Use every card of the page shows what is true now, not only this one.
  void RefreshPage();

  void Tap();
  void Alert(const std::string& caption);
  SoundManager* Sound();
  GameManager* Home();

 private:
  fl::Object* Child(const char* name) const;
  fl::Object* ChildAt(size_t index) const;
};
