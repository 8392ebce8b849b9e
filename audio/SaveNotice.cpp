/*
 * Watches for preferences still owed to the disk and shows one caption when the debt lasts; the
 * session's flag keeps it to one.
 */
#include "audio/SaveNotice.h"

#include "audio/SoundManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "state/GameSession.h"

FL_COMPONENT_TYPE(SaveNotice) {}

void SaveNotice::Update() {
  bool& told = Session(GetEngine()).SaveNotice.told;
  if (told) return;
  const double now = GetEngine().GetTime().unscaledTime;
  if (GetEngine().Prefs().Owed() == 0) {
    owedSince_ = -1.0;
    return;
  }
  if (owedSince_ < 0.0) owedSince_ = now;
  if (now - owedSince_ < kAfterSeconds) return;
  SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>();
  if (!sound) return;
  // Set only after a sound manager is found, so a missing one merely delays the notice.
  told = true;
  fl::Log::Warning("told the player that their progress cannot be saved right now");
  sound->ShowCaption(kCaption, kShownSeconds);
}
