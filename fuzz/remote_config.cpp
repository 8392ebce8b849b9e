// The reader of the configuration document a server answers with, on any body: it gives
// text values or a reason, never both and never neither, and a body it takes is within the
// caps it promises.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/online/ConfigDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  std::string why;
  auto values = fl::ReadConfigDocument(body, why);
  if (!values) {
    if (why.empty()) std::abort();  // a body refused must say why
    return 0;
  }
  if (!why.empty() || body.size() > fl::kMaxConfigBytes) std::abort();
  for (const auto& [key, value] : *values)
    if (key.size() > body.size() || value.size() > body.size()) std::abort();
  return 0;
}
