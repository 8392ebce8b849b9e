/*
 * Hands out the build's identity macros and builds the store link from the identifier.
 */
#include "platform/core/AppInfo.h"

namespace fl {

const char* ApplicationIdentifier() {
  return FL_APP_ID;
}

const char* ApplicationVersion() {
  return FL_APP_VERSION;
}

std::string StoreProductLink() {
  // Starts as a std::string because + cannot join two character pointers.
  return std::string(kStoreScheme) + "details?id=" + ApplicationIdentifier();
}

}  // namespace fl
