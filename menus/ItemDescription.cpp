/*
 * Checks the stored unlock on enabling and on every update, and swaps the text once.
 */
#include "menus/ItemDescription.h"

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Text.h"

FL_COMPONENT_TYPE(ItemDescription) {
  type.Field("unlockKey", &ItemDescription::unlockKey)
      .Field("whenUnlocked", &ItemDescription::whenUnlocked);
}

void ItemDescription::OnEnable() {
  Refresh();
}

void ItemDescription::Update() {
  Refresh();
}

void ItemDescription::Refresh() {
  // After the swap the preferences are no longer read; an empty key leaves the text alone.
  if (told_ || unlockKey.empty()) return;
  if (GetEngine().Prefs().GetString(unlockKey, "") != "IsAvailable") return;
  if (fl::Text* text = Owner().GetComponent<fl::Text>()) text->SetText(whenUnlocked);
  told_ = true;
}
