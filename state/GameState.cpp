/*
 * Reads and writes the game's saved values through the preference store it is given. CreditRupees
 * goes through AddInt and ShowStoredBackground through BackgroundNumber, so number limits and
 * unreadable text are each handled in one place.
 */
#include "state/GameState.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/render/Image.h"

namespace GameState {

int32_t AddInt(fl::PrefStore& store, std::string_view key, int32_t delta) {
  // Added in 64 bits, since a 32-bit sum could overflow before it is clamped: 2147483600 plus 100
  // is stored as 2147483647, and the warning reports 53 as lost.
  const int64_t wanted = static_cast<int64_t>(store.GetInt(key, 0)) + delta;
  const int64_t sum = std::clamp<int64_t>(wanted, std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max());
  if (sum != wanted)
    fl::Log::Warning("\"" + std::string(key) + "\" is at its limit of " + std::to_string(sum) +
                     "; " + std::to_string(wanted - sum) + " could not be added to it");
  store.SetInt(key, static_cast<int32_t>(sum));
  return static_cast<int32_t>(sum);
}

int32_t CreditRupees(fl::PrefStore& store, int32_t amount) {
  return AddInt(store, keys::Rupees, amount);
}

int32_t BackgroundNumber(const fl::PrefStore& store, int32_t fallback) {
  std::string text = store.GetString(keys::CurrentBg, "");
  int32_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be a number that fits 32 bits: "12a" stops at the a and gives the
  // fallback, not 12.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return fallback;
  return n;
}

void ShowStoredBackground(const fl::PrefStore& store, fl::Image* backdrop,
                          const std::vector<fl::Sprite>& bgs, std::string_view screen) {
  int32_t n = BackgroundNumber(store, 1);
  if (n < 1 || n > static_cast<int32_t>(bgs.size())) {
    fl::Log::Warning(std::string(screen) + ": CurrentBg '" + store.GetString(keys::CurrentBg, "") +
                     "' is not one of its backgrounds; showing background 1");
    n = 1;
  }
  // With no backgrounds n is 1 here, so the empty check keeps bgs[0] from being read.
  if (backdrop && !bgs.empty()) backdrop->sprite = bgs[n - 1];
}

bool WriteFirstRunDefaults(fl::PrefStore& store) {
  if (store.GetInt(keys::Abc, 0) != 0) return false;
  store.SetFloat(keys::SoundPref, 320.0f);
  store.SetFloat(keys::MusicPref, 80.0f);
  store.SetFloat(keys::MusicPrefValue, 0.2f);
  store.SetString(keys::CurrentLighter, "Lighter1");
  store.SetString(keys::CurrentBg, "1");
  store.SetInt(keys::Vibro, 1);
  // Written last, so a run cut short before this still reads 0 next time and writes the defaults
  // again.
  store.SetInt(keys::Abc, 123);
  return true;
}

std::string RupeeLabel(int32_t balance) {
  return "<color=#FFF500><b>₹</b></color> " + std::to_string(balance);
}

}  // namespace GameState
