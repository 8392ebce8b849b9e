#include "menus/FlashNotice.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/store/PrefStore.h"
#include "state/GameState.h"

FL_COMPONENT_TYPE(FlashNotice) {
  type.Op("Close", &FlashNotice::Close);
}

// Stored when first shown rather than when closed: a player who walks past it to Play has
// still been told, and should not be told again on every start.
void FlashNotice::Start() {
  fl::PrefStore& prefs = GetEngine().Prefs();
  if (prefs.GetInt(keys::FlashNoticeSeen, 0) == 1) {
    Owner().SetActive(false);
    return;
  }
  prefs.SetInt(keys::FlashNoticeSeen, 1);
}

void FlashNotice::Close() {
  if (SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnButtonTap();
  Owner().SetActive(false);
}
