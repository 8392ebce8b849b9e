#pragma once
// What the desktop program asks of the machine outside any engine.

#include <string>

namespace fl {

// The per-user folder for `app`'s data (on Linux ~/.local/share/<app>), made if missing;
// empty when there is none.
std::string UserDataFolder(const std::string& app);
// Lets go of everything the device backend opened; the last thing the program does.
void ShutDownDevice();

}  // namespace fl
