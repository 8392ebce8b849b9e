/*
 * Runs the store's review prompt as a coroutine with two waits, one for the review information and
 * one for the launch that uses it. ShowTheReview counts the request and starts the sequence.
 */
#include "services/AndroidReviewer.h"

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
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
  // Counted before the store service is looked up, so a request on a device without one counts
  // too.
  ++requests;
  StartSequence(StartTheReview());
}

fl::Sequence AndroidReviewer::StartTheReview() {
  auto store = GetEngine().Service<fl::StoreReview>();
  if (!store) co_return;
  _reviewManager = std::make_shared<fl::ReviewManager>(store);
  // The local copy keeps this sequence's manager alive if another request replaces _reviewManager
  // during a wait.
  std::shared_ptr<fl::ReviewManager> manager = _reviewManager;
  fl::ReviewOperation<fl::ReviewInfo> request = manager->RequestReviewFlow();
  co_await fl::WaitFor(request);
  if (request.Error() != fl::ReviewErrorCode::NoError || !request.Result()) co_return;
  fl::ReviewOperation<bool> launch = manager->LaunchReviewFlow(*request.Result());
  // The launch's result is not examined; the sequence just stays alive until it is done.
  co_await fl::WaitFor(launch);
}
