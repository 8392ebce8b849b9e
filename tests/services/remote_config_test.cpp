// The remote configuration client against a real HTTP server on 127.0.0.1: how each way a
// server can answer ends (success, throttled, error, invalid, pending), what reads give,
// and that completions come through the main-thread queue; and the document reader on
// both layouts and on what must not be taken for a configuration.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/MainThreadQueue.h"
#include "platform/online/ConfigDocument.h"
#include "platform/online/RemoteConfig.h"
#include "tests/support/ConfigServer.h"
#include "tests/support/TestWorld.h"

namespace {

using fl::FetchFailureReason;
using fl::LastFetchStatus;

// Drains the queue until `task` is done, for at most `seconds` of real time.
template <class Task>
bool Await(fl::MainThreadQueue& queue, const Task& task, double seconds = 8.0) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!task.IsDone() && std::chrono::steady_clock::now() < until) {
    // Completions are delivered by this call on the test's own thread, so a loop that only slept
    // would run into the time limit.
    queue.Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Asked again after the loop, so a task finished by the last drain counts even if the time ran
  // out in the same round.
  return task.IsDone();
}

// The layout with a "parameters" object, whose values are strings even for booleans and numbers.
// The last parameter carries no value of its own, so three of the four end up in the
// configuration.
constexpr const char* kTemplate = R"({
  "conditions": [],
  "parameters": {
    "_Can_ShowAds": {"defaultValue": {"value": "true"}},
    "Show_Rating_After": {"defaultValue": {"value": "25"}},
    "Provider_InterAd": {"defaultValue": {"value": "Unity,AdMob,None"}},
    "Left_To_The_App": {"defaultValue": {"useInAppDefault": true}}
  },
  "version": {"versionNumber": "7"}
})";

// The paths served here are answered with a body, and what that body holds decides between success
// and Invalid. The other paths in the table are not served here and end as Throttled or Error.
TEST(RemoteConfigClient, EachWayAServerAnswersEndsAsItShould) {
  fltest::ConfigServer server;
  server.Serve("/template", kTemplate);
  server.Serve("/flat", R"({"_Can_ShowAds": true, "Show_Rating_After": 25})");
  server.Serve("/garbage", "<html>not here</html>");
  server.Serve("/list", "[1, 2, 3]");
  // The default is a bare true where this layout needs an object with a "value" string.
  server.Serve("/wrong", R"({"parameters": {"_Can_ShowAds": {"defaultValue": true}}})");
  server.Serve("/nested", R"({"_Can_ShowAds": {"on": true}})");
  // Fifty levels are far beyond the eight that the document reader accepts.
  server.Serve("/deep", std::string(50, '[') + std::string(50, ']'));
  // 300 * 1024 is 307200 characters, above the reader's limit of 262144, so this well-formed JSON
  // is refused for its size alone.
  server.Serve("/huge", "{\"k\": \"" + std::string(300 * 1024, 'x') + "\"}");
  // The byte e9 is an accented e in Latin-1. In UTF-8 it would have to be followed by two
  // continuation bytes, and here the closing quote follows.
  server.Serve("/notutf8", "{\"Update_TitleText\": \"caf\xe9\"}");
  struct Case {
    std::string path;
    LastFetchStatus status;
    FetchFailureReason reason;  // when it fails
  };
  const Case cases[] = {
      {"/template", LastFetchStatus::Success, {}},
      {"/flat", LastFetchStatus::Success, {}},
      {"/throttled", LastFetchStatus::Failure, FetchFailureReason::Throttled},
      {"/broken", LastFetchStatus::Failure, FetchFailureReason::Error},
      {"/missing", LastFetchStatus::Failure, FetchFailureReason::Error},
      {"/loop", LastFetchStatus::Failure, FetchFailureReason::Error},
      {"/garbage", LastFetchStatus::Failure, FetchFailureReason::Invalid},
      {"/list", LastFetchStatus::Failure, FetchFailureReason::Invalid},
      {"/wrong", LastFetchStatus::Failure, FetchFailureReason::Invalid},
      {"/nested", LastFetchStatus::Failure, FetchFailureReason::Invalid},
      {"/deep", LastFetchStatus::Failure, FetchFailureReason::Invalid},
      {"/huge", LastFetchStatus::Failure, FetchFailureReason::Invalid},
      {"/notutf8", LastFetchStatus::Failure, FetchFailureReason::Invalid},
  };
  for (const Case& c : cases) {
    // Each row has its own queue and client, so the throttling met in one row cannot stop the
    // fetch of the next.
    fl::MainThreadQueue queue;
    auto client = std::make_shared<fl::RemoteConfigClient>(queue, server.Url(c.path));
    fltest::LogCapture logs;
    auto task = client->FetchAsync(0.0);
    ASSERT_TRUE(Await(queue, task)) << c.path;
    const fl::FetchInfo& info = client->Info();
    EXPECT_EQ(info.lastFetchStatus, c.status) << c.path << ": " << info.detail;
    if (c.status == LastFetchStatus::Failure)
      EXPECT_EQ(info.lastFetchFailureReason, c.reason) << c.path << ": " << info.detail;
    EXPECT_EQ(task.Result().faulted, c.status != LastFetchStatus::Success) << c.path;
    // LogCapture was created before the fetch, so this count covers everything logged for it,
    // successes included.
    EXPECT_EQ(logs.lines.size(), 1u) << c.path;  // one line says how it ended, and why
  }
}

