// The browser build's way to open a web address: a new tab, which the browser opens only
// from a player's own press (the privacy policy's button is one) and may refuse to open.

#include <emscripten.h>

#include "platform/device/DesktopLinks.h"

namespace fl {

namespace {
// clang-format off
EM_JS(int, OpenInNewTab, (const char* url), {
  // Not "noopener": with it the browser answers null whether or not the tab opened.
  var tab = window.open(UTF8ToString(url), "_blank");
  if (!tab) return 0;
  tab.opener = null;
  return 1;
});
// clang-format on
}  // namespace

bool OpenWithDesktop(const std::string& url, MainThreadQueue::Link mainThread,
                     LinkOpener::NotShown notShown, const std::string&) {
  // A blocked pop-up says so at once: the player hears that the page was not shown, as on a
  // desktop without a browser.
  if (!OpenInNewTab(url.c_str()) && notShown) mainThread.Post(std::move(notShown));
  return true;
}

LinkOpener::Handler DesktopLinkHandler(MainThreadQueue::Link mainThread, std::string opener) {
  return [mainThread = std::move(mainThread), opener = std::move(opener)](
             const std::string& url, LinkOpener::NotShown notShown) {
    return OpenWithDesktop(url, mainThread, std::move(notShown), opener);
  };
}

}  // namespace fl
