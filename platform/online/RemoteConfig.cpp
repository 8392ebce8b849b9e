/*
 * Fetches the remote configuration and keeps it in two stages. FetchAsync downloads and classifies
 * on a worker, then a continuation writes info_ and puts the values in fetched_; ActivateAsync
 * moves them to active_, which GetString and GetBoolean read. A fetch therefore changes no value
 * the game sees until it is activated. The tasks hold the client weakly, so it must be owned by a
 * shared_ptr for their results to be recorded.
 */
#include "platform/online/RemoteConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/base/Log.h"
#include "platform/online/Http.h"

namespace fl {

namespace {

constexpr int64_t kDefaultRetryAfterSeconds = 60;
constexpr int64_t kLongestRetryAfterSeconds = 24 * 3600;  // a day: the next start asks again

// What the worker found, before the main thread turns it into the fetch information.
struct Fetched {
  // The defaults describe a plain failure, so Classify sets only what differs from that.
  LastFetchStatus status = LastFetchStatus::Failure;
  FetchFailureReason reason = FetchFailureReason::Error;
  int64_t retryAfterSeconds = 0;
  std::optional<ConfigValues> values;
  std::string detail;
};

// Accepts nothing but a whole, non-negative count of seconds: "120" gives 120 and "200000" is cut
// to 86400. An empty text, a date, "-5", "12x" or a number too large for the type gives the
// default of 60.
int64_t RetryAfterSeconds(const std::string& text) {
  int64_t seconds = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec != std::errc() || end != text.data() + text.size() || seconds < 0)
    return kDefaultRetryAfterSeconds;
  return std::min(seconds, kLongestRetryAfterSeconds);
}

// Sorts an answer into status, reason and log detail. How the request ended comes first, since the
// HTTP status means something only for an answer that arrived whole.
Fetched Classify(const HttpAnswer& answer, int timeoutSeconds) {
  Fetched f;
  switch (answer.ended) {
    case HttpAnswer::Ended::TimedOut:
      // A time-out is reported as Pending, not Failure, so the reason field plays no part in it.
      f.status = LastFetchStatus::Pending;
      f.detail = "no whole answer within " + std::to_string(timeoutSeconds) + " s";
      return f;
    case HttpAnswer::Ended::TooLarge:
      f.reason = FetchFailureReason::Invalid;
      f.detail = "the answer is larger than the " + std::to_string(kMaxConfigBytes) +
                 " bytes a configuration may have";
      return f;
    case HttpAnswer::Ended::Failed:
      f.detail = "no answer: " + answer.error;
      return f;
    case HttpAnswer::Ended::Answered:
      break;
  }
  // Must come before the general status test, which would report 429 as a plain error and lose the
  // waiting time.
  if (answer.status == 429) {
    f.reason = FetchFailureReason::Throttled;
    f.retryAfterSeconds = RetryAfterSeconds(answer.retryAfter);
    f.detail = "HTTP 429, retry after " + std::to_string(f.retryAfterSeconds) + " s";
    return f;
  }
  if (answer.status < 200 || answer.status > 299) {
    f.detail = "HTTP " + std::to_string(answer.status);
    return f;
  }
  std::string why;
  f.values = ReadConfigDocument(answer.body, why);
  // A 2xx answer with an unreadable body, such as an HTML page, is still a failure, with reason
  // Invalid.
  if (!f.values) {
    f.reason = FetchFailureReason::Invalid;
    f.detail = "not a configuration: " + why;
    return f;
  }
  f.status = LastFetchStatus::Success;
  f.detail = std::to_string(f.values->size()) + " keys";
  return f;
}

}  // namespace

const char* DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired:
      return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  // Reached by a value that no case names. With no default in the switch, compilers can warn when
  // a new enumerator is left out.
  return "UnavailableOther";
}

const char* LastFetchStatusName(LastFetchStatus status) {
  switch (status) {
    case LastFetchStatus::NoFetchYet:
      return "none";
    case LastFetchStatus::Success:
      return "success";
    case LastFetchStatus::Failure:
      return "failure";
    case LastFetchStatus::Pending:
      return "pending";
  }
  return "none";
}

const char* FetchFailureReasonName(FetchFailureReason reason) {
  switch (reason) {
    case FetchFailureReason::Unknown:
      return "unknown";
    case FetchFailureReason::Invalid:
      return "invalid";
    case FetchFailureReason::Throttled:
      return "throttled";
    case FetchFailureReason::Error:
      return "error";
  }
  return "unknown";
}

RemoteConfigClient::RemoteConfigClient(MainThreadQueue& queue, std::string address,
                                       int timeoutSeconds)
    : queue_(queue), address_(std::move(address)), timeoutSeconds_(timeoutSeconds) {}

