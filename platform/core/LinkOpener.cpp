#include "platform/core/LinkOpener.h"

#include "platform/base/Log.h"

namespace fl {

bool LinkOpener::IsWebAddress(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://"))
    rest = url.substr(8);
  else if (url.starts_with("http://"))
    rest = url.substr(7);
  else
    return false;
  if (rest.empty() || rest.front() == '/') return false;  // no host
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
  return true;
}

bool LinkOpener::Open(std::string_view url, NotShown notShown) {
  if (!IsWebAddress(url)) {
    Log::Warning("not opening '" + std::string(url) + "': only http and https addresses open");
    if (notShown) notShown();
    return false;
  }
  opened_.emplace_back(url);
  if (!handler_) {
    Log::Info("link " + std::string(url) + " (no browser on this device)");
    return true;
  }
  std::string address(url);
  auto later = [address, notShown] {
    Log::Warning("no browser showed " + address);
    if (notShown) notShown();
  };
  if (handler_(opened_.back(), later)) return true;
  Log::Warning("the browser could not be started for " + address);
  if (notShown) notShown();
  return false;
}

}  // namespace fl
