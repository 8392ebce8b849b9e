// The parser of `--script` files, on any text: every line parses to a step, or the first that
// does not is named with a reason.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ParsedScript script =
      ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
  if ((script.errorLine > 0) == script.error.empty()) std::abort();
  return 0;
}