// Judges the address by its form and makes no connection: empty is missing, one that does not
// split into host and path is invalid, and a well-formed one is available even if its server is
// down.
AsyncTask<DependencyStatus> RemoteConfigClient::CheckDependencies() {
  std::string base, path;
  DependencyStatus status = address_.empty() ? DependencyStatus::UnavailableMissing
                            : SplitWebAddress(address_, base, path)
                                ? DependencyStatus::Available
                                : DependencyStatus::UnavailableInvalid;
  return RunAsync(queue_, [status] { return status; });
}

// Tries three ways in order: a throttle still in force, values fetched recently enough, then a
// real request. The throttle goes first, so even an expiration of 0, which skips the second way,
// cannot get past it.
AsyncTask<FetchTaskResult> RemoteConfigClient::FetchAsync(double cacheExpirationSeconds) {
  std::weak_ptr<RemoteConfigClient> self = weak_from_this();
  const DateTime now = DateTime::Now();
  // Answered from what is held, without a request: a recent success, or a throttle in force.
  auto held = [this](LastFetchStatus status) {
    // The status is written at once, during the call. The task captures just that status, so it
    // does not depend on the client's lifetime.
    info_.lastFetchStatus = status;
    return RunAsync(queue_, [status] {
      return FetchTaskResult{true, false, status != LastFetchStatus::Success};
    });
  };
  if (info_.lastFetchStatus == LastFetchStatus::Failure &&
      info_.lastFetchFailureReason == FetchFailureReason::Throttled &&
      now < info_.throttledEndTime) {
    Log::Info("remote configuration: still throttled; not asking");
    return held(LastFetchStatus::Failure);
  }
  // Needs values still waiting in fetched_, and ActivateAsync empties it. With an expiration of
  // 3600, values fetched 600 s ago and not yet activated are answered from here.
  if (cacheExpirationSeconds > 0 && fetched_ &&
      now.SecondsSince(info_.fetchTime) < cacheExpirationSeconds)
    return held(LastFetchStatus::Success);

  // Copied so that the worker touches no member of the client, which may be gone before the
  // download ends.
  const std::string address = address_;
  const int timeout = timeoutSeconds_;
  AsyncTask<Fetched> download = RunAsync(queue_, [address, timeout] {
    return Classify(HttpGet(address, timeout, kMaxConfigBytes), timeout);
  });
  // The client's record is written before the task is done, so whoever waits on it reads
  // the fetch information whole.
  return download.ThenTask<FetchTaskResult>([self](const Fetched& f) {
    FetchTaskResult result{true, false, f.status != LastFetchStatus::Success};
    auto client = self.lock();
    // With the client gone, the caller still gets its result, but nothing is recorded.
    if (!client) return result;
    FetchInfo& info = client->info_;
    info.lastFetchStatus = f.status;
    info.detail = f.detail;
    // Only a success replaces fetched_ and fetchTime; after a failure or a time-out, values from
    // an earlier fetch stay ready to activate.
    if (f.status == LastFetchStatus::Success) {
      info.fetchTime = DateTime::Now();
      client->fetched_ = f.values;
    } else if (f.status == LastFetchStatus::Failure) {
      info.lastFetchFailureReason = f.reason;
      // The end time counts from when the answer is handled: a Retry-After of 120 holds back
      // requests for the two minutes after this point.
      if (f.reason == FetchFailureReason::Throttled)
        info.throttledEndTime =
            DateTime::Now().AddSeconds(static_cast<double>(f.retryAfterSeconds));
    }
    Log::Info("remote configuration from " + client->address_ + ": " +
              LastFetchStatusName(f.status) +
              (f.status == LastFetchStatus::Failure
                   ? std::string(" (") + FetchFailureReasonName(f.reason) + ")"
                   : std::string()) +
              ", " + f.detail);
    return result;
  });
}

// Answers true only when there were new values to take over. The check is made in the
// continuation, so it sees what fetched_ holds then, not at the time of the call.
AsyncTask<bool> RemoteConfigClient::ActivateAsync() {
  std::weak_ptr<RemoteConfigClient> self = weak_from_this();
  return RunAsync(queue_, [] { return true; }).ThenTask<bool>([self](const bool&) {
    auto client = self.lock();
    if (!client || !client->fetched_) return false;
    // Replaces the active set whole: a key absent from the new values is gone, not kept from the
    // old ones. Emptying fetched_ makes a second activation answer false until another fetch
    // succeeds.
    client->active_ = std::move(*client->fetched_);
    client->fetched_.reset();
    return true;
  });
}

// A key that is absent and one whose text is empty look the same to the caller.
std::string RemoteConfigClient::GetString(std::string_view key) const {
  auto it = active_.find(key);
  return it == active_.end() ? std::string() : it->second;
}

// Compares the whole text without regard to case, so "TRUE" and "On" are true. Everything else is
// false, including a missing key, "1.0" and " true" with its space.
bool RemoteConfigClient::GetBoolean(std::string_view key) const {
  std::string v = GetString(key);
  // Taken as unsigned char because tolower is undefined for negative values, which bytes beyond
  // ASCII can be as plain char.
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  return v == "true" || v == "1" || v == "t" || v == "yes" || v == "y" || v == "on";
}

}  // namespace fl
