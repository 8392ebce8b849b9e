#include "platform/documents/Document.h"

#include <set>

#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/documents/FieldCodec.h"

namespace fl {

namespace {

const std::set<std::string, std::less<>> kNodeKeys = {
    "name",  "tag", "active",     "pos",      "size",   "anchor",  "pivot",
    "scale", "rot", "components", "children", "prefab", "_comment"};

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

}  // namespace

DocumentBuilder::DocumentBuilder(Engine& engine, std::shared_ptr<const Document> doc)
    : engine_(engine), doc_(std::move(doc)) {}

std::string DocumentBuilder::Join(const std::vector<std::string>& errors) {
  std::string all;
  for (auto& e : errors) all += (all.empty() ? "" : "\n") + e;
  return all;
}

std::unique_ptr<Object> DocumentBuilder::Build(const nlohmann::json& node,
                                               const std::string& path) {
  std::string name = node.is_object() && node.contains("name") && node["name"].is_string()
                         ? node["name"].get<std::string>()
                         : std::string("?");
  auto object = BuildNode(node, path, name);
  if (Failed()) return nullptr;
  return object;
}

std::unique_ptr<Object> DocumentBuilder::BuildNode(const nlohmann::json& node,
                                                   const std::string& path,
                                                   const std::string& objectName) {
  std::string where = doc_->file + ": object " + Quote(path.empty() ? objectName : path);
  if (!node.is_object()) {
    errors_.push_back(where + ": expected an object node");
    return nullptr;
  }
  for (auto& [key, value] : node.items())
    if (!kNodeKeys.count(key)) errors_.push_back(where + ": unknown key " + Quote(key));

  std::unique_ptr<Object> object;
  if (node.contains("prefab")) {
    const auto& p = node["prefab"];
    std::shared_ptr<const Document> inner =
        p.is_string() ? engine_.GetResources().LoadPrefab(p.get<std::string>()) : nullptr;
    if (!inner) {
      errors_.push_back(where + ": prefab " + (p.is_string() ? Quote(p.get<std::string>()) : "?") +
                        " cannot be loaded");
      return nullptr;
    }
    auto sub = std::make_unique<DocumentBuilder>(engine_, inner);
    object = sub->Build(inner->root, "");
    if (!object) {
      for (auto& e : sub->Errors()) errors_.push_back(e);
      return nullptr;
    }
    nestedRoots_.push_back(object.get());
    nested_.push_back(std::move(sub));
  } else {
    if (!node.contains("name") || !node["name"].is_string()) {
      errors_.push_back(where + ": field 'name': required text is missing");
      return nullptr;
    }
    object = std::make_unique<Object>(engine_, node["name"].get<std::string>());
    object->SetSource(std::make_shared<SourceNode>(SourceNode{doc_, &node, path}));
  }
  if (node.contains("name")) {
    if (node["name"].is_string())
      object->SetName(node["name"].get<std::string>());
    else
      errors_.push_back(where + ": field 'name': expected a text");
  }
  if (node.contains("tag")) {
    if (node["tag"].is_string())
      object->SetTag(node["tag"].get<std::string>());
    else
      errors_.push_back(where + ": field 'tag': expected a text");
  }
  if (node.contains("active")) {
    if (node["active"].is_boolean())
      object->activeSelf_ = node["active"].get<bool>();
    else
      errors_.push_back(where + ": field 'active': expected true or false");
  }
  ReadTransform(node, *object, where);
  if (node.contains("components")) BuildComponents(node["components"], *object, where);
  if (node.contains("children")) {
    const auto& children = node["children"];
    if (!children.is_array()) {
      errors_.push_back(where + ": field 'children': expected a list");
    } else {
      for (const auto& child : children) {
        std::string childName =
            child.is_object() && child.contains("name") && child["name"].is_string()
                ? child["name"].get<std::string>()
                : std::string("?");
        std::string childPath = path.empty() ? childName : path + "/" + childName;
        auto built = BuildNode(child, childPath, childName);
        if (built) {
          built->parent_ = object.get();
          object->children_.push_back(std::move(built));
        }
      }
    }
  }
  return object;
}

void DocumentBuilder::ReadTransform(const nlohmann::json& node, Object& object,
                                    const std::string& where) {
  Transform& t = object.transform;
  std::vector<std::string>& errors = errors_;
  auto noDefer = [](std::string, std::function<bool(Object*)>) {};
  auto vec2 = [&](const char* key, Vec2& out) {
    if (!node.contains(key)) return;
    FieldContext ctx(where + ": field '" + key + "'", errors, noDefer);
    FieldCodec<Vec2>::Read(node[key], out, ctx);
  };
  vec2("pos", t.anchoredPosition);
  vec2("size", t.size);
  vec2("anchor", t.anchor);
  vec2("pivot", t.pivot);
  if (node.contains("scale")) {
    const auto& s = node["scale"];
    if (s.is_number()) {
      float v = s.get<float>();
      t.localScale = {v, v, v};
    } else if (s.is_array() && s.size() == 2 && s[0].is_number() && s[1].is_number()) {
      t.localScale = {s[0].get<float>(), s[1].get<float>(), 1.0f};
    } else {
      FieldContext ctx(where + ": field 'scale'", errors, noDefer);
      FieldCodec<Vec3>::Read(s, t.localScale, ctx);
    }
  }
  if (node.contains("rot")) {
    FieldContext ctx(where + ": field 'rot'", errors, noDefer);
    FieldCodec<float>::Read(node["rot"], t.rotation, ctx);
  }
}

void DocumentBuilder::BuildComponents(const nlohmann::json& list, Object& object,
                                      const std::string& where) {
  if (!list.is_array()) {
    errors_.push_back(where + ": field 'components': expected a list");
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& node = list[i];
    std::string at = where + ": components[" + std::to_string(i) + "]";
    if (!node.is_object() || !node.contains("type") || !node["type"].is_string()) {
      errors_.push_back(at + ": field 'type': required component type name is missing");
      continue;
    }
    std::string typeName = node["type"].get<std::string>();
    const ComponentType* type = engine_.Types().Find(typeName);
    if (!type) {
      errors_.push_back(at + ": unknown component type " + Quote(typeName));
      continue;
    }
    std::unique_ptr<Component> component = type->Create();
    component->owner_ = &object;
    for (auto& [key, value] : node.items()) {
      if (key == "type" || key == "_comment") continue;
      std::string fieldWhere = where + ": " + typeName + "." + key;
      if (key == "enabled") {
        if (value.is_boolean())
          component->enabled_ = value.get<bool>();
        else
          errors_.push_back(fieldWhere + ": expected true or false");
        continue;
      }
      const FieldDesc* field = type->FindField(key);
      if (!field) {
        errors_.push_back(fieldWhere + ": unknown field (known: " + type->FieldList() + ")");
        continue;
      }
      FieldContext ctx(
          fieldWhere, errors_,
          [this, fieldWhere](std::string path, std::function<bool(Object*)> assign) {
            pending_.push_back({std::move(path), std::move(assign), fieldWhere});
          },
          &engine_.Types());
      field->read(*component, value, ctx);
    }
    object.components_.push_back(std::move(component));
  }
}

bool DocumentBuilder::Finish(const Resolver& resolver) {
  for (size_t i = 0; i < nested_.size(); ++i) {
    Object* root = nestedRoots_[i];
    nested_[i]->Finish([root](const std::string& path) { return root->FindPath(path); });
    for (auto& e : nested_[i]->Errors()) errors_.push_back(e);
  }
  for (auto& p : pending_) {
    Object* target = resolver ? resolver(p.path) : nullptr;
    if (!target) {
      errors_.push_back(p.where + ": no object at path " + Quote(p.path) + " in this document");
      continue;
    }
    if (!p.assign(target))
      errors_.push_back(p.where + ": the object at " + Quote(p.path) +
                        " lacks the component this field needs");
  }
  pending_.clear();
  return !Failed();
}

}  // namespace fl
