#pragma once
// Every value that survives a restart lives in the preference store under one of these
// keys; the names are stored on players' devices and must never change (irregular
// spellings included). The helpers below are the store's only read-modify-write paths.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fl {
class Image;
class PrefStore;
class Sprite;
}  // namespace fl

namespace keys {
inline constexpr const char* Abc = "Abc";  // first-run marker: 123 once the defaults are written
inline constexpr const char* Rupees = "Rupees";
inline constexpr const char* CurrentBg = "CurrentBg";            // text: background card number
inline constexpr const char* CurrentLighter = "CurrentLighter";  // text: "Lighter" + card number
inline constexpr const char* Vibro = "vibro";                    // exactly 1: vibration on
inline constexpr const char* SoundPref = "SoundPref";
inline constexpr const char* SoundPrefValue = "SoundPrefValue";  // effect volume 0..1
inline constexpr const char* MusicPref = "MusicPref";
inline constexpr const char* MusicPrefValue = "MusicPrefValue";  // music volume 0..1
inline constexpr const char* RatingVisits = "RATIngPref";
inline constexpr const char* StoreReviewInt = "StoreReviewInt";
inline constexpr const char* NextPresses = "DNextInter";
inline constexpr const char* GroundShots = "GroundShotExplodInt";
inline constexpr const char* SkyShots = "SkyShotExplodInt";
inline constexpr const char* MultiSkyShots = "MultiSkyShotExplodInt";
inline constexpr const char* GunHand = "GunHand";
inline constexpr const char* VipAvailability = "VIPAvailability";
inline constexpr const char* VipRewards = "VIPRewrd";
inline constexpr const char* NextDailyRewardTime = "NEXT_DAILY_REWARD_TIME";
inline constexpr const char* DateInitialized = "DateInitialized";
inline constexpr const char* QualityPref =
    "QualityPref";  // 0 low, 1 medium, 2 high, 3 auto (default)
inline constexpr const char* ReduceFlashes = "ReduceFlashes";  // exactly 1: gentler light (default 0)
inline constexpr const char* FlashNoticeSeen = "FlashNoticeSeen";  // exactly 1: the notice was shown
}  // namespace keys

namespace GameState {

// Read, add, write: the stored value plus `delta`, saturating at the 32-bit limits so a
// huge balance can never wrap round to a negative one (what does not fit is logged as lost).
// Returns the new value.
int32_t AddInt(fl::PrefStore& store, std::string_view key, int32_t delta);

// Credits the wallet; every call is one durable write.
int32_t CreditRupees(fl::PrefStore& store, int32_t amount);

// The stored background number ("CurrentBg" parsed as decimal), or `fallback` when the
// text is empty or not a number.
int32_t BackgroundNumber(const fl::PrefStore& store, int32_t fallback = 1);

// Puts background "CurrentBg" (entry n - 1 of `bgs`) on `backdrop`. A stored number that
// is not one of `bgs` shows background 1, with a warning naming `screen`.
void ShowStoredBackground(const fl::PrefStore& store, fl::Image* backdrop,
                          const std::vector<fl::Sprite>& bgs, std::string_view screen);

// The settings of a fresh install, written once (while "Abc" reads 0), in this order:
// sound and music slider positions, music volume, lighter, background, vibration on, and
// last the marker. Returns whether it wrote them.
bool WriteFirstRunDefaults(fl::PrefStore& store);

// The wallet label: the rupee sign in yellow bold, then the balance.
std::string RupeeLabel(int32_t balance);

}  // namespace GameState
