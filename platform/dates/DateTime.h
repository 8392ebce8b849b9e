#pragma once
// The platform's date and time: 100-nanosecond ticks since 0001-01-01 00:00:00 (year 1 to 9999),
// tagged with a kind, plus the conversions between local and universal time that the daily gift
// and the first-start date rely on.
//
// Local time follows the process time zone (the TZ environment variable, re-read on every
// conversion), daylight saving included. A local time that occurs twice when the clocks go back
// is taken as standard time (the later instant); a local time skipped when the clocks go forward
// is converted with the offset in force before the jump, so it comes back an hour later.
//
// The packed 64-bit form (ToBinary/FromBinary) is the one stored in the preference store: bits
// 0-61 are ticks and bits 62-63 the kind; a local value is stored as its universal ticks with the
// top bit set, so the number is negative and reads back as the same instant in whatever zone the
// device is in by then.
//
// Arithmetic and construction saturate at the ends of the range instead of failing. Game code
// reads the clock only through Now()/UtcNow(), which tests and the headless driver can override.

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fl {

enum class DateTimeKind : uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

// A signed length of time in ticks.
struct TimeSpan {
  int64_t ticks = 0;

  double TotalSeconds() const { return static_cast<double>(ticks) / 1e7; }
  double TotalMinutes() const { return static_cast<double>(ticks) / 6e8; }
  double TotalHours() const { return static_cast<double>(ticks) / 3.6e10; }
  double TotalDays() const { return static_cast<double>(ticks) / 8.64e11; }
  // Whole components, each truncated toward zero and carrying the span's sign:
  // 1 day 2:03:04 has Days() 1, Hours() 2, Minutes() 3, Seconds() 4.
  int32_t Days() const;
  int32_t Hours() const;
  int32_t Minutes() const;
  int32_t Seconds() const;

  friend auto operator<=>(TimeSpan, TimeSpan) = default;
};

class DateTime {
 public:
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
  static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

  // 0001-01-01 00:00:00, Unspecified.
  constexpr DateTime() = default;
  // Ticks are clamped to [0, kMaxTicks].
  static DateTime FromTicks(int64_t ticks, DateTimeKind kind);

  static DateTime Now();     // local
  static DateTime UtcNow();  // universal
  // Fields out of their usual range carry over (month 13 is January of the next year, second 90
  // is 1:30 past the minute). FromLocal's result is Local, FromUtc's Utc.
  static DateTime FromLocal(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0);
  static DateTime FromUtc(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0);

  // An Unspecified value is taken as universal by ToLocalTime and as local by ToUniversalTime.
  DateTime ToLocalTime() const;
  DateTime ToUniversalTime() const;

  // Keep the kind; rounded to the nearest tick.
  DateTime AddSeconds(double seconds) const;
  DateTime AddHours(double hours) const { return AddSeconds(hours * 3600.0); }
  DateTime AddDays(double days) const { return AddSeconds(days * 86400.0); }
  DateTime Add(TimeSpan span) const;

  // Differences and comparisons look at the ticks only, whatever the kinds: compare values of
  // the same kind.
  TimeSpan operator-(DateTime earlier) const { return {ticks_ - earlier.ticks_}; }
  double SecondsSince(DateTime earlier) const { return (*this - earlier).TotalSeconds(); }
  friend bool operator==(DateTime a, DateTime b) { return a.ticks_ == b.ticks_; }
  friend std::strong_ordering operator<=>(DateTime a, DateTime b) { return a.ticks_ <=> b.ticks_; }

  int Year() const;
  int Month() const;  // 1-12
  int Day() const;    // 1-31
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Millisecond() const;
  int64_t Ticks() const { return ticks_; }
  DateTimeKind Kind() const { return kind_; }

  int64_t ToBinary() const;
  // Any 64-bit value gives a valid DateTime (out-of-range ticks are clamped).
  static DateTime FromBinary(int64_t packed);

  // "MM/dd/yyyy HH:mm:ss" of this value's own fields (no zone conversion), e.g.
  // "01/31/2026 18:05:09".
  std::string ToGeneralText() const;
  // Reads exactly the form ToGeneralText writes; a Local value, or nullopt for anything else
  // (wrong shape, impossible dates such as 02/30/2026).
  static std::optional<DateTime> ParseGeneralText(std::string_view text);

  // Replaces the wall clock behind Now()/UtcNow() with a function returning universal ticks;
  // nullptr restores the wall clock.
  // An engine made with a clock of its own puts it here while it runs (EngineOptions::clock).
  static void SetClockOverride(std::function<int64_t()> utcTicks);
  static std::function<int64_t()> ClockOverride();

 private:
  constexpr DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {}

  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace fl
