#pragma once
// Asks the store to show its in-app review prompt: each request makes a new review manager
// and runs one timed sequence that asks for the review flow and, when that succeeds,
// launches it. Whether a prompt is shown is the store's decision; failures end the
// sequence without a word.
//
// One instance per run; reached as Session(engine).AndroidReviewer.Instance.

#include <memory>

#include "platform/ads/StoreReview.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class AndroidReviewer : public fl::Component {
  FL_COMPONENT(AndroidReviewer)
 public:
  int requests = 0;  // review prompts asked for in this run

  void Awake() override;
  void ShowTheReview();
  fl::Sequence StartTheReview();

 private:
  std::shared_ptr<fl::ReviewManager> _reviewManager;
};
