#pragma once
// What the desktop program asks of the machine outside any engine.

#include <string>

namespace fl {

// The per-user folder for `app`'s data (on Linux ~/.local/share/<app>), made if missing;
// empty when there is none.
std::string UserDataFolder(const std::string& app);
// Tells the player something that stops the game before it has a window, in a box of its own
// on the desktop (nothing when there is no desktop to show it on).
void ShowStartFailure(const std::string& title, const std::string& message);
// Lets go of everything the device backend opened; the last thing the program does.
void ShutDownDevice();

}  // namespace fl
