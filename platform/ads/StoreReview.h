#pragma once
// The store's in-app review API, as a working simulation: a review manager whose request
// flow completes (on the main thread, a frame or more later) with an error code and, on
// success, a review information object, and whose launch flow draws the store's review
// prompt over the game ("ReviewPrompt": five stars "Star1".."Star5", "ReviewSubmit" and
// "ReviewLater") and completes when the player closes it. Both operations can be waited
// for in a timed sequence (they have IsDone()). Whether a prompt shows at all is the
// store's decision: here, the request flow fails when told to (FailRequests).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Ref.h"

namespace fl {

class Engine;
class Object;

enum class ReviewErrorCode { NoError, ErrorUnknown, PlayStoreNotFound, NoActiveRequest };

struct ReviewInfo {
  int id = 0;
};

// An operation that completes on the main thread.
template <class T>
class ReviewOperation {
 public:
  struct State {
    bool done = false;
    ReviewErrorCode error = ReviewErrorCode::NoError;
    std::optional<T> result;
  };
  ReviewOperation() : state_(std::make_shared<State>()) {}
  bool IsDone() const { return state_->done; }
  ReviewErrorCode Error() const { return state_->error; }
  const std::optional<T>& Result() const { return state_->result; }
  std::shared_ptr<State> Shared() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

class StoreReview;

class ReviewManager {
 public:
  explicit ReviewManager(std::shared_ptr<StoreReview> store) : store_(std::move(store)) {}
  ReviewOperation<ReviewInfo> RequestReviewFlow();
  ReviewOperation<bool> LaunchReviewFlow(const ReviewInfo& info);

 private:
  std::shared_ptr<StoreReview> store_;
};

class StoreReview : public std::enable_shared_from_this<StoreReview> {
 public:
  explicit StoreReview(Engine& engine) : engine_(engine) {}

  void FailRequests(bool fail) { failRequests_ = fail; }
  // The prompt on the screen now, or null; the stars the player gave last (0: none).
  Object* Prompt() const { return prompt_.Get(); }
  int LastStars() const { return lastStars_; }
  int PromptsShown() const { return promptsShown_; }

 private:
  friend class ReviewManager;
  Engine& engine_;
  bool failRequests_ = false;
  int nextId_ = 1;
  int promptsShown_ = 0;
  int lastStars_ = 0;
  Ref<Object> prompt_;
};

}  // namespace fl
