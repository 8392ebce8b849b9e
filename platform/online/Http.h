#pragma once
// One GET over HTTP or HTTPS, on the calling (worker) thread, held to a deadline however
// the server behaves: a connection that is never answered, or an answer that trickles in,
// ends when the time is up. The body is cut off at `maxBytes`.

#include <cstddef>
#include <string>

namespace fl {

struct HttpAnswer {
  enum class Ended { Answered, TooLarge, TimedOut, Failed } ended = Ended::Failed;
  int status = 0;
  std::string body;
  std::string retryAfter;  // the header's text, when there is one
  std::string error;       // why it Failed
};

// `url` must be an http:// or https:// address (see SplitWebAddress).
HttpAnswer HttpGet(const std::string& url, int timeoutSeconds, size_t maxBytes);

// "https://host:port/path?q" into "https://host:port" and "/path?q"; false for anything
// that is not an http or https address with a host.
bool SplitWebAddress(const std::string& url, std::string& base, std::string& path);

}  // namespace fl
