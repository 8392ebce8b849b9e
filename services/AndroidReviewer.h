#pragma once
// Asks the store to show its in-app review prompt.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class AndroidReviewer : public fl::Component {
  FL_COMPONENT(AndroidReviewer)
 public:
  static inline AndroidReviewer* Instance = nullptr;
  int requests = 0;  // review prompts asked for in this process

  void Awake() override;
  void OnDestroy() override;
  void ShowTheReview();
};
