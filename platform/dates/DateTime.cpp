/*
 * Converts between tick counts, calendar fields, local and universal time, a packed 64-bit form
 * and a fixed-width text. A tick is 100 nanoseconds, counted from 1 January of year 1, and results
 * outside 0..kMaxTicks are clamped to the nearer end. Calendar fields go through day numbers
 * relative to 1970, while zone conversions ask the C library for the offset at a given instant.
 * The current time comes from the system clock unless an override, shared by the whole process
 * under a mutex, is set.
 */
#include "platform/dates/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace fl {
namespace {

constexpr int64_t kTicksPerMinute = 60 * DateTime::kTicksPerSecond;
constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
constexpr int64_t kDaysBeforeUnixEpoch = 719'162;  // 0001-01-01 to 1970-01-01
constexpr int64_t kUnixEpochTicks = kDaysBeforeUnixEpoch * DateTime::kTicksPerDay;
// The packed form keeps ticks in the low 62 bits and the kind in the top two: bit 63 marks a local
// value, bit 62 a universal one, and neither means unspecified.
constexpr int64_t kTicksMask = (int64_t{1} << 62) - 1;
constexpr int64_t kTicksCeiling = int64_t{1} << 62;
constexpr uint64_t kLocalBit = uint64_t{1} << 63;
constexpr uint64_t kUtcBit = uint64_t{1} << 62;

int64_t Clamp(int64_t ticks) {
  return std::clamp<int64_t>(ticks, 0, DateTime::kMaxTicks);
}

// Rounds down rather than towards zero, so that times before 1970 fall in the right period: -1 by
// 12 gives -1, where plain division gives 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

int64_t SaturatingMul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
  return r;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil calendar algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is taken to start in March, which puts the leap day last and lets one formula give
  // the month starts: 1 March is day 0 and 29 February day 365.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int year, month, day;
};

// Inverse of DaysFromCivil. Day 0 becomes 719468, which is day 135080 of era 4, then year 369 of
// that era and day 306 from March; mp is 10, which gives 1 January, and the year goes up by one to
// 1970.
Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Fields out of range carry over instead of failing: month 14 of 2023 becomes February 2024, and
// 31 April becomes 1 May. A year outside 1..9999 after the month carry gives the nearer end of the
// range.
int64_t TicksFromFields(int year, int month, int day, int hour, int minute, int second) {
  const int64_t months = int64_t{year} * 12 + (int64_t{month} - 1);
  const int64_t y = FloorDiv(months, 12);
  const int64_t m = months - y * 12 + 1;
  if (y < 1) return 0;
  if (y > 9999) return DateTime::kMaxTicks;
  int64_t days = DaysFromCivil(y, m, 1) + kDaysBeforeUnixEpoch + (int64_t{day} - 1);
  int64_t t = SaturatingMul(days, DateTime::kTicksPerDay);
  t = SaturatingAdd(t, SaturatingMul(hour, kTicksPerHour));
  t = SaturatingAdd(t, SaturatingMul(minute, kTicksPerMinute));
  t = SaturatingAdd(t, SaturatingMul(second, DateTime::kTicksPerSecond));
  return Clamp(t);
}

// The zone's offset from universal time, in ticks, at a universal instant. tzset() on every call
// because glibc's localtime_r does not re-read TZ by itself.
int64_t OffsetAtUtc(int64_t utcTicks) {
  std::time_t t =
      static_cast<std::time_t>(FloorDiv(utcTicks - kUnixEpochTicks, DateTime::kTicksPerSecond));
  tzset();
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  return int64_t{tm.tm_gmtoff} * DateTime::kTicksPerSecond;
}

