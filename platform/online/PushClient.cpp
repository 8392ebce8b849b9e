/*
 * Hands out a token and messages by posting to the main-thread queue, so no listener runs inside
 * the call that registers it or delivers to it. The dependency check goes to a worker instead.
 * Posted work carries copies, not the client itself.
 */
#include "platform/online/PushClient.h"

#include <random>

namespace fl {

PushClient::PushClient(MainThreadQueue& queue, DependencyStatus status)
    : queue_(queue), status_(status) {
  // A token is a secret of the device's registration: made fresh each run and never kept.
  std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  // 64 hex digits of 4 random bits each.
  for (int i = 0; i < 64; ++i) token_ += kDigits[device() % 16];
}

void PushClient::CheckDependencies(std::function<void(DependencyStatus)> done) {
  DependencyStatus status = status_;
  queue_.RunOnWorker([status, done = std::move(done)] {
    if (done) done(status);
  });
}

void PushClient::OnTokenReceived(TokenListener listener) {
  if (!listener) return;
  tokenListeners_.push_back(listener);
  queue_.Post([listener, token = token_] { listener(token); });
}

void PushClient::OnMessageReceived(MessageListener listener) {
  if (listener) messageListeners_.push_back(std::move(listener));
}

void PushClient::Deliver(PushMessage message) {
  // The copy fixes who gets this message: a listener added later, even by another listener, does
  // not disturb the loop.
  std::vector<MessageListener> listeners = messageListeners_;
  queue_.Post([listeners, message] {
    for (auto& l : listeners) l(message);
  });
}

}  // namespace fl
