/*
 * Merges a variant's differences into a copy of its base's JSON tree. The walk starts at the root
 * node and calls itself for each overridden child, finding components by type and children by
 * name, since list positions may shift as entries come and go. Problems are gathered rather than
 * thrown, and the walk goes on after one, so a single pass can report several. The merged tree may
 * then be only partly changed, and the caller has to compare the error list before using it.
 */
#include "platform/documents/PrefabVariant.h"

#include <set>

#include <nlohmann/json.hpp>

namespace fl {

namespace {

using nlohmann::json;

// Replaced whole, not element by element: a variant's "pos" must give both numbers, even to change
// one.
const std::set<std::string, std::less<>> kReplacedFields = {
    "name", "tag", "active", "pos", "size", "anchor", "pivot", "scale", "rot"};

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

// An empty result stands for a missing name, a name that is not a text and an empty one alike;
// callers treat all three as no name.
std::string NameOf(const json& node) {
  return node.is_object() && node.contains("name") && node["name"].is_string()
             ? node["name"].get<std::string>()
             : std::string();
}

std::string TypeOf(const json& component) {
  return component.is_object() && component.contains("type") && component["type"].is_string()
             ? component["type"].get<std::string>()
             : std::string();
}

// Lives for one ApplyVariant call and keeps references to the file name and the error list, so
// both must outlive it. Every target handed to Node must already be an object: ApplyVariant checks
// the root, and a child is only found by a name, which NameOf reads from objects alone.
class Merge {
 public:
  Merge(const std::string& file, std::string rootName, DocErrors& errors)
      : file_(file), rootName_(std::move(rootName)), errors_(errors) {}

  // `path` leads from the root object ("" for the root itself), as in the builder's errors.
  void Node(json& target, const json& over, const std::string& path) {
    const DocError where{file_, path.empty() ? rootName_ : path, "", ""};
    if (!over.is_object()) {
      Fail(where, "expected an object node");
      return;
    }
    // For a child, "name" is also what it was found by, so an override cannot rename it. Keys
    // outside these lists are errors, "prefab" among them: a variant cannot change which prefab a
    // base's node starts from.
    for (auto& [key, value] : over.items()) {
      if (kReplacedFields.count(key)) {
        target[key] = value;
      } else if (key != "_comment" && key != "components" && key != "addComponents" &&
                 key != "removeComponents" && key != "children" && key != "addChildren" &&
                 key != "removeChildren") {
        Fail(where, "unknown key " + Quote(key) + " in a variant");
      }
    }
    // The order matters. Removing "Animator" and adding a new one in the same variant replaces it;
    // if additions came first, Find would see two and refuse. Overrides likewise see just the
    // base's own entries, not the added ones.
    if (over.contains("removeComponents"))
      Remove(target, "components", over["removeComponents"], TypeOf, "component", where,
             "removeComponents");
    if (over.contains("components")) OverrideComponents(target, over["components"], where);
    if (over.contains("addComponents"))
      Append(target, "components", over["addComponents"], Field(where, "addComponents"));
    if (over.contains("removeChildren"))
      Remove(target, "children", over["removeChildren"], NameOf, "child", where, "removeChildren");
    if (over.contains("children")) OverrideChildren(target, over["children"], path, where);
    if (over.contains("addChildren")) AddChildren(target, over["addChildren"], where);
  }

 private:
  static DocError Field(const DocError& where, const std::string& field) {
    DocError at = where;
    at.field = at.field.empty() ? field : at.field + "." + field;
    return at;
  }

  void Fail(const DocError& at, std::string message) {
    DocError e = at;
    e.message = std::move(message);
    errors_.push_back(std::move(e));
  }

  // The base's list under `key`, made if the base had none; null if it is not a list.
  json* ListOf(json& target, const char* key, const DocError& at) {
    // A base without the list gets an empty one, so additions work on it, and a lookup reports
    // that the base has none.
    if (!target.contains(key)) target[key] = json::array();
    if (!target[key].is_array()) {
      Fail(at, "the base's " + std::string(key) + " are not a list");
      return nullptr;
    }
    return &target[key];
  }

  bool IsList(const json& value, const DocError& at) {
    if (value.is_array()) return true;
    Fail(at, "expected a list");
    return false;
  }

  // What identifies an entry of a list: a component's type, a child's name.
  using KeyOf = std::string (*)(const json&);

  // Index of the only entry of `list` whose key is `name`, or -1 with an error that lists
  // what the base has.
  int Find(const json& list, const std::string& name, KeyOf keyOf, const std::string& what,
           const DocError& at) {
    // The scan goes on after a match, because a second entry with the same key makes the name
    // ambiguous. Two "Image" components can therefore be neither overridden nor removed by type.
    int found = -1;
    std::string known;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string key = keyOf(list[i]);
      known += (known.empty() ? "" : ", ") + key;
      if (key != name) continue;
      if (found >= 0) {
        Fail(at, "the base has more than one " + what + " " + Quote(name));
        return -1;
      }
      found = static_cast<int>(i);
    }
    if (found < 0)
      Fail(at, "the base has no " + what + " " + Quote(name) + " (it has " +
                   (known.empty() ? "none" : known) + ")");
    return found;
  }

