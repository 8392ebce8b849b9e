#pragma once
// Opens web addresses (the privacy policy, another game's page) with the device's browser,
// and the store's own links (the game's store page, "market://details?id=...") with the
// store.
//
// Only http and https addresses and store links are opened, and only ones without spaces,
// quotes or control characters, so a stored or downloaded text can never become a command,
// an option or a local file; anything else is refused with a warning. Until the device installs its
// own opener (a window does), nothing is started at all: a headless engine only keeps what it was
// asked to open, which is what tests look at.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

class LinkOpener {
 public:
  // Runs on the main thread when no browser showed the page.
  using NotShown = std::function<void()>;
  // Starts the browser on an address already checked; false if it could not. An opener that
  // learns only later that no browser showed the page (the desktop's, once its helper has
  // given up) calls `notShown` then, on the main thread.
  using Handler = std::function<bool(const std::string& url, NotShown notShown)>;

  // False (and a warning) for an address that is refused or could not be opened. `notShown`
  // runs once if no browser shows the page: before Open returns in those two cases, or later
  // when the device's opener finds no browser (with a warning then).
  bool Open(std::string_view url, NotShown notShown = {});
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Every address accepted so far, in order, whether or not a browser was started.
  const std::vector<std::string>& Opened() const { return opened_; }

  static bool IsWebAddress(std::string_view url);
  // The store's scheme (AppInfo.h) and something after it.
  static bool IsStoreLink(std::string_view url);

 private:
  Handler handler_;
  std::vector<std::string> opened_;
};

}  // namespace fl
