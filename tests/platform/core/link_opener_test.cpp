// Opening web addresses: which ones may reach the browser, and that a headless engine
// keeps them instead of starting one.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/LinkOpener.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(LinkOpener, OpensOnlyPlainWebAddresses) {
  struct Case {
    const char* url;
    bool opens;
  };
  // Each row pairs an address with whether Open must take it. A refused row must return false,
  // leave the handler uncalled, log the warning and call back once.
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
    fl::LinkOpener links;
    std::vector<std::string> started;
    // The handler always reports a successful start, so a false from Open comes from the check of
    // the address and not from the browser.
    links.SetHandler([&](const std::string& url, const fl::LinkOpener::NotShown&) {
      started.push_back(url);
      return true;
    });
    fltest::LogCapture logs;
    int notShown = 0;
    EXPECT_EQ(links.Open(c.url, [&] { ++notShown; }), c.opens) << c.url;
    EXPECT_EQ(started.size(), c.opens ? 1u : 0u) << c.url;
    if (c.opens) EXPECT_EQ(started[0], c.url);
    if (!c.opens) EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, "only http and https")) << c.url;
    // A refused address is a page nobody will see, and the caller hears so at once.
    EXPECT_EQ(notShown, c.opens ? 0 : 1) << c.url;
  }
}

// No handler is set and no callback is passed here: Open must still return true, and Opened must
// then list exactly this one address.
TEST(LinkOpener, AHeadlessEngineKeepsTheAddressAndStartsNothing) {
  fl::Engine engine;
  EXPECT_TRUE(engine.Links().Open("https://fuselight.example/privacy"));
  EXPECT_EQ(engine.Links().Opened(), std::vector<std::string>{"https://fuselight.example/privacy"});
}

TEST(LinkOpener, ABrowserThatCannotStartOrShowsNothingIsAWarningAndTheCallerHearsIt) {
  struct Case {
    const char* what;
    bool starts;
    // Only has meaning when starts is true: the handler has already returned by the time the
    // browser turns out to be missing.
    bool givesUpLater;
    const char* warning;
  };
  const Case cases[] = {
      {"cannot start", false, false, "could not be started"},
      {"starts, then finds no browser", true, true, "no browser showed"},
      {"starts and shows it", true, false, ""},
  };
  for (const Case& c : cases) {
    fl::LinkOpener links;
    // Keeps the callback given to the handler alive after Open returns, so the test can report the
    // failure late, as a real launcher would.
    fl::LinkOpener::NotShown later;
    links.SetHandler([&](const std::string&, fl::LinkOpener::NotShown notShown) {
      later = std::move(notShown);
      return c.starts;
    });
    fltest::LogCapture logs;
    int notShown = 0;
    EXPECT_EQ(links.Open("https://fuselight.example/privacy", [&] { ++notShown; }), c.starts)
        << c.what;
    // In the second row Open returns true with notShown still 0; calling later() then brings it to
    // 1 and logs the single warning.
    if (c.givesUpLater) {
      EXPECT_EQ(notShown, 0) << c.what;
      later();
    }
    EXPECT_EQ(notShown, *c.warning ? 1 : 0) << c.what;
    // The exact count also catches a failure that is logged twice, which the text check below
    // would miss.
    EXPECT_EQ(logs.Count(fl::LogLevel::Warning), *c.warning ? 1u : 0u) << c.what;
    if (*c.warning) EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, c.warning)) << c.what;
  }
}

}  // namespace
