/*
 * Checks an address, records it and hands it to the installed handler. Open accepts what either
 * static check passes, and both checks end in the same character filter over the whole address.
 * Without a handler an accepted address is only recorded and logged, and Open still answers true.
 */
#include "platform/core/LinkOpener.h"

#include "platform/base/Log.h"
#include "platform/core/AppInfo.h"

namespace fl {

namespace {

// Nothing in it that a program handed it could take for more than one argument, a quote
// or an escape.
bool PlainText(std::string_view url) {
  // The unsigned type matters: bytes from 0x80 up, as in UTF-8 text, pass, where a signed char
  // would make them negative and so refused.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
  return true;
}

}  // namespace

bool LinkOpener::IsWebAddress(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://"))
    rest = url.substr(8);
  else if (url.starts_with("http://"))
    rest = url.substr(7);
  else
    return false;
  if (rest.empty() || rest.front() == '/') return false;  // no host
  return PlainText(url);
}

bool LinkOpener::IsStoreLink(std::string_view url) {
  if (!url.starts_with(kStoreScheme)) return false;
  std::string_view rest = url.substr(std::string_view(kStoreScheme).size());
  return !rest.empty() && rest.front() != '/' && PlainText(url);
}

bool LinkOpener::Open(std::string_view url, NotShown notShown) {
  if (!IsWebAddress(url) && !IsStoreLink(url)) {
    Log::Warning("not opening '" + std::string(url) +
                 "': only http and https addresses and store links (" + kStoreScheme + ") open");
    if (notShown) notShown();
    return false;
  }
  opened_.emplace_back(url);
  if (!handler_) {
    Log::Info("link " + std::string(url) + " (no browser on this device)");
    return true;
  }
  // A copy, because the view may be gone when the handler calls back after Open has returned.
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
