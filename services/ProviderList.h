#pragma once
// A provider list: the keywords "AdMob" (the first ad network), "Unity" (the second) and
// "None" (no network), separated by ",", in the order the networks are tried.
//
//   first keyword   the text before the first "," (all of it when there is none)
//   remainder       the list with every occurrence of the first keyword taken out, then one
//                   leading "," dropped: "AdMob,Unity,None" leaves "Unity,None"
//
// An empty first keyword (an empty list, or one that starts with ",") names no network:
// the request ends there, as "None" does, so that a request already under the ad pause is
// always finished.

#include <string>
#include <string_view>

namespace providers {

inline constexpr const char* kFirstNetwork = "AdMob";
inline constexpr const char* kSecondNetwork = "Unity";
inline constexpr const char* kNone = "None";
// The two orders that alternation takes turns with.
inline constexpr const char* kFirstThenSecond = "AdMob,Unity,None";
inline constexpr const char* kSecondThenFirst = "Unity,AdMob,None";

std::string FirstKeyword(std::string_view list);
std::string Remainder(std::string_view list);

}  // namespace providers
