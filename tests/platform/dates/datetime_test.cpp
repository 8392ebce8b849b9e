/*
 * Checks calendar, time-zone and text handling of dates against fixed tick counts and fields, a
 * tick being 100 ns. Values are built from fields or ticks, sent through a conversion, the packed
 * 64-bit form or the general text, and compared on the far side. The time zone is state of the
 * whole process, so a test sets it before the conversion that depends on it, and the fixture puts
 * the old one back. The clock behind Now and UtcNow is shared too, and a running engine can
 * replace it.
 */
#include "platform/dates/DateTime.h"
#include "platform/core/Engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using fl::DateTime;
using fl::DateTimeKind;
using fl::TimeSpan;

// The two highest bits of the packed form carry the kind: the top bit for local, bit 62 for
// universal, neither for unspecified. Ticks of present dates, about 6.4e17, lie far below bit 62
// (about 4.6e18), so a flag can be joined with a plain OR.
constexpr int64_t kLocalBit = static_cast<int64_t>(0x8000000000000000ull);
constexpr int64_t kUtcBit = int64_t{1} << 62;

// Every test runs in a zone it chooses; the process zone and the clock come back afterwards.
class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // The text is copied because the pointer from getenv may stop being valid once setenv changes
    // the variable. An empty optional means TZ was not set, which differs from being set to an
    // empty string.
    if (tz) savedTz_ = tz;
  }
  void TearDown() override {
    if (savedTz_) {
      setenv("TZ", savedTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // The C library takes up a changed TZ for certain only when tzset is called; without it the
    // next test could run in this one's zone.
    tzset();
  }
  static void Zone(const char* name) {
    setenv("TZ", name, 1);
    tzset();
  }

 private:
  std::optional<std::string> savedTz_;
};

struct Fields {
  int year, month, day, hour, minute, second;
};

// Compares down to the second only; kind and fractions of a second are left to the callers.
void ExpectFields(const DateTime& t, Fields f) {
  EXPECT_EQ(t.Year(), f.year);
  EXPECT_EQ(t.Month(), f.month);
  EXPECT_EQ(t.Day(), f.day);
  EXPECT_EQ(t.Hour(), f.hour);
  EXPECT_EQ(t.Minute(), f.minute);
  EXPECT_EQ(t.Second(), f.second);
}

// Universal ticks worked out independently (from the tz database, outside this code).
TEST_F(DateTimeTest, LocalTimesPackAsTheirUniversalTicksWithTheTopBit) {
  // In the first row, midnight in Kolkata (UTC+5:30) is 18:30 UTC on 31 December, and the expected
  // ticks are those of that universal time.
  struct Case {
    const char* zone;
    Fields local;
    int64_t utcTicks;
    Fields readBack;  // differs only for a local time that the clocks skip
  };
  const std::vector<Case> cases = {
      {"Asia/Kolkata", {2026, 1, 1, 0, 0, 0}, 639028026000000000, {2026, 1, 1, 0, 0, 0}},
      {"Europe/Berlin", {2026, 1, 15, 12, 0, 0}, 639040716000000000, {2026, 1, 15, 12, 0, 0}},
      {"Europe/Berlin", {2025, 7, 1, 12, 0, 0}, 638869608000000000, {2025, 7, 1, 12, 0, 0}},
      // Occurs twice as the clocks go back: standard time, the later instant.
      {"Europe/Berlin", {2025, 10, 26, 2, 30, 0}, 638970390000000000, {2025, 10, 26, 2, 30, 0}},
      {"America/New_York", {2025, 11, 2, 1, 30, 0}, 638976618000000000, {2025, 11, 2, 1, 30, 0}},
      // Skipped as the clocks go forward: the offset before the jump, so it reads back an hour on.
      {"Europe/Berlin", {2025, 3, 30, 2, 30, 0}, 638788950000000000, {2025, 3, 30, 3, 30, 0}},
      {"UTC", {2026, 6, 1, 8, 0, 0}, 639158976000000000, {2026, 6, 1, 8, 0, 0}},
      {"America/St_Johns", {2026, 1, 1, 0, 0, 0}, 639028350000000000, {2026, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The label is built with FromUtc so that it shows the row's fields unchanged, whatever zone
    // the previous row left behind.
    SCOPED_TRACE(std::string(c.zone) + " " +
                 DateTime::FromUtc(c.local.year, c.local.month, c.local.day, c.local.hour,
                                   c.local.minute, c.local.second)
                     .ToGeneralText());
    // Must come before FromLocal and the conversions, which are to be judged in this row's zone.
    Zone(c.zone);
    const Fields& f = c.local;
    DateTime local = DateTime::FromLocal(f.year, f.month, f.day, f.hour, f.minute, f.second);
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(local.ToBinary(), c.utcTicks | kLocalBit);
    // The top bit is the sign bit, so a packed local time is negative.
    EXPECT_LT(local.ToBinary(), 0);

    DateTime utc = local.ToUniversalTime();
    EXPECT_EQ(utc.Ticks(), c.utcTicks);
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);

    // Starts from the expected number, not from local.ToBinary(), so unpacking is checked on its
    // own. The skipped 02:30 in Berlin packs as 01:30 UTC, which is after the jump at 01:00 UTC
    // and so reads back as 03:30.
    DateTime back = DateTime::FromBinary(c.utcTicks | kLocalBit);
    EXPECT_EQ(back.Kind(), DateTimeKind::Local);
    ExpectFields(back, c.readBack);
    ExpectFields(utc.ToLocalTime(), c.readBack);
  }
}

TEST_F(DateTimeTest, PackedLocalTimeReadsBackInTheZoneOfTheReader) {
  Zone("Asia/Kolkata");
  int64_t packed = DateTime::FromLocal(2026, 1, 1).ToBinary();
  // The zone changes between packing and unpacking. Midnight in Kolkata is 18:30 UTC, which a
  // reader in Berlin (UTC+1 in winter) sees as 19:30 on the day before.
  Zone("Europe/Berlin");
  ExpectFields(DateTime::FromBinary(packed), {2025, 12, 31, 19, 30, 0});
}

TEST_F(DateTimeTest, UtcAndUnspecifiedPackTheirTicksAndKind) {
  Zone("Asia/Kolkata");  // must not matter
  DateTime utc = DateTime::FromUtc(2025, 12, 31, 18, 30, 0);
  EXPECT_EQ(utc.Ticks(), 639028026000000000);
  EXPECT_EQ(utc.ToBinary(), 639028026000000000 | kUtcBit);
  DateTime unspecified = DateTime::FromTicks(639028026000000000, DateTimeKind::Unspecified);
  EXPECT_EQ(unspecified.ToBinary(), 639028026000000000);

  // Neither kind goes through a zone conversion, so both ticks and kind must come back exactly.
  for (DateTime t : {utc, unspecified}) {
    DateTime back = DateTime::FromBinary(t.ToBinary());
    EXPECT_EQ(back.Ticks(), t.Ticks());
    EXPECT_EQ(back.Kind(), t.Kind());
  }
}

TEST_F(DateTimeTest, PackedFormRoundTripsToTheTick) {
  struct Case {
    const char* zone;
    DateTime value;
  };
  // The extra ticks add a fraction of a second that the fields cannot express; 9999999 is one tick
  // short of a full second.
  auto local = [](int y, int mo, int d, int h, int mi, int s, int64_t extraTicks) {
    return DateTime::FromLocal(y, mo, d, h, mi, s).Add(TimeSpan{extraTicks});
  };
  // The two Berlin rows in October stand on either side of the repeated hour from 02:00 to 03:00.
  // A local time within it names two instants, and the packed form has to settle on one.
  const std::vector<Case> cases = {
      {"Asia/Kolkata", local(2026, 1, 1, 0, 0, 0, 1234567)},
      {"Europe/Berlin", local(2025, 7, 1, 23, 59, 59, 9999999)},
      {"Europe/Berlin", local(2025, 10, 26, 1, 59, 59, 0)},
      {"Europe/Berlin", local(2025, 10, 26, 3, 0, 0, 0)},
      {"America/New_York", local(2024, 2, 29, 12, 0, 0, 1)},
      {"Australia/Lord_Howe", local(2026, 4, 5, 3, 0, 0, 0)},  // half-hour DST
      // East of Greenwich on the first day: negative universal ticks wrap into the 62 bits.
      {"Asia/Kolkata", local(1, 1, 1, 0, 0, 0, 0)},
      {"Asia/Kolkata", local(1, 1, 1, 3, 0, 0, 5)},
      // West of Greenwich on the last day: universal ticks past the end of the range.
      {"America/New_York", DateTime::FromTicks(DateTime::kMaxTicks, DateTimeKind::Local)},
      {"UTC", DateTime::FromTicks(0, DateTimeKind::Utc)},
      {"UTC", DateTime::FromTicks(DateTime::kMaxTicks, DateTimeKind::Utc)},
      {"UTC", DateTime::FromTicks(DateTime::kMaxTicks, DateTimeKind::Unspecified)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.value.ToGeneralText());
    // Packing and unpacking both run after this call, so they use the same zone rules.
    Zone(c.zone);
    DateTime back = DateTime::FromBinary(c.value.ToBinary());
    EXPECT_EQ(back.Ticks(), c.value.Ticks());
    EXPECT_EQ(back.Kind(), c.value.Kind());
  }
}

TEST_F(DateTimeTest, ConversionsFollowDaylightSavingAtTheTransition) {
  Zone("Europe/Berlin");
  struct Case {
    Fields utc;
    Fields local;
  };
  // Both Berlin changes happen at 01:00 UTC. In March one second takes the local clock from
  // 01:59:59 to 03:00:00; in October two instants an hour apart both read 02:30.
  const std::vector<Case> cases = {
      {{2025, 3, 30, 0, 59, 59}, {2025, 3, 30, 1, 59, 59}},
      {{2025, 3, 30, 1, 0, 0}, {2025, 3, 30, 3, 0, 0}},
      {{2025, 10, 26, 0, 30, 0}, {2025, 10, 26, 2, 30, 0}},  // first 02:30 (summer time)
      {{2025, 10, 26, 1, 30, 0}, {2025, 10, 26, 2, 30, 0}},  // second 02:30 (standard time)
      {{2025, 12, 31, 23, 0, 0}, {2026, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Fields& u = c.utc;
    DateTime local =
        DateTime::FromUtc(u.year, u.month, u.day, u.hour, u.minute, u.second).ToLocalTime();
    SCOPED_TRACE(local.ToGeneralText());
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    ExpectFields(local, c.local);
  }
  // Unspecified is taken as universal one way and as local the other.
  DateTime u =
      DateTime::FromTicks(DateTime::FromUtc(2026, 1, 1).Ticks(), DateTimeKind::Unspecified);
  // Berlin is an hour ahead in January: midnight read as universal becomes 01:00 local, and
  // midnight read as local becomes 23:00 universal the day before.
  ExpectFields(u.ToLocalTime(), {2026, 1, 1, 1, 0, 0});
  ExpectFields(u.ToUniversalTime(), {2025, 12, 31, 23, 0, 0});
}

TEST_F(DateTimeTest, AnEnginesClockDrivesNowAndUtcNowWhileItRuns) {
  Zone("Asia/Kolkata");
  // 18:30 UTC on 31 December 2025, which is midnight on New Year's Day in Kolkata.
  int64_t ticks = 639028026000000000;
  {
    fl::EngineOptions options;
    // The variable is captured by reference, so changing it moves the engine's clock; it is
    // declared outside the block in order to outlive the engine.
    options.clock = [&] { return ticks; };
    fl::Engine engine(options);
    EXPECT_EQ(DateTime::UtcNow().Ticks(), ticks);
    EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
    ExpectFields(DateTime::Now(), {2026, 1, 1, 0, 0, 0});
    ticks += 6 * 3600 * DateTime::kTicksPerSecond;
    ExpectFields(DateTime::Now(), {2026, 1, 1, 6, 0, 0});
    {
      fl::EngineOptions later;
      // Runs a day ahead of the outer clock, so a reading shows which of the two engines is in
      // charge.
      later.clock = [&] { return ticks + DateTime::kTicksPerDay; };
      // The newest engine's clock takes over while it lives and gives way to the outer one when
      // this scope ends.
      fl::Engine nested(later);
      ExpectFields(DateTime::Now(), {2026, 1, 2, 6, 0, 0});
    }
    ExpectFields(DateTime::Now(), {2026, 1, 1, 6, 0, 0});  // the outer clock again
  }
  // With the engine gone, the machine's clock.
  const int64_t unixNow = static_cast<int64_t>(std::time(nullptr));
  const double wall = DateTime::UtcNow().SecondsSince(DateTime::FromUtc(1970, 1, 1));
  // The two clocks are read one after the other and time() counts whole seconds, so they can only
  // be compared with a tolerance.
  EXPECT_NEAR(wall, static_cast<double>(unixNow), 60.0);
}

TEST_F(DateTimeTest, ArithmeticAndSpans) {
  Zone("UTC");
  DateTime a = DateTime::FromLocal(2024, 2, 28, 22, 0, 0);
  ExpectFields(a.AddHours(6), {2024, 2, 29, 4, 0, 0});  // leap day
  ExpectFields(a.AddDays(2), {2024, 3, 1, 22, 0, 0});
  // No leap day lies in the 365 days before 28 February 2024, so the date is the same a year
  // earlier.
  ExpectFields(a.AddDays(-365), {2023, 2, 28, 22, 0, 0});
  ExpectFields(a.AddSeconds(0.5).AddSeconds(0.5), {2024, 2, 28, 22, 0, 1});
  // One ten-millionth of a second is exactly one tick, the smallest step, and must not be lost in
  // rounding.
  EXPECT_EQ(a.AddSeconds(1e-7).Ticks() - a.Ticks(), 1);
  EXPECT_EQ(a.AddHours(6).Kind(), DateTimeKind::Local);

  // The sum is 93784.5 s. The parts below split it into 1 day, 2 hours, 3 minutes and 4 seconds,
  // dropping the half second, while the totals keep it.
  TimeSpan span = a.AddSeconds(86400 + 2 * 3600 + 3 * 60 + 4.5) - a;
  EXPECT_EQ(span.Days(), 1);
  EXPECT_EQ(span.Hours(), 2);
  EXPECT_EQ(span.Minutes(), 3);
  EXPECT_EQ(span.Seconds(), 4);
  EXPECT_DOUBLE_EQ(span.TotalSeconds(), 93784.5);
  EXPECT_DOUBLE_EQ(span.TotalHours(), 93784.5 / 3600);
  EXPECT_DOUBLE_EQ(span.TotalDays(), 93784.5 / 86400);
  TimeSpan back = a - a.AddSeconds(93784.5);
  // Parts of a negative span are cut towards zero and each carries the sign: -93784.5 s gives -1
  // day and -2 hours, not -2 days and a positive rest.
  EXPECT_EQ(back.Days(), -1);
  EXPECT_EQ(back.Hours(), -2);
  EXPECT_EQ(back.Seconds(), -4);

  EXPECT_LT(a, a.AddSeconds(1e-7));
  EXPECT_EQ(a, a.AddSeconds(0));
  EXPECT_GT(a.AddDays(1), a);

  // Saturates at the ends of the range.
  EXPECT_EQ(a.AddDays(1e9).Ticks(), DateTime::kMaxTicks);
  EXPECT_EQ(a.AddDays(-1e9).Ticks(), 0);
  // 1e300 days is far beyond a 64-bit integer, and casting such a double would be undefined, so
  // the limit has to be applied before the conversion.
  EXPECT_EQ(a.AddDays(1e300).Ticks(), DateTime::kMaxTicks);
  // Building from fields saturates as well: year 20000 gives the last tick and year 0 gives tick
  // zero.
  EXPECT_EQ(DateTime::FromLocal(20000, 1, 1).Ticks(), DateTime::kMaxTicks);
  EXPECT_EQ(DateTime::FromLocal(0, 12, 31).Ticks(), 0);
}

TEST_F(DateTimeTest, FieldsOutOfRangeCarryOver) {
  // Month 13 is January of the next year, and month 0 below is December of the year before.
  ExpectFields(DateTime::FromUtc(2025, 13, 1), {2026, 1, 1, 0, 0, 0});
  ExpectFields(DateTime::FromUtc(2026, 0, 1), {2025, 12, 1, 0, 0, 0});
  // 2026 is not a leap year, so its 29 February becomes 1 March.
  ExpectFields(DateTime::FromUtc(2026, 2, 29), {2026, 3, 1, 0, 0, 0});
  ExpectFields(DateTime::FromUtc(2026, 1, 1, 0, 0, 90), {2026, 1, 1, 0, 1, 30});
  ExpectFields(DateTime::FromUtc(2026, 1, 1, 25, 0, 0), {2026, 1, 2, 1, 0, 0});
  // 2000 is a leap year because it divides by 400; 1900 in the next row is not.
  ExpectFields(DateTime::FromUtc(2000, 2, 29, 23, 59, 59), {2000, 2, 29, 23, 59, 59});
  ExpectFields(DateTime::FromUtc(1900, 3, 1), {1900, 3, 1, 0, 0, 0});
  EXPECT_EQ(DateTime::FromUtc(1, 1, 1).Ticks(), 0);
  EXPECT_EQ(DateTime::FromUtc(1970, 1, 1).Ticks(), 621355968000000000);
}

TEST_F(DateTimeTest, GeneralTextRoundTripsToTheSecond) {
  Zone("Asia/Kolkata");
  DateTime t = DateTime::FromLocal(2026, 1, 31, 18, 5, 9);
  // Month first, 24-hour clock, every field padded to a fixed width.
  EXPECT_EQ(t.ToGeneralText(), "01/31/2026 18:05:09");
  for (DateTime value :
       {t, DateTime::FromLocal(1, 1, 1), DateTime::FromLocal(9999, 12, 31, 23, 59, 59),
        DateTime::FromLocal(2024, 2, 29, 0, 0, 0), DateTime::Now()}) {
    SCOPED_TRACE(value.ToGeneralText());
    auto parsed = DateTime::ParseGeneralText(value.ToGeneralText());
    // Stops here on failure, because the lines below dereference the result.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Kind(), DateTimeKind::Local);
    // The text holds whole seconds, so the integer division cuts the fraction from the expected
    // ticks; this matters for Now(), which can fall within a second.
    EXPECT_EQ(parsed->Ticks(),
              value.Ticks() / DateTime::kTicksPerSecond * DateTime::kTicksPerSecond);
  }
}

TEST_F(DateTimeTest, MalformedTextDoesNotParse) {
  // Parsing is strict where building from fields carries over: 29 February 2025 is refused, not
  // turned into 1 March. The row with an explicit length keeps its embedded zero byte and is 19
  // characters long like a valid text, so length alone cannot reject it. The last row is a packed
  // local time written as a decimal number.
  const std::vector<std::string> bad = {
      "",
      "01/31/2026",
      "1/31/2026 18:05:09",
      "01/31/26 18:05:09",
      " 01/31/2026 18:05:09",
      "01/31/2026 18:05:09 ",
      "01/31/2026  18:05:9",
      "01-31-2026 18:05:09",
      "01/31/2026T18:05:09",
      "31/01/2026 18:05:09",
      "00/10/2026 00:00:00",
      "01/00/2026 00:00:00",
      "02/29/2025 00:00:00",
      "02/30/2024 00:00:00",
      "04/31/2026 00:00:00",
      "01/01/0000 00:00:00",
      "01/31/2026 24:00:00",
      "01/31/2026 23:60:00",
      "01/31/2026 23:59:60",
      "01/31/2026 18:05:0x",
      "+1/31/2026 18:05:09",
      "ab/cd/efgh ij:kl:mn",
      std::string("01/31/2026 18:05\0009", 19),
      "-8584344010854775808",
  };
  for (const auto& text : bad) {
    EXPECT_FALSE(DateTime::ParseGeneralText(text).has_value()) << "[" << text << "]";
  }
}

}  // namespace
