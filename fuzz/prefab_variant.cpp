// A prefab variant applied to its base, both any text: the input is the base, a line "--",
// then the variant. Applying gives a tree or errors naming the variant's file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/documents/Document.h"
#include "platform/documents/PrefabVariant.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\n--\n");
  if (split == std::string_view::npos) return -1;  // not worth keeping
  fl::DocErrors errors;
  auto base = fl::ParseDocument("Base.json", input.substr(0, split), errors);
  auto variant = fl::ParseDocument("V.json", input.substr(split + 4), errors);
  if (base == nullptr || variant == nullptr) return 0;
  nlohmann::json merged;
  fl::ApplyVariant(base->Root(), variant->Root(), "V.json", errors, merged);
  for (const fl::DocError& e : errors)
    if (e.file != "V.json" || e.message.empty()) std::abort();
  return 0;
}
