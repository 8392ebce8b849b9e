// A provider list's first keyword and remainder, which decide the network each ad request
// tries and what it falls back on.

#include <gtest/gtest.h>

#include "services/ProviderList.h"

namespace {

TEST(ProviderList, FirstKeywordAndRemainder) {
  struct Case {
    const char* list;
    const char* first;
    const char* remainder;
  };
  const Case cases[] = {
      {"AdMob,Unity,None", "AdMob", "Unity,None"},
      {"Unity,None", "Unity", "None"},
      {"None", "None", ""},
      {"", "", ""},
      {",Unity", "", "Unity"},  // an empty first keyword takes nothing out
      {",", "", ""},
      {"AdMob,Unity,AdMob,None", "AdMob", "Unity,,None"},  // every occurrence goes
      {"Unity,AdMob", "Unity", "AdMob"},
      {"Bogus,Unity", "Bogus", "Unity"},
      {"AdMob,AdMobX", "AdMob", "X"},  // taken out as text, not as a whole keyword
  };
  for (const Case& c : cases) {
    EXPECT_EQ(providers::FirstKeyword(c.list), c.first) << '"' << c.list << '"';
    EXPECT_EQ(providers::Remainder(c.list), c.remainder) << '"' << c.list << '"';
  }
}

}  // namespace
