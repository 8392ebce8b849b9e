#pragma once
// A prefab document may start from another one: { "base": "Crackers/Kinds/Ground", ... }.
// Everything else in it says how it differs from its base, node by node:
//
//   { "base": "Crackers/Kinds/Ground",
//     "name": "Cracker1",                          node fields replace the base's
//     "components": [ { "type": "CrackerManage", "delay": 0.4 } ],
//                                                  fields of the base's component of that type
//     "addComponents": [ { "type": "AudioSource" } ],
//     "removeComponents": [ "Animator" ],
//     "children": [ { "name": "Fuse", ... } ],     the base's child of that name, the same way
//     "addChildren": [ { "name": "Smoke", "before": "Fuse", ... } ],
//                                                  whole new nodes, last or before a sibling
//     "removeChildren": [ "Glow" ] }
//
// A base may have a base of its own. Removals apply first, then overrides, then additions.
// What the result holds is checked when it is built, like any other document.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/documents/DocError.h"

namespace fl {

// `merged` becomes the base's root node with the variant's differences applied. `file`
// names the variant in errors; each error names the object and the key that could not be
// applied.
void ApplyVariant(const nlohmann::json& base, const nlohmann::json& variant,
                  const std::string& file, DocErrors& errors, nlohmann::json& merged);

}  // namespace fl
