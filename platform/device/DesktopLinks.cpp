#include "platform/device/DesktopLinks.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace fl {

bool OpenWithDesktop(const std::string& url) {
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped in the background, so the game never waits on the browser.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace fl
