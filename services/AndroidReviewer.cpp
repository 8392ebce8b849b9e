#include "services/AndroidReviewer.h"

#include "platform/Describe.h"
#include "platform/Log.h"

FL_COMPONENT_TYPE(AndroidReviewer) {
  type.Op("ShowTheReview", &AndroidReviewer::ShowTheReview);
}

void AndroidReviewer::Awake() {
  Instance = this;
}

void AndroidReviewer::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void AndroidReviewer::ShowTheReview() {
  fl::Log::Info("Requesting GooglePlay Review..");
  ++requests;
}
