// Opening web addresses: which ones may reach the browser, and that a headless engine
// keeps them instead of starting one.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/LinkOpener.h"
#include "tests/support/TestWorld.h"

namespace {

// Each row goes through Open with a recording handler, and three things must agree: the returned
// bool, the number of handler calls and the warning in the log.
TEST(LinkOpener, OpensOnlyPlainWebAddresses) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://fuselight.example/privacy", true},
      {"http://example.org/a?b=c&d=e#top", true},
      {"HTTPS://example.org", false},  // the scheme as the stores write it, nothing looser
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"https://", false},
      {"https:///local/file", false},
      {"https://example.org/a b", false},
      {"https://example.org/\"; rm -rf ~", false},
      {"https://example.org/'x'", false},
      {"https://example.org/\nsecond line", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // A new opener, list and log capture for each row keep one row's handler call or warning from
    // satisfying the next.
    fl::LinkOpener links;
    std::vector<std::string> started;
    // The handler takes the browser's place and reports success every time, so a false from Open
    // can come only from the check on the address.
    links.SetHandler([&](const std::string& url) {
      started.push_back(url);
      return true;
    });
    fltest::LogCapture logs;
    EXPECT_EQ(links.Open(c.url), c.opens) << c.url;
    // A refused address must not reach the handler at all; a false result alone would not show
    // that.
    EXPECT_EQ(started.size(), c.opens ? 1u : 0u) << c.url;
    if (c.opens) EXPECT_EQ(started[0], c.url);
    if (!c.opens) EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "only http and https")) << c.url;
  }
}

TEST(LinkOpener, AHeadlessEngineKeepsTheAddressAndStartsNothing) {
  fl::Engine engine;
  // No handler is set here, yet Open succeeds; Opened() holds the address.
  EXPECT_TRUE(engine.Links().Open("https://fuselight.example/privacy"));
  EXPECT_EQ(engine.Links().Opened(), std::vector<std::string>{"https://fuselight.example/privacy"});
}

TEST(LinkOpener, ABrowserThatCannotStartIsAWarning) {
  fl::LinkOpener links;
  // Returning false reports a failed start, which Open passes on as its own result.
  links.SetHandler([](const std::string&) { return false; });
  fltest::LogCapture logs;
  EXPECT_FALSE(links.Open("https://fuselight.example/privacy"));
  EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "could not be started"));
}

}  // namespace
