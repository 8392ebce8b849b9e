#pragma once
// What the application is: its identifier (as the stores and the desktop know it) and the
// version text of this build, and where its page is on the platform's store.

#include <string>

namespace fl {

const char* ApplicationIdentifier();  // "org.fuselight.Fuselight"
const char* ApplicationVersion();     // "0.1.0"
// The store's own link to this application's page: "market://details?id=<identifier>".
std::string StoreProductLink();
// The scheme of the store's own links.
inline constexpr const char* kStoreScheme = "market://";

}  // namespace fl
