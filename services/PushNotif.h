#pragma once
// Push messaging: after a successful remote fetch it checks the service's dependencies (on a
// worker, where the answer is handled too: it makes the service's default instance or logs
// that it cannot) and, without waiting for that, listens for the registration token and for
// messages, which it only logs. The token is a secret of the device and never logged.
//
// One instance per run; reached as Session(engine).PushNotif.instance.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/online/PushClient.h"

class PushNotif : public fl::Component {
  FL_COMPONENT(PushNotif)
 public:
  void Awake() override;
  void InitPushNotif();
  void OnTokenReceived(const std::string& token);
  void OnMessageReceived(const fl::PushMessage& message);
};
