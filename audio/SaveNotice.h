#pragma once
// Tells the player, once a run and without a fuss, when the game cannot save their progress:
// a disk that stays full, read-only or locked by another program for longer than one try
// again. The rupees go on counting in memory and are saved as soon as the disk takes them
// (the preference store keeps trying); the notice only says so, in the alert's banner but
// without its refusal sound. It lives beside the sound manager, which every scene keeps.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class SaveNotice : public fl::Component {
  FL_COMPONENT(SaveNotice)
 public:
  static constexpr const char* kCaption = "Can't save right now..\nstill trying";
  static constexpr float kAfterSeconds = 1.5f;  // owed this long: the first try again failed
  static constexpr float kShownSeconds = 4.0f;

  void Update() override;

 private:
  double owedSince_ = -1.0;  // unscaled time the store began to owe; < 0: it owes nothing
};
