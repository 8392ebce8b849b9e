#pragma once
// The remote configuration client: fetches one JSON document (ConfigDocument.h) from one
// address over HTTP or HTTPS, keeps it until it is activated, and then answers reads of
// its keys as text or as booleans. Its tasks (the dependency check, the fetch, the
// activation) run on worker threads and complete on the main thread, through the engine's
// main-thread queue, never before the call that started them has returned.
//
// How a fetch ends (FetchInfo):
//   success                 a 2xx answer that is a configuration
//   failure, throttled      429 Too Many Requests: throttled until Retry-After (seconds; 60
//                           when it gives none or a date), and every fetch until then
//                           fails the same way without asking
//   failure, error          no connection, a network error, a redirect loop (more than 20),
//                           or any answer that is not 2xx (5xx included)
//   failure, invalid        a 2xx answer that is not a configuration (too large, too deep,
//                           not UTF-8, not JSON, wrong types)
//   pending                 no whole answer within the time-out (kFetchTimeoutSeconds),
//                           however slowly it trickles in
// Each outcome is one log line saying why.
//
// Without an address the dependency check reports the service as unavailable (missing),
// and with one that is not an http or https address, as unavailable (invalid).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/AsyncTask.h"
#include "platform/base/MainThreadQueue.h"
#include "platform/dates/DateTime.h"
#include "platform/online/ConfigDocument.h"

namespace fl {

inline constexpr int kFetchTimeoutSeconds = 5;

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus status);

enum class LastFetchStatus { NoFetchYet, Success, Failure, Pending };
enum class FetchFailureReason { Unknown, Invalid, Throttled, Error };
const char* LastFetchStatusName(LastFetchStatus status);
const char* FetchFailureReasonName(FetchFailureReason reason);

struct FetchInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::NoFetchYet;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Unknown;
  DateTime throttledEndTime;  // meaningful after a throttled failure
  DateTime fetchTime;         // of the last successful fetch
  std::string detail;         // what the last fetch ended with, in words
};

// What the task of a fetch says: done without a fault only on success.
struct FetchTaskResult {
  bool completed = true;
  bool cancelled = false;
  bool faulted = false;
};

class RemoteConfigClient : public std::enable_shared_from_this<RemoteConfigClient> {
 public:
  // `address`: where the document is ("" for none). `queue` is the engine's; the client must
  // not outlive it.
  RemoteConfigClient(MainThreadQueue& queue, std::string address,
                     int timeoutSeconds = kFetchTimeoutSeconds);

  const std::string& Address() const { return address_; }

  AsyncTask<DependencyStatus> CheckDependencies();
  // Asks the service unless a fetch succeeded less than `cacheExpirationSeconds` ago (0:
  // always asks). Info() says how it ended once the task is done.
  AsyncTask<FetchTaskResult> FetchAsync(double cacheExpirationSeconds);
  // Makes the fetched values the ones that reads answer with; true if there were any.
  AsyncTask<bool> ActivateAsync();

  const FetchInfo& Info() const { return info_; }
  // A key the active values lack reads as empty text and as false.
  std::string GetString(std::string_view key) const;
  // "true", "1", "t", "yes", "y" and "on" (any case) read as true, anything else as false.
  bool GetBoolean(std::string_view key) const;
  bool HasKey(std::string_view key) const { return active_.count(key) > 0; }

 private:
  MainThreadQueue& queue_;
  std::string address_;
  int timeoutSeconds_;
  FetchInfo info_;
  std::optional<ConfigValues> fetched_;
  ConfigValues active_;
};

}  // namespace fl