// Universal ticks of a local time. The candidate offsets are those in force a day either side;
// an offset fits if the zone really has it at the instant it gives.
int64_t UtcFromLocal(int64_t localTicks) {
  const int64_t before = OffsetAtUtc(localTicks - DateTime::kTicksPerDay);
  const int64_t after = OffsetAtUtc(localTicks + DateTime::kTicksPerDay);
  auto fits = [&](int64_t offset) { return OffsetAtUtc(localTicks - offset) == offset; };
  const bool beforeFits = fits(before);
  const bool afterFits = fits(after);
  // When clocks go back from +2 to +1, 02:30 happens twice; the smaller offset wins and gives
  // 01:30 universal. In the jump from +1 to +2 neither offset fits 02:30, and the earlier +1 gives
  // 01:30 universal, which reads back as 03:30.
  if (beforeFits && afterFits) return localTicks - std::min(before, after);  // twice: standard
  if (afterFits) return localTicks - after;
  return localTicks - before;  // fits, or skipped by a jump forward
}

struct Clock {
  std::mutex mutex;
  std::function<int64_t()> override;
};

Clock& TheClock() {
  static Clock clock;
  return clock;
}

}  // namespace

// The whole span in days; the other three are remainders within the next larger unit. Division
// truncates towards zero, so -90 minutes reads as -1 hour and -30 minutes.
int32_t TimeSpan::Days() const {
  return static_cast<int32_t>(ticks / DateTime::kTicksPerDay);
}
int32_t TimeSpan::Hours() const {
  return static_cast<int32_t>(ticks / kTicksPerHour % 24);
}
int32_t TimeSpan::Minutes() const {
  return static_cast<int32_t>(ticks / kTicksPerMinute % 60);
}
int32_t TimeSpan::Seconds() const {
  return static_cast<int32_t>(ticks / DateTime::kTicksPerSecond % 60);
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind) {
  return {Clamp(ticks), kind};
}

DateTime DateTime::UtcNow() {
  std::function<int64_t()> override;
  {
    // Copied under the lock but called after its release: the mutex is not recursive, so an
    // override that called ClockOverride while it was held would deadlock.
    std::lock_guard lock(TheClock().mutex);
    override = TheClock().override;
  }
  if (override) return FromTicks(override(), DateTimeKind::Utc);
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return FromTicks(kUnixEpochTicks + FloorDiv(ns, 100), DateTimeKind::Utc);
}

DateTime DateTime::Now() {
  return UtcNow().ToLocalTime();
}

std::function<int64_t()> DateTime::ClockOverride() {
  std::lock_guard lock(TheClock().mutex);
  return TheClock().override;
}

// An empty function brings the system clock back.
void DateTime::SetClockOverride(std::function<int64_t()> utcTicks) {
  std::lock_guard lock(TheClock().mutex);
  TheClock().override = std::move(utcTicks);
}

DateTime DateTime::FromLocal(int year, int month, int day, int hour, int minute, int second) {
  return {TicksFromFields(year, month, day, hour, minute, second), DateTimeKind::Local};
}

DateTime DateTime::FromUtc(int year, int month, int day, int hour, int minute, int second) {
  return {TicksFromFields(year, month, day, hour, minute, second), DateTimeKind::Utc};
}

// An unspecified time counts as universal here, but as local in ToUniversalTime.
DateTime DateTime::ToLocalTime() const {
  if (kind_ == DateTimeKind::Local) return *this;
  return {Clamp(ticks_ + OffsetAtUtc(ticks_)), DateTimeKind::Local};
}

DateTime DateTime::ToUniversalTime() const {
  if (kind_ == DateTimeKind::Utc) return *this;
  return {Clamp(UtcFromLocal(ticks_)), DateTimeKind::Utc};
}

DateTime DateTime::AddSeconds(double seconds) const {
  const double delta = seconds * static_cast<double>(kTicksPerSecond);
  if (std::isnan(delta)) return *this;
  // Beyond the whole range either way; also keeps llround away from values it cannot represent.
  if (delta >= 4e18) return {kMaxTicks, kind_};
  if (delta <= -4e18) return {0, kind_};
  return {Clamp(ticks_ + std::llround(delta)), kind_};
}

