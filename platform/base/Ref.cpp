/*
 * Ends the program with a readable message when code reaches through an empty or expired handle.
 */
#include "platform/base/Ref.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>

#include "platform/base/Log.h"

namespace fl {

void DereferencedNothing(const std::type_info& target, bool removed) {
  int status = 0;
  char* readable = abi::__cxa_demangle(target.name(), nullptr, nullptr, &status);
  // Demangling can fail and give null; the raw type name then stands in, and free accepts null.
  std::string type = status == 0 && readable ? readable : target.name();
  std::free(readable);
  Log::Error(removed ? "a Ref<" + type + "> was used after what it pointed to was removed"
                     : "an empty Ref<" + type + "> was used as if it pointed to something");
  std::abort();
}

}  // namespace fl
