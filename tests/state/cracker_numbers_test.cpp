// What a cracker's number alone decides, number by number.

#include <gtest/gtest.h>

#include "state/CrackerNumbers.h"

namespace {

namespace numbers = cracker_numbers;

TEST(CrackerNumbers, EachNumberItsRangeItsNextAndItsSpecialCases) {
  struct Case {
    int n;
    bool ordinary, premium;
    int next;
    bool sparklesBusy, sparklesIdle, extraBangs, lighterHint;
  };
  // clang-format off
  const Case cases[] = {
      // n  ordinary premium next busy   idle   bangs  hint
      { 0, false, false,  1, false, false, false, true },  // nothing chosen yet
      { 1, true,  false,  2, false, false, false, true },
      { 2, true,  false,  3, false, false, false, true },
      { 3, true,  false,  4, false, false, false, false},
      {35, true,  false, 36, true,  false, false, false},
      {37, true,  false, 38, false, true,  false, false},
      {45, true,  false, 46, true,  false, false, false},
      {47, true,  false, 48, false, true,  false, false},
      {59, true,  false, 60, false, false, false, false},
      {60, true,  false, 61, false, false, true,  false},
      {61, true,  false,  1, false, false, true,  false},  // the ordinary range wraps round
      {62, false, true,  63, false, false, false, false},
      {77, false, true,  78, false, false, false, false},
      {78, false, true,  62, false, false, false, false},  // and so does the premium one
      {79, false, false, 80, false, false, false, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(numbers::IsOrdinary(c.n), c.ordinary);
    EXPECT_EQ(numbers::IsPremium(c.n), c.premium);
    EXPECT_EQ(numbers::IsCracker(c.n), c.ordinary || c.premium);
    EXPECT_EQ(numbers::NextCracker(c.n), c.next);
    EXPECT_EQ(numbers::SparklesWhileBusy(c.n), c.sparklesBusy);
    EXPECT_EQ(numbers::SparklesWhileIdle(c.n), c.sparklesIdle);
    EXPECT_EQ(numbers::ChainsExtraBangs(c.n), c.extraBangs);
    EXPECT_EQ(numbers::ShowsLighterHint(c.n), c.lighterHint);
  }
}

}  // namespace