  // Drops the entries named in `names` from the base's list under `key`.
  void Remove(json& target, const char* key, const json& names, KeyOf keyOf,
              const std::string& what, const DocError& where, const std::string& field) {
    const DocError at = Field(where, field);
    if (!IsList(names, at)) return;
    json* list = ListOf(target, key, at);
    if (!list) return;
    for (const auto& name : names) {
      if (!name.is_string()) {
        Fail(at, "expected the names of the base's entries");
        continue;
      }
      // Looked up afresh for each name, as every erase shifts the later indices. A name listed
      // twice fails the second time, when its entry is already gone.
      int i = Find(*list, name.get<std::string>(), keyOf, what, at);
      if (i >= 0) list->erase(static_cast<size_t>(i));
    }
  }

  void OverrideComponents(json& target, const json& overrides, const DocError& where) {
    const DocError at = Field(where, "components");
    if (!IsList(overrides, at)) return;
    json* list = ListOf(target, "components", at);
    if (!list) return;
    for (size_t n = 0; n < overrides.size(); ++n) {
      const json& over = overrides[n];
      const std::string name = TypeOf(over);
      if (name.empty()) {
        DocError entry = at;
        // Names the entry by position, since it has no type to show: the second override gives
        // "components[1].type".
        entry.field += "[" + std::to_string(n) + "].type";
        Fail(entry, "required component type name is missing");
        continue;
      }
      int i = Find(*list, name, TypeOf, "component", at);
      if (i < 0) continue;
      json& component = (*list)[static_cast<size_t>(i)];
      // Fields the override does not mention keep the base's values: { "type": "CrackerManage",
      // "delay": 0.4 } changes the delay alone. A field that is itself a list or object is
      // replaced whole.
      for (auto& [key, value] : over.items())
        if (key != "type" && key != "_comment") component[key] = value;
    }
  }

  void Append(json& target, const char* key, const json& nodes, const DocError& at) {
    if (!IsList(nodes, at)) return;
    json* list = ListOf(target, key, at);
    if (!list) return;
    // Entries are added unchecked; the builder judges them later.
    for (const auto& node : nodes) list->push_back(node);
  }

  void OverrideChildren(json& target, const json& overrides, const std::string& path,
                        const DocError& where) {
    const DocError at = Field(where, "children");
    if (!IsList(overrides, at)) return;
    json* list = ListOf(target, "children", at);
    if (!list) return;
    for (const auto& over : overrides) {
      const std::string name = NameOf(over);
      if (name.empty()) {
        Fail(at, "a child override needs the name of the base's child");
        continue;
      }
      int i = Find(*list, name, NameOf, "child", at);
      if (i < 0) continue;
      // The root's own name is left out of paths: its child is "Fuse", and a child of that
      // "Fuse/Glow".
      const std::string childPath = path.empty() ? name : path + "/" + name;
      Node((*list)[static_cast<size_t>(i)], over, childPath);
    }
  }

  void AddChildren(json& target, const json& nodes, const DocError& where) {
    const DocError at = Field(where, "addChildren");
    if (!IsList(nodes, at)) return;
    json* list = ListOf(target, "children", at);
    if (!list) return;
    for (const auto& node : nodes) {
      // Copied because "before" must be taken out: it only places the node and is not part of it.
      // A node without it, or one that is not an object, goes last as it is.
      json child = node;
      if (!child.is_object() || !child.contains("before")) {
        list->push_back(std::move(child));
        continue;
      }
      // Copied before the erase below, which would destroy the value a reference led to.
      json before = child["before"];
      child.erase("before");
      if (!before.is_string()) {
        Fail(Field(at, "before"), "expected the name of a sibling");
        continue;
      }
      // The search runs on the growing list, so a sibling added earlier in the same variant can be
      // named too. Two nodes A and B both put before "Fuse" keep their order: A, B, Fuse. If the
      // sibling is not found, the node is dropped with an error.
      int i = Find(*list, before.get<std::string>(), NameOf, "child", Field(at, "before"));
      if (i >= 0) list->insert(list->begin() + i, std::move(child));
    }
  }

  const std::string& file_;
  const std::string rootName_;
  DocErrors& errors_;
};

}  // namespace

void ApplyVariant(const nlohmann::json& base, const nlohmann::json& variant,
                  const std::string& file, DocErrors& errors, nlohmann::json& merged) {
  // The base is copied, so its document stays unchanged for its other users.
  merged = base;
  if (!merged.is_object()) {
    errors.push_back({file, "", "base", "the base is not an object node"});
    return;
  }
  json differences = variant;
  // "base" has done its work by now and would be reported as an unknown key.
  if (differences.is_object()) differences.erase("base");
  // The name used for the root in errors: the variant's own if it gives one, otherwise the base's.
  std::string rootName = NameOf(differences);
  if (rootName.empty()) rootName = NameOf(merged);
  Merge(file, rootName, errors).Node(merged, differences, "");
}

}  // namespace fl
