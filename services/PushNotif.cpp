/*
 * Connects the game to push messaging: InitPushNotif starts a dependency check and registers the
 * two handlers, which only write to the log.
 */
#include "services/PushNotif.h"

#include <memory>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "state/GameSession.h"

FL_COMPONENT_TYPE(PushNotif) {
  type.Op("InitPushNotif", &PushNotif::InitPushNotif);
}

void PushNotif::Awake() {
  Session(GetEngine()).PushNotif.instance = this;
}

void PushNotif::InitPushNotif() {
  auto client = GetEngine().Service<fl::PushClient>();
  // Without a client nothing is registered; the failure is logged as an unavailable dependency.
  if (!client) {
    fl::Log::Error("Could not resolve all Firebase dependencies: UnavailableMissing");
    return;
  }
  // Runs on the worker that checked: it may only log or touch the client's default instance
  // (the client outlives its engine's workers).
  std::weak_ptr<fl::PushClient> weak = client;
  // The callback captures a weak pointer to the client and nothing of this component, because it
  // runs on another thread.
  client->CheckDependencies([weak](fl::DependencyStatus status) {
    if (status == fl::DependencyStatus::Available) {
      if (auto c = weak.lock()) c->TouchDefaultInstance();
    } else {
      fl::Log::Error(std::string("Could not resolve all Firebase dependencies: ") +
                     fl::DependencyStatusName(status));
    }
  });
  // The handlers are registered whatever the check finds, and test the Ref because a token or
  // message may come after this component is gone.
  fl::Ref<PushNotif> self(this);
  client->OnTokenReceived([self](const std::string& token) {
    if (self) self->OnTokenReceived(token);
  });
  client->OnMessageReceived([self](const fl::PushMessage& message) {
    if (self) self->OnMessageReceived(message);
  });
}

// The parameter is left unnamed, which keeps the token's text out of the log line.
void PushNotif::OnTokenReceived(const std::string&) {
  fl::Log::Info("Received a push registration token (not shown)");
}

void PushNotif::OnMessageReceived(const fl::PushMessage& message) {
  fl::Log::Info("Received a new message from: " + message.from);
}
