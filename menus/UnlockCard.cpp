/*
 * Gives a shop card its shared behaviour: it wires five buttons to a derived class's handlers,
 * finds the children it changes and switches between the states a card can show. A derived class
 * picks the state in Evaluate and shows it through SetButtons or ShowUnlocked. TakeChildren comes
 * first, because the label and marker helpers do nothing while their references are empty.
 * RefreshPage runs Evaluate again across the page.
 */
#include "menus/UnlockCard.h"

#include "audio/SoundManager.h"
#include "menus/GameManager.h"
#include "platform/base/Log.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/render/Button.h"
#include "platform/render/Text.h"

namespace {
constexpr fl::Vec2 kVideoLabelAt{0.0f, -69.0f};
}

const std::string& UnlockCard::N() const {
  return Owner().Name();
}

SoundManager* UnlockCard::Sound() {
  return GetEngine().FindObjectOfType<SoundManager>();
}

GameManager* UnlockCard::Home() {
  return GetEngine().FindObjectOfType<GameManager>();
}

void UnlockCard::Tap() {
  if (SoundManager* sound = Sound()) sound->OnButtonTap();
}

void UnlockCard::Alert(const std::string& caption) {
  if (SoundManager* sound = Sound()) sound->GiveAlert(caption);
}

void UnlockCard::Awake() {
  // The handlers are pure virtual, so the call through the member pointer lands in the derived
  // class's override. A button left unset is skipped.
  auto bind = [this](const fl::Ref<fl::Button>& button, void (UnlockCard::*handler)()) {
    if (fl::Button* b = button.Get()) b->AddListener([this, handler] { (this->*handler)(); });
  };
  bind(LockedButton, &UnlockCard::OnLockedButton);
  bind(BuyButton, &UnlockCard::OnBuyButton);
  bind(UseButton, &UnlockCard::OnUseButton);
  bind(UsedButton, &UnlockCard::OnUsedButton);
  bind(WatchAdButton, &UnlockCard::OnWatchRewardAdButton);
}

fl::Object* UnlockCard::Child(const char* name) const {
  fl::Object* child = Owner().FindChild(name);
  if (!child) fl::Log::Warning("card " + Owner().PathName() + " has no child '" + name + "'");
  return child;
}

fl::Object* UnlockCard::ChildAt(size_t index) const {
  fl::Object* child = Owner().Child(index);
  if (!child)
    fl::Log::Warning("card " + Owner().PathName() + " has no child " + std::to_string(index));
  return child;
}

void UnlockCard::TakeChildren() {
  if (fl::Object* req = Child("ReqText")) {
    requiredUnitsText = req->GetComponent<fl::Text>();
    req->SetActive(false);
  }
  if (fl::Object* video = Child("VidLable")) video->transform.anchoredPosition = kVideoLabelAt;
  // Indexes start at 0, so this is the ninth child. Inserting or reordering children in the card's
  // layout changes what this and ChildAt(7) pick.
  alertObj = ChildAt(8);
}

std::string UnlockCard::Fraction(int64_t have, int64_t need) {
  return std::to_string(have) + "/" + std::to_string(need);
}

void UnlockCard::SetRequirement(const std::string& label) {
  if (fl::Text* text = requiredUnitsText.Get()) text->SetText(label);
}

// Switches the label's whole object, which TakeChildren left inactive, so setting a text alone
// does not make it visible.
void UnlockCard::ShowRequirement(bool on) {
  if (fl::Text* text = requiredUnitsText.Get()) text->Owner().SetActive(on);
}

void UnlockCard::ShowMarker(bool on) {
  if (fl::Object* marker = alertObj.Get()) marker->SetActive(on);
}

// Use and Used go off as well, so that no button from ShowUnlocked stays beside the new one.
void UnlockCard::SetButtons(Only shown) {
  auto show = [](const fl::Ref<fl::Button>& b, bool on) {
    if (fl::Button* button = b.Get()) button->Owner().SetActive(on);
  };
  show(LockedButton, shown == Only::Locked);
  show(BuyButton, shown == Only::Buy);
  show(UseButton, false);
  show(UsedButton, false);
  show(WatchAdButton, shown == Only::Watch);
}

void UnlockCard::ShowUnlocked(bool chosen) {
  if (fl::Object* title = Child("Text"))
    if (fl::Text* text = title->GetComponent<fl::Text>()) text->SetText("Unlocked");
  SetRequirement("");
  ShowRequirement(false);
  if (fl::Object* seven = ChildAt(7)) seven->SetActive(false);
  auto show = [](const fl::Ref<fl::Button>& b, bool on) {
    if (fl::Button* button = b.Get()) button->Owner().SetActive(on);
  };
  show(LockedButton, false);
  show(BuyButton, false);
  show(UseButton, !chosen);
  show(UsedButton, chosen);
  show(WatchAdButton, false);
}

// Without a parent the card evaluates just itself. Comparing exact types passes over other
// components and makes the cast valid.
void UnlockCard::RefreshPage() {
  fl::Object* page = Owner().Parent();
  if (!page) return Evaluate();
  for (size_t i = 0; i < page->ChildCount(); ++i)
    for (auto& c : page->Child(i)->Components())
      if (&c->Type() == &Type() && !c->IsDestroyed() && c->IsActiveAndEnabled())
        static_cast<UnlockCard&>(*c).Evaluate();
}
