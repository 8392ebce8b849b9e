#pragma once
// What a requester wants done after an ad: one of its own operations, taking nothing and
// returning nothing. It is skipped if the requester has gone away in the meantime (an ad
// can outlive the scene that asked for it).

#include <functional>

#include "platform/base/Ref.h"
#include "platform/core/Component.h"

class Continuation {
 public:
  Continuation() = default;
  template <class T>
  Continuation(T* requester, void (T::*operation)())
      : target_(requester), call_([requester, operation] { (requester->*operation)(); }) {}

  explicit operator bool() const { return static_cast<bool>(call_); }
  void operator()() const {
    if (call_ && target_ && !target_->IsDestroyed()) call_();
  }

 private:
  fl::Ref<fl::Component> target_;
  std::function<void()> call_;
};

using InterAfter_Method = Continuation;
using RewardAfter_Method = Continuation;
