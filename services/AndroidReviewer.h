#pragma once
// Asks the store to show its in-app review prompt. The registered instance lives in the
// game session.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class AndroidReviewer : public fl::Component {
  FL_COMPONENT(AndroidReviewer)
 public:
  int requests = 0;  // review prompts asked for in this process

  void Awake() override;
  void ShowTheReview();
};
