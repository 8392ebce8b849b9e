#pragma once
// What a cracker's number alone decides. A number names the asset "Crackers/<number>";
// the ordinary crackers and the premium ones are two separate ranges, and a handful of
// numbers are treated specially by the sound manager, the battery and the lighter. Every
// such rule stands here, once; the catalogue document says what each number is.

#include <cstdint>

namespace cracker_numbers {

inline constexpr int32_t kNone = 0;  // nothing has been chosen in this run
inline constexpr int32_t kFirstOrdinary = 1;
inline constexpr int32_t kLastOrdinary = 61;
inline constexpr int32_t kFirstPremium = 62;
inline constexpr int32_t kLastPremium = 78;
inline constexpr int32_t kCount = kLastPremium;  // every number from 1 up to this one

constexpr bool IsOrdinary(int32_t n) {
  return n >= kFirstOrdinary && n <= kLastOrdinary;
}
constexpr bool IsPremium(int32_t n) {
  return n >= kFirstPremium && n <= kLastPremium;
}
constexpr bool IsCracker(int32_t n) {
  return IsOrdinary(n) || IsPremium(n);
}

// The well-done panel's Next: each range wraps round to its own start, so Next never
// takes a player from the ordinary crackers into the premium ones or back.
constexpr int32_t NextCracker(int32_t n) {
  if (n == kLastOrdinary) return kFirstOrdinary;
  if (n == kLastPremium) return kFirstPremium;
  return n + 1;
}

// Sky shots whose burst sound brings a sparkle ("OnEffect") 1.65 s later: one pair only
// while the main effect source is busy, the other only while it is idle.
constexpr bool SparklesWhileBusy(int32_t n) {
  return n == 35 || n == 45;
}
constexpr bool SparklesWhileIdle(int32_t n) {
  return n == 37 || n == 47;
}

// Batteries whose every sub-shot is followed by a chain of four more bangs.
constexpr bool ChainsExtraBangs(int32_t n) {
  return n == 60 || n == 61;
}

// The lighter's drag hint shows while the player is on the first crackers a new player
// meets (and when nothing has been chosen yet).
constexpr bool ShowsLighterHint(int32_t n) {
  return n < 3;
}

}  // namespace cracker_numbers
