#pragma once
// Reads the one document a remote configuration service answers with, in either of two
// layouts:
//
//   template, as hosted configuration services export it:
//     { "parameters": { "KEY": { "defaultValue": { "value": "TEXT" } }, ... } }
//   flat:
//     { "KEY": "TEXT", "OTHER": true, "COUNT": 25 }
//
// Every value is kept as text (a flat true reads "true", 25 reads "25"). A template
// parameter that asks for the in-app default ("useInAppDefault": true) is left out, as is
// anything beside "parameters" in a template (its conditions and version).
//
// What comes from the network is held to a size and a depth before anything else reads it
// (kMaxConfigBytes, kMaxConfigDepth); a body that is larger or deeper, not UTF-8, not JSON,
// not an object, or that holds a value of the wrong type is not a configuration, and the
// reason says which and where.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fl {

inline constexpr size_t kMaxConfigBytes = 256 * 1024;  // a configuration is a few KB
inline constexpr size_t kMaxConfigDepth = 8;           // the template layout needs 4

using ConfigValues = std::map<std::string, std::string, std::less<>>;

// The values of `body`, or nullopt with the reason in `why`.
std::optional<ConfigValues> ReadConfigDocument(std::string_view body, std::string& why);

}  // namespace fl
