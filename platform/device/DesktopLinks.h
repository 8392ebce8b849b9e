#pragma once
// The desktop's way to open a web address: the user's preferred browser through xdg-open,
// started with an argument vector (no shell) and not waited for.

#include <string>

#include "platform/base/MainThreadQueue.h"
#include "platform/core/LinkOpener.h"

namespace fl {

// Starts `opener` (xdg-open, or another program that takes the address as its one argument)
// on `url`. True when it was started; when it then exits unsuccessfully, having found no
// browser to show the page, `notShown` is posted to `mainThread`.
bool OpenWithDesktop(const std::string& url, MainThreadQueue::Link mainThread,
                     LinkOpener::NotShown notShown, const std::string& opener = "xdg-open");

// The engine's link opener on the desktop, answering on the engine's main thread.
LinkOpener::Handler DesktopLinkHandler(MainThreadQueue::Link mainThread,
                                       std::string opener = "xdg-open");

}  // namespace fl
