#include "platform/online/Http.h"

#if !defined(__EMSCRIPTEN__)
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>
#endif

namespace fl {

bool SplitWebAddress(const std::string& url, std::string& base, std::string& path) {
  size_t scheme = url.starts_with("https://") ? 8 : url.starts_with("http://") ? 7 : 0;
  if (scheme == 0) return false;
  size_t slash = url.find_first_of("/?#", scheme);
  base = url.substr(0, slash);
  if (base.size() == scheme) return false;
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F) return false;
  path = slash == std::string::npos ? "/" : url.substr(slash);
  if (path.front() != '/') path.insert(path.begin(), '/');
  if (size_t hash = path.find('#'); hash != std::string::npos) path.resize(hash);
  return true;
}

#if defined(__EMSCRIPTEN__)
// A page has no sockets, and the browser build runs offline: the configuration is never
// fetched there, and an address asked for anyway fails as an unreachable server does.
HttpAnswer HttpGet(const std::string&, int, size_t) {
  HttpAnswer answer;
  answer.error = "no HTTP client in the browser build";
  return answer;
}
#else
HttpAnswer HttpGet(const std::string& url, int timeoutSeconds, size_t maxBytes) {
  HttpAnswer answer;
  std::string base, path;
  if (!SplitWebAddress(url, base, path)) {
    answer.error = "not an http or https address";
    return answer;
  }
  httplib::Client client(base);
  const auto timeout = std::chrono::seconds(timeoutSeconds);
  // The per-read limits sit beyond the deadline, so that a silent server always ends as
  // timed out (the watchdog's doing) and never as a read error that raced it.
  const auto perRead = timeout + std::chrono::seconds(1);
  client.set_connection_timeout(timeout);
  client.set_read_timeout(perRead);
  client.set_write_timeout(perRead);
  client.set_follow_location(true);

  // The read time-out is per read: a server that sends a byte a second never trips it. The
  // watchdog ends the request when the whole of it has taken too long.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false, timedOut = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (finished.wait_for(lock, timeout, [&] { return done; })) return;
    timedOut = true;
    lock.unlock();
    client.stop();
  });
  bool tooLarge = false;
  httplib::Result result = client.Get(
      path, [](const httplib::Response&) { return true; },
      [&](const char* data, size_t length) {
        if (answer.body.size() + length > maxBytes) {
          tooLarge = true;
          return false;
        }
        answer.body.append(data, length);
        return true;
      });
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  finished.notify_one();
  watchdog.join();

  if (timedOut) {
    answer.ended = HttpAnswer::Ended::TimedOut;
  } else if (tooLarge) {
    answer.ended = HttpAnswer::Ended::TooLarge;
  } else if (!result && result.error() == httplib::Error::ConnectionTimeout) {
    answer.ended = HttpAnswer::Ended::TimedOut;
  } else if (!result) {
    answer.error = httplib::to_string(result.error());
  } else {
    answer.ended = HttpAnswer::Ended::Answered;
    answer.status = result->status;
    if (result->has_header("Retry-After"))
      answer.retryAfter = result->get_header_value("Retry-After");
  }
  return answer;
}

#endif

}  // namespace fl
