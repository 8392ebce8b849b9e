#pragma once
// The browser build's vibration: the page's vibration call, where the browser has one (on
// phones; a desktop browser has none or ignores it). Browser build only.

#include <memory>

#include "platform/sdk/Rumble.h"

namespace fl {

std::unique_ptr<Rumble> OpenBrowserVibration();

}  // namespace fl