TEST(RemoteConfigClient, ThrottledUntilRetryAfterAndNotAskedAgainMeanwhile) {
  fltest::ConfigServer server;
  fl::MainThreadQueue queue;
  auto client = std::make_shared<fl::RemoteConfigClient>(queue, server.Url("/throttled"));
  // Taken before the request, so the measured span also contains the time the answer took. The
  // bounds therefore accept about 120 s, with one second of slack below and five above.
  const fl::DateTime before = fl::DateTime::Now();
  auto first = client->FetchAsync(0.0);
  ASSERT_TRUE(Await(queue, first));
  const double throttledFor = client->Info().throttledEndTime.SecondsSince(before);
  EXPECT_GE(throttledFor, 119.0);
  EXPECT_LE(throttledFor, 125.0);
  // An unchanged count after the second fetch shows that the client refused by itself, still
  // giving Throttled as the reason, without reaching the server.
  const int asked = server.Requests();
  auto second = client->FetchAsync(0.0);
  ASSERT_TRUE(Await(queue, second));
  EXPECT_EQ(server.Requests(), asked);
  EXPECT_EQ(client->Info().lastFetchFailureReason, FetchFailureReason::Throttled);
}

TEST(RemoteConfigClient, NoWholeAnswerWithinTheTimeOutIsPendingHoweverSlowlyItComes) {
  fltest::ConfigServer server;
  for (const char* path : {"/stall", "/trickle"}) {
    fl::MainThreadQueue queue;
    // The last argument sets a time-out of 1 s. The trickled answer keeps sending, so a limit on
    // the silence between bytes would not stop it; the time-out has to cover the whole answer.
    // Waiting 4 s leaves room for the time-out yet ends before the trickle's 5 s.
    auto client = std::make_shared<fl::RemoteConfigClient>(queue, server.Url(path), 1);
    auto task = client->FetchAsync(0.0);
    // The stalled answer would take 30 s and the trickled one 5 s: both end earlier, as pending.
    ASSERT_TRUE(Await(queue, task, 4.0)) << path;
    EXPECT_EQ(client->Info().lastFetchStatus, LastFetchStatus::Pending) << path;
  }
}

TEST(RemoteConfigClient, AnUnreachableServerIsAnError) {
  int closedPort = 0;
  {
    // The inner scope destroys the server before the client is made, so nothing listens on the
    // port by then.
    fltest::ConfigServer gone;  // a port that was just free, and is again
    std::string url = gone.Url("/");
    closedPort = std::stoi(url.substr(url.rfind(':') + 1));
  }
  fl::MainThreadQueue queue;
  auto client = std::make_shared<fl::RemoteConfigClient>(
      queue, "http://127.0.0.1:" + std::to_string(closedPort) + "/config.json");
  auto task = client->FetchAsync(0.0);
  ASSERT_TRUE(Await(queue, task));
  EXPECT_EQ(client->Info().lastFetchStatus, LastFetchStatus::Failure);
  EXPECT_EQ(client->Info().lastFetchFailureReason, FetchFailureReason::Error);
}

