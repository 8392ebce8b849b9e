// The one reader of every JSON asset, on any text: it gives a tree or errors, and a tree it
// gives can be copied and compared as the readers after it do, without running out of stack.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/documents/Document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fl::DocErrors errors;
  auto doc = fl::ParseDocument("fuzz.json", text, errors);
  if (doc == nullptr) {
    if (errors.empty()) std::abort();  // a text refused must say why
    for (const fl::DocError& e : errors)
      if (e.file != "fuzz.json" || e.message.empty()) std::abort();
    return 0;
  }
  if (!errors.empty()) std::abort();
  const nlohmann::json copy = doc->Root();
  if (copy != doc->Root()) std::abort();
  return 0;
}
