/*
 * Turns the bytes of a configuration answer into a flat map of texts, or into one reason why not.
 * The checks run in a fixed order: size before parsing, then depth, then the root's type. A
 * "parameters" key then sends the document to Template; otherwise each top-level value goes
 * through AsText. One bad value rejects the whole document, so a caller never gets half a
 * configuration.
 */
#include "platform/online/ConfigDocument.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "platform/documents/Document.h"

namespace fl {

namespace {

// Deeper than the caps allow, counted without recursion (the reader itself stops at its
// own, larger, nesting limit).
bool TooDeep(const nlohmann::json& root) {
  // The root counts as depth 1. A template's innermost object sits at 4: root, "parameters", the
  // key, "defaultValue".
  std::vector<std::pair<const nlohmann::json*, size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    // Copied out, because pop_back and emplace_back would leave a reference dangling.
    auto [node, depth] = stack.back();
    stack.pop_back();
    // Plain values add no depth: a number inside an eighth-level object still passes.
    if (!node->is_structured()) continue;
    if (depth > kMaxConfigDepth) return true;
    for (const nlohmann::json& child : *node) stack.emplace_back(&child, depth + 1);
  }
  return false;
}

// Numbers are kept as JSON writes them, so 0.5 becomes "0.5". Null, arrays and objects have no
// text form and give nullopt.
std::optional<std::string> AsText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number()) return v.dump();
  return std::nullopt;
}

std::optional<ConfigValues> Template(const nlohmann::json& parameters, std::string& why) {
  if (!parameters.is_object()) {
    why = "\"parameters\" is a " + std::string(parameters.type_name()) + ", not an object";
    return std::nullopt;
  }
  ConfigValues values;
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    const nlohmann::json& p = it.value();
    auto wrong = [&] {
      why = "parameter '" + it.key() + "': expected {\"defaultValue\": {\"value\": text}}";
      return std::nullopt;
    };
    if (!p.is_object() || !p.contains("defaultValue") || !p["defaultValue"].is_object())
      return wrong();
    const nlohmann::json& d = p["defaultValue"];
    // Skipped before "value" is looked at, so such a parameter may lack one.
    if (d.value("useInAppDefault", false) == true) continue;
    if (!d.contains("value") || !d["value"].is_string()) return wrong();
    values[it.key()] = d["value"].get<std::string>();
  }
  return values;
}

}  // namespace

std::optional<ConfigValues> ReadConfigDocument(std::string_view body, std::string& why) {
  if (body.size() > kMaxConfigBytes) {
    why = "the answer is " + std::to_string(body.size()) + " bytes, more than the " +
          std::to_string(kMaxConfigBytes) + " a configuration may have";
    return std::nullopt;
  }
  DocErrors errors;
  std::shared_ptr<const Document> doc = ParseDocument("configuration", body, errors);
  if (!doc) {
    why = errors.empty() ? "not JSON" : "not JSON: " + errors.front().message;
    return std::nullopt;
  }
  const nlohmann::json& root = doc->Root();
  if (TooDeep(root)) {
    why = "nested more than " + std::to_string(kMaxConfigDepth) + " deep";
    return std::nullopt;
  }
  if (!root.is_object()) {
    why = "a " + std::string(root.type_name()) + ", not an object of keys";
    return std::nullopt;
  }
  // The key alone decides the layout: a flat document with a text under "parameters" is refused by
  // Template, not read as flat.
  if (auto it = root.find("parameters"); it != root.end()) return Template(*it, why);
  ConfigValues values;
  for (auto it = root.begin(); it != root.end(); ++it) {
    std::optional<std::string> text = AsText(it.value());
    if (!text) {
      why = "key '" + it.key() + "': a " + std::string(it.value().type_name()) +
            ", not a text, a boolean or a number";
      return std::nullopt;
    }
    values[it.key()] = std::move(*text);
  }
  return values;
}

}  // namespace fl
