#pragma once
// The calm card on the home screen of the game's first start that says the game contains
// flashing lights, with the "Reduce flashes" switch right on it (ReduceFlashesToggle) and a
// close button. It shows once: the home screen that first shows it stores
// "FlashNoticeSeen", and every later home screen, in this run or another, starts without
// it. It covers only the sky under the wallet, so nothing on the home screen is out of a
// finger's reach while it shows.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class FlashNotice : public fl::Component {
  FL_COMPONENT(FlashNotice)
 public:
  void Start() override;
  // Bound to its close button.
  void Close();
};