// Follows one client through its stages: dependency check, fetch, activation, reads. Fetched
// values stay invisible until activation is done, and no completion is delivered inside the call
// that asked for it.
TEST(RemoteConfigClient, ValuesAreReadOnlyOnceActivatedAndCompletionsNeverComeEarly) {
  fltest::ConfigServer server;
  server.Serve("/template", kTemplate);
  fl::MainThreadQueue queue;
  auto client = std::make_shared<fl::RemoteConfigClient>(queue, server.Url("/template"));
  bool checked = false;
  client->CheckDependencies().Then(
      [&](const fl::DependencyStatus& s) { checked = s == fl::DependencyStatus::Available; });
  EXPECT_FALSE(checked);  // not inside the call
  auto fetch = client->FetchAsync(0.0);
  ASSERT_TRUE(Await(queue, fetch));
  // The callback was queued before the fetch, and the draining done while waiting for the fetch
  // has run it.
  EXPECT_TRUE(checked);
  EXPECT_FALSE(client->GetBoolean("_Can_ShowAds"));  // fetched, not active yet
  auto activate = client->ActivateAsync();
  EXPECT_FALSE(activate.IsDone());
  ASSERT_TRUE(Await(queue, activate));
  EXPECT_TRUE(client->GetBoolean("_Can_ShowAds"));
  EXPECT_EQ(client->GetString("Show_Rating_After"), "25");
  EXPECT_EQ(client->GetString("Provider_InterAd"), "Unity,AdMob,None");
  // A parameter left to the app is absent, not empty. The difference matters because GetString and
  // GetBoolean give "" and false for a missing key, which a stored value could give as well.
  EXPECT_FALSE(client->HasKey("Left_To_The_App"));
  EXPECT_EQ(client->GetString("Not_A_Key"), "");
  EXPECT_FALSE(client->GetBoolean("Not_A_Key"));
}

TEST(RemoteConfigClient, WithoutAnAddressTheServiceIsUnavailable) {
  struct Case {
    const char* address;
    fl::DependencyStatus status;
  };
  // No address counts as missing, whereas one that cannot be used counts as invalid: the second
  // row has a scheme other than HTTP, the third has nothing between the slashes where the host
  // belongs.
  const Case cases[] = {{"", fl::DependencyStatus::UnavailableMissing},
                        {"ftp://config.example/x", fl::DependencyStatus::UnavailableInvalid},
                        {"http:///nohost", fl::DependencyStatus::UnavailableInvalid}};
  for (const Case& c : cases) {
    fl::MainThreadQueue queue;
    auto client = std::make_shared<fl::RemoteConfigClient>(queue, c.address);
    auto task = client->CheckDependencies();
    ASSERT_TRUE(Await(queue, task));
    EXPECT_EQ(task.Result(), c.status) << c.address;
  }
}

TEST(ConfigDocument, BothLayoutsGiveTextValues) {
  std::string why;
  auto flat = fl::ReadConfigDocument(R"({"a": true, "b": 25, "c": "x", "d": 2.5})", why);
  ASSERT_TRUE(flat) << why;
  // Flat values may be booleans, numbers or strings and all become text, so 2.5 is kept as "2.5"
  // and a string loses its JSON quotes.
  EXPECT_EQ(*flat, (fl::ConfigValues{{"a", "true"}, {"b", "25"}, {"c", "x"}, {"d", "2.5"}}));
  auto tmpl = fl::ReadConfigDocument(kTemplate, why);
  ASSERT_TRUE(tmpl) << why;
  EXPECT_EQ(tmpl->size(), 3u);
  EXPECT_EQ(tmpl->at("_Can_ShowAds"), "true");
  // An empty object is a valid configuration without values. The first check is on the optional,
  // the second on the map inside it.
  auto empty = fl::ReadConfigDocument("{}", why);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// Each refusal must also give its cause, and the table holds a fragment of the expected message,
// so the rest of the wording may change.
TEST(ConfigDocument, WhatIsNotAConfigurationSaysWhy) {
  struct Case {
    std::string body;
    std::string why;
  };
  // Some rows fix the order of the checks. Nine brackets are one level too deep and are reported
  // for depth, although an array is not an object either. The 300000 spaces before "{}" would
  // parse, so only the size can refuse them. A number is fine as a flat value but not as a
  // template "value", and 1e999 is too large for a double.
  const Case cases[] = {
      {"", "not JSON"},
      {"{\"a\": ", "not JSON"},
      {"\"text\"", "not an object"},
      {"null", "not an object"},
      {R"({"a": null})", "key 'a'"},
      {R"({"a": [1]})", "key 'a'"},
      {R"({"parameters": []})", "\"parameters\" is a array"},
      {R"({"parameters": {"k": {"defaultValue": {"value": 3}}}})", "parameter 'k'"},
      {R"({"parameters": {"k": "v"}})", "parameter 'k'"},
      {std::string(9, '[') + std::string(9, ']'), "nested more than 8 deep"},
      {std::string(300000, ' ') + "{}", "more than the 262144"},
      {"{\"a\": \"\xff\xfe\"}", "not JSON"},
      {R"({"a": 1e999})", "not JSON"},
  };
  for (const Case& c : cases) {
    std::string why;
    // Cutting the body to 40 characters keeps a failure message readable for the row with 300000
    // spaces.
    EXPECT_FALSE(fl::ReadConfigDocument(c.body, why)) << c.body.substr(0, 40);
    EXPECT_NE(why.find(c.why), std::string::npos) << c.body.substr(0, 40) << " -> " << why;
  }
}

}  // namespace