// The span may be any 64-bit count, so the sum saturates before it is clamped.
DateTime DateTime::Add(TimeSpan span) const {
  return {Clamp(SaturatingAdd(ticks_, span.ticks)), kind_};
}

int DateTime::Year() const {
  return CivilFromDays(ticks_ / kTicksPerDay - kDaysBeforeUnixEpoch).year;
}
int DateTime::Month() const {
  return CivilFromDays(ticks_ / kTicksPerDay - kDaysBeforeUnixEpoch).month;
}
int DateTime::Day() const {
  return CivilFromDays(ticks_ / kTicksPerDay - kDaysBeforeUnixEpoch).day;
}
int DateTime::Hour() const {
  return static_cast<int>(ticks_ / kTicksPerHour % 24);
}
int DateTime::Minute() const {
  return static_cast<int>(ticks_ / kTicksPerMinute % 60);
}
int DateTime::Second() const {
  return static_cast<int>(ticks_ / kTicksPerSecond % 60);
}
int DateTime::Millisecond() const {
  return static_cast<int>(ticks_ / 10'000 % 1000);
}

// A local time is stored as its universal instant, so reading it in another zone gives that zone's
// local time for the same instant; the other kinds keep their ticks as they are.
int64_t DateTime::ToBinary() const {
  switch (kind_) {
    case DateTimeKind::Unspecified:
      return ticks_;
    case DateTimeKind::Utc:
      return static_cast<int64_t>(static_cast<uint64_t>(ticks_) | kUtcBit);
    case DateTimeKind::Local:
      break;
  }
  // Near year 1 east of Greenwich the universal ticks are negative; they wrap into the 62 bits
  // and FromBinary unwraps anything within a day of the ceiling.
  int64_t utc = UtcFromLocal(ticks_);
  if (utc < 0) utc += kTicksCeiling;
  return static_cast<int64_t>(static_cast<uint64_t>(utc) | kLocalBit);
}

DateTime DateTime::FromBinary(int64_t packed) {
  const uint64_t bits = static_cast<uint64_t>(packed);
  if (bits & kLocalBit) {
    int64_t utc = packed & kTicksMask;
    // At +2 hours, local midnight of 1 January of year 1 is -72,000,000,000 universal ticks,
    // stored that far below 2^62 and made negative again here before the offset is added.
    if (utc > kTicksCeiling - kTicksPerDay) utc -= kTicksCeiling;
    return {Clamp(utc + OffsetAtUtc(utc)), DateTimeKind::Local};
  }
  const DateTimeKind kind = (bits & kUtcBit) ? DateTimeKind::Utc : DateTimeKind::Unspecified;
  return {Clamp(packed & kTicksMask), kind};
}

// Neither the kind nor the fraction of a second is written, and ParseGeneralText gives back a
// local time whatever the kind was.
std::string DateTime::ToGeneralText() const {
  const Civil c = CivilFromDays(ticks_ / kTicksPerDay - kDaysBeforeUnixEpoch);
  // Room for any int in every field, so that no compiler can see a cut text.
  char buf[80];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day, c.year, Hour(),
                Minute(), Second());
  return buf;
}

std::optional<DateTime> DateTime::ParseGeneralText(std::string_view text) {
  // MM/dd/yyyy HH:mm:ss, fixed widths.
  static constexpr std::string_view kShape = "00/00/0000 00:00:00";
  if (text.size() != kShape.size()) return std::nullopt;
  // Once this pass succeeds every field holds digits only, so number needs no checks.
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&](size_t at, size_t width) {
    int n = 0;
    for (size_t i = at; i < at + width; ++i) n = n * 10 + (text[i] - '0');
    return n;
  };
  const int month = number(0, 2), day = number(3, 2), year = number(6, 4);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  // The month is tested before DaysInMonth uses it as an index; 02/29/2023 is refused because that
  // month has 28 days.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  return FromLocal(year, month, day, hour, minute, second);
}

}  // namespace fl
