#pragma once
// The push messaging client of this device. There is no push service for a desktop game,
// so it is a working stand-in: once something listens for tokens it is handed a
// registration token of its own (made up for this run, never written anywhere), and
// messages reach its listeners when they are handed to Deliver, on the main thread.
//
// Its dependency check runs on a worker thread and calls back there (the one callback of
// the online services that does); so does touching the default application instance.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/MainThreadQueue.h"
#include "platform/online/RemoteConfig.h"

namespace fl {

struct PushMessage {
  std::string from;  // the sender
  std::string text;
};

class PushClient {
 public:
  using TokenListener = std::function<void(const std::string& token)>;
  using MessageListener = std::function<void(const PushMessage& message)>;

  PushClient(MainThreadQueue& queue, DependencyStatus status = DependencyStatus::Available);

  // Main thread. `done` runs on a worker thread with the status.
  void CheckDependencies(std::function<void(DependencyStatus)> done);
  // Any thread: the service's default application instance, made on first touch.
  void TouchDefaultInstance() { defaultInstance_ = true; }
  bool DefaultInstanceMade() const { return defaultInstance_; }

  // Main thread. The first token listener is given the run's token at the next frame.
  void OnTokenReceived(TokenListener listener);
  void OnMessageReceived(MessageListener listener);
  // Main thread: hands a message to every message listener, at the next frame.
  void Deliver(PushMessage message);

 private:
  MainThreadQueue& queue_;
  DependencyStatus status_;
  std::atomic<bool> defaultInstance_{false};
  std::vector<TokenListener> tokenListeners_;
  std::vector<MessageListener> messageListeners_;
  std::string token_;
};

}  // namespace fl
