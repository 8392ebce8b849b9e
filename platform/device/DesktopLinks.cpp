#include "platform/device/DesktopLinks.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace fl {

bool OpenWithDesktop(const std::string& url, MainThreadQueue::Link mainThread,
                     LinkOpener::NotShown notShown, const std::string& opener) {
  std::string program = opener;
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped in the background, so the game never waits on the browser. xdg-open says with its
  // exit status whether any browser took the page; without one the player would be left
  // pressing a button that does nothing.
  std::thread([pid, mainThread = std::move(mainThread), notShown = std::move(notShown)] {
    int status = 0;
    pid_t reaped = 0;
    do {
      reaped = waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    bool shown = reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!shown && notShown) mainThread.Post(notShown);
  }).detach();
  return true;
}

LinkOpener::Handler DesktopLinkHandler(MainThreadQueue::Link mainThread, std::string opener) {
  return [mainThread = std::move(mainThread), opener = std::move(opener)](
             const std::string& url, LinkOpener::NotShown notShown) {
    return OpenWithDesktop(url, mainThread, std::move(notShown), opener);
  };
}

}  // namespace fl
