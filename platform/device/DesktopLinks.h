#pragma once
// The desktop's way to open a web address: the user's preferred browser through
// xdg-open, started with an argument vector (no shell) and not waited for.

#include <string>

namespace fl {

// True when the opener was started.
bool OpenWithDesktop(const std::string& url);

}  // namespace fl
