#include "services/AndroidReviewer.h"

#include "platform/base/Log.h"
#include "platform/documents/Describe.h"
#include "state/GameSession.h"

FL_COMPONENT_TYPE(AndroidReviewer) {
  type.Op("ShowTheReview", &AndroidReviewer::ShowTheReview);
}

void AndroidReviewer::Awake() {
  Session(GetEngine()).AndroidReviewer.Instance = this;
}

void AndroidReviewer::ShowTheReview() {
  fl::Log::Info("Requesting GooglePlay Review..");
  ++requests;
}
