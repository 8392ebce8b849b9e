#include "services/AndroidReviewer.h"

#include "platform/base/Log.h"
#include "platform/documents/Describe.h"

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
