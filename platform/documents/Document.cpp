/*
 * Turns JSON text into detached Object trees. A reader that tracks its position parses the text
 * into a shared, immutable document; the builder then walks a node recursively, creating objects
 * and components and giving each placed prefab a builder of its own. References to other objects
 * are only queued during the walk, because their targets may not exist yet, so Finish has to come
 * after Build. Errors pile up in one list, letting a single pass report several problems, and any
 * error makes Build return null.
 */
#include "platform/documents/Document.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/documents/FieldCodec.h"

namespace fl {

namespace {

// The keys BuildNode accepts on an object node. A key handled there or in ReadTransform must also
// be listed here, or documents using it fail as having an unknown key. "_comment" is accepted and
// otherwise ignored.
const std::set<std::string, std::less<>> kNodeKeys = {
    "name",  "tag", "active",     "pos",      "size",   "anchor",  "pivot",
    "scale", "rot", "components", "children", "prefab", "_comment"};

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

}  // namespace

// The tree sits behind its own shared pointer to const, so copies of a Document share one tree and
// node addresses taken from it stay valid while any of them lives.
std::shared_ptr<const Document> MakeDocument(std::string file, nlohmann::json root) {
  return std::make_shared<const Document>(
      Document{std::move(file), std::make_shared<const nlohmann::json>(std::move(root))});
}

namespace {

// nlohmann's own tree builder, told at every step where in the tree it is: a number too large
// for a double and a document nested too deep then name the field they are in, and nothing
// deeper than kMaxNesting is ever built (the library's copies and comparisons of a tree
// recurse, and would overflow the stack on one nested thousands deep).
class TreeReader {
 public:
  using json = nlohmann::json;

  TreeReader(json& out, const std::string& file, DocErrors& errors)
      : tree_(out, /*allow_exceptions=*/false), file_(file), errors_(errors) {}

  bool null() { return Scalar() && tree_.null(); }
  bool boolean(bool v) { return Scalar() && tree_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return Scalar() && tree_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return Scalar() && tree_.number_unsigned(v); }
  // Every number of an asset ends up in a float: one beyond a float's range is refused as
  // one beyond a double's is, not read as infinity.
  bool number_float(json::number_float_t v, const json::string_t& text) {
    // Tested before Scalar, which moves a list's index on: in [1, 1e39] the error must name [1],
    // not [2]. The integer callbacks need no such test, since even the largest 64-bit value, about
    // 1.8e19, is within a float's range.
    if (std::fabs(v) > std::numeric_limits<float>::max()) {
      Fail("the number " + text + " is too large");
      return false;
    }
    return Scalar() && tree_.number_float(v, text);
  }
  bool string(json::string_t& v) { return Scalar() && tree_.string(v); }
  bool binary(json::binary_t& v) { return Scalar() && tree_.binary(v); }
  bool start_object(std::size_t n) { return Enter(false) && tree_.start_object(n); }
  bool key(json::string_t& k) {
    // Recorded before the member's value is read, so that an error in the value, or anywhere below
    // it, has this key in its path.
    frames_.back().key = k;
    return tree_.key(k);
  }
  bool end_object() { return Leave() && tree_.end_object(); }
  bool start_array(std::size_t n) { return Enter(true) && tree_.start_array(n); }
  bool end_array() { return Leave() && tree_.end_array(); }

  template <class Exception>
  bool parse_error(std::size_t, const std::string& token, const Exception& e) {
    // The library reports a number beyond a double, such as 1e400, as out_of_range; the failed
    // number has not been counted yet, so Path still points at it. For a syntax error the field
    // stays empty, as the library's text already gives the position.
    if (std::is_same_v<Exception, json::out_of_range>)
      Fail("the number " + token + " is too large");
    else
      Fail(std::string("not valid JSON: ") + e.what(), /*inside=*/false);
    return false;
  }

 private:
  // One open list or object. The stack of these mirrors the containers being read, outermost
  // first, and its size is the current nesting depth.
  struct Frame {
    bool list;
    size_t index = 0;  // of the element being read, in a list
    std::string key;   // of the member being read, in an object
  };

  // Where the next value goes: "objects[2].components[0].speed".
  std::string Path() const {
    std::string path;
    for (const Frame& f : frames_) {
      if (f.list)
        path += "[" + std::to_string(f.index) + "]";
      else
        path += (path.empty() ? "" : ".") + f.key;
    }
    return path;
  }
  void Fail(std::string message, bool inside = true) {
    errors_.push_back({file_, "", inside ? Path() : "", std::move(message)});
  }
  // Counts a value as read: in a list the index moves on to the next element, while in an object
  // the next key call does that job. The result is always true so that callers can chain it with
  // the tree builder's own call.
  bool Scalar() {
    if (!frames_.empty() && frames_.back().list) ++frames_.back().index;
    return true;
  }
  // Opens a container without advancing the parent's index, so paths inside it still name the
  // element it occupies. With 100 containers open the next one is refused, and returning false
  // stops the parse before the tree grows.
  bool Enter(bool list) {
    if (frames_.size() >= kMaxNesting) {
      Fail("lists and objects nested more than " + std::to_string(kMaxNesting) +
           " deep (the game's own documents stay under 20)");
      return false;
    }
    frames_.push_back({list});
    return true;
  }
  // The frame is popped first so that Scalar then counts the finished container as one element of
  // its parent: in [[1], 2] the outer index becomes 1 only after the inner list closes.
  bool Leave() {
    frames_.pop_back();
    return Scalar();
  }

  nlohmann::detail::json_sax_dom_parser<json> tree_;
  const std::string& file_;
  DocErrors& errors_;
  std::vector<Frame> frames_;
};

}  // namespace

std::shared_ptr<const Document> ParseDocument(const std::string& file, std::string_view text,
                                              DocErrors& errors) {
  nlohmann::json root;
  TreeReader reader(root, file, errors);
  // The caller's list may already hold errors from other files, so failure is judged by growth and
  // not by whether the list is empty.
  const size_t before = errors.size();
  if (!nlohmann::json::sax_parse(text, &reader) || errors.size() != before) {
    // Guarantees that a null result comes with at least one error, even if the parse stopped
    // without any callback reporting why.
    if (errors.size() == before) errors.push_back({file, "", "", "not valid JSON"});
    return nullptr;
  }
  return MakeDocument(file, std::move(root));
}

std::shared_ptr<const Document> ReadDocument(const std::string& file, DocErrors& errors) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    errors.push_back({file, "", "", "cannot be read (missing or no permission)"});
    return nullptr;
  }
  std::stringstream text;
  // An empty file yields empty text, which the parser then rejects as invalid JSON, so it needs no
  // case of its own here.
  text << in.rdbuf();
  return ParseDocument(file, text.str(), errors);
}

DocumentBuilder::DocumentBuilder(Engine& engine, std::shared_ptr<const Document> doc)
    : engine_(engine), doc_(std::move(doc)) {}

// Gives the place only and leaves the message empty; Fail and Finish fill it in on their copies.
DocError DocumentBuilder::At(const std::string& object, std::string field) const {
  return DocError{doc_->file, object, std::move(field), {}};
}

void DocumentBuilder::Fail(const std::string& object, std::string field, std::string message) {
  DocError e = At(object, std::move(field));
  e.message = std::move(message);
  errors_.push_back(std::move(e));
}

std::unique_ptr<Object> DocumentBuilder::Build(const nlohmann::json& node,
                                               const std::string& path) {
  // The name is needed for error messages before the node has been checked, so a malformed or
  // unnamed node goes by "?".
  std::string name = node.is_object() && node.contains("name") && node["name"].is_string()
                         ? node["name"].get<std::string>()
                         : std::string("?");
  // A tree that failed is freed here: what its components asked to resolve, and the prefabs
  // built inside it, go with it, so that Finish never reaches into what was freed.
  const size_t pending = pending_.size(), nested = nested_.size();
  auto object = BuildNode(node, path, name, depthAbove_);
  if (!Failed()) return object;
  pending_.resize(pending);
  nested_.resize(nested);
  nestedRoots_.resize(nested);
  return nullptr;
}

// Builds one object and, recursively, its children. It returns null only when there is no object
// to go on with; for lesser problems it records the error and carries on, so a non-null result may
// still be faulty. Build looks at the error list and throws such a tree away.
std::unique_ptr<Object> DocumentBuilder::BuildNode(const nlohmann::json& node,
                                                   const std::string& path,
                                                   const std::string& objectName, size_t depth) {
  // The root has an empty path, so errors call it by its name; deeper objects go by path, such as
  // "Spark/Glow" for a grandchild of the root.
  const std::string where = path.empty() ? objectName : path;
  if (!node.is_object()) {
    Fail(where, "", "expected an object node");
    return nullptr;
  }
  // Each level of a document nests twice (an object, its list of children), so the reader's
  // cap leaves this one only to prefabs placed inside each other, which one file cannot show.
  if (depth >= kMaxObjectDepth) {
    Fail(where, "",
         "objects placed more than " + std::to_string(kMaxObjectDepth) +
             " deep, each prefab a level (does a prefab hold itself?)");
    return nullptr;
  }
  for (auto& [key, value] : node.items())
    if (!kNodeKeys.count(key)) Fail(where, "", "unknown key " + Quote(key));

  std::unique_ptr<Object> object;
  if (node.contains("prefab")) {
    const auto& p = node["prefab"];
    std::shared_ptr<const Document> inner =
        p.is_string() ? engine_.GetResources().LoadPrefab(p.get<std::string>(), errors_) : nullptr;
    if (!inner) {
      Fail(where, "prefab",
           (p.is_string() ? Quote(p.get<std::string>()) : std::string("?")) + " cannot be loaded");
      return nullptr;
    }
    auto sub = std::make_unique<DocumentBuilder>(engine_, inner);
    // Depth carries over into the prefab's builder: a prefab placed at depth 3 has its root at
    // depth 4. Without this each builder would count from 0, and a prefab that holds itself would
    // recurse without end.
    sub->depthAbove_ = depth + 1;  // a prefab whose root is itself a prefab still goes deeper
    object = sub->Build(inner->Root(), "");
    if (!object) {
      // The inner builder is dropped on return, so its errors are copied out first; they name the
      // prefab's file, not this one.
      for (auto& e : sub->Errors()) errors_.push_back(e);
      return nullptr;
    }
    // Both vectors grow together, as Finish pairs them by index. The inner builder is kept because
    // its queued references are still unresolved.
    nestedRoots_.push_back(object.get());
    nested_.push_back(std::move(sub));
  } else {
    if (!node.contains("name") || !node["name"].is_string()) {
      Fail(where, "name", "required text is missing");
      return nullptr;
    }
    object = std::make_unique<Object>(engine_, node["name"].get<std::string>());
    // The source keeps a raw pointer to the node, which is valid because the document stored
    // beside it owns the tree; the node passed to Build must therefore belong to doc_. An object
    // placed from a prefab already has its source from the inner builder.
    object->SetSource(std::make_shared<SourceNode>(SourceNode{doc_, &node, path}));
  }
  // From here on, keys present in the node override what a prefab supplied, and absent keys leave
  // it as it was.
  if (node.contains("name")) {
    if (node["name"].is_string())
      object->SetName(node["name"].get<std::string>());
    else
      Fail(where, "name", "expected a text");
  }
  if (node.contains("tag")) {
    if (node["tag"].is_string())
      object->SetTag(node["tag"].get<std::string>());
    else
      Fail(where, "tag", "expected a text");
  }
  if (node.contains("active")) {
    if (node["active"].is_boolean())
      object->activeSelf_ = node["active"].get<bool>();
    else
      Fail(where, "active", "expected true or false");
  }
  ReadTransform(node, *object, where);
  if (node.contains("components")) BuildComponents(node["components"], *object, where);
  if (node.contains("children")) {
    const auto& children = node["children"];
    if (!children.is_array()) {
      Fail(where, "children", "expected a list");
    } else {
      for (const auto& child : children) {
        std::string childName =
            child.is_object() && child.contains("name") && child["name"].is_string()
                ? child["name"].get<std::string>()
                : std::string("?");
        std::string childPath = path.empty() ? childName : path + "/" + childName;
        auto built = BuildNode(child, childPath, childName, depth + 1);
        // A child that came back null has already recorded its error; its siblings are still built
        // so that their problems show up in the same pass.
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
  auto vec2 = [&](const char* key, Vec2& out) {
    if (!node.contains(key)) return;
    FieldContext ctx(At(where, key), errors_, {}, &engine_);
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
      // One number scales all three axes: 0.5 gives (0.5, 0.5, 0.5).
      t.localScale = {v, v, v};
    } else if (s.is_array() && s.size() == 2 && s[0].is_number() && s[1].is_number()) {
      // A pair is handled here because the Vec3 codec would fill the missing z with 0, flattening
      // the object; a scale needs 1.
      t.localScale = {s[0].get<float>(), s[1].get<float>(), 1.0f};
    } else {
      FieldContext ctx(At(where, "scale"), errors_, {}, &engine_);
      FieldCodec<Vec3>::Read(s, t.localScale, ctx);
    }
  }
  if (node.contains("rot")) {
    FieldContext ctx(At(where, "rot"), errors_, {}, &engine_);
    FieldCodec<float>::Read(node["rot"], t.rotation, ctx);
  }
}

void DocumentBuilder::BuildComponents(const nlohmann::json& list, Object& object,
                                      const std::string& where) {
  if (!list.is_array()) {
    Fail(where, "components", "expected a list");
    return;
  }
  // A bad entry is reported and skipped, and the rest are still checked. Components are appended,
  // so those a prefab brought along stay in front.
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& node = list[i];
    std::string at = "components[" + std::to_string(i) + "]";
    if (!node.is_object() || !node.contains("type") || !node["type"].is_string()) {
      Fail(where, at + ".type", "required component type name is missing");
      continue;
    }
    std::string typeName = node["type"].get<std::string>();
    const ComponentType* type = engine_.Types().Find(typeName);
    if (!type) {
      Fail(where, at, "unknown component type " + Quote(typeName));
      continue;
    }
    std::unique_ptr<Component> component = type->Create();
    component->owner_ = &object;
    for (auto& [key, value] : node.items()) {
      if (key == "type" || key == "_comment") continue;
      const std::string fieldName = typeName + "." + key;
      if (key == "enabled") {
        if (value.is_boolean())
          component->enabled_ = value.get<bool>();
        else
          Fail(where, fieldName, "expected true or false");
        continue;
      }
      const FieldDesc* field = type->FindField(key);
      if (!field) {
        Fail(where, fieldName, "unknown field (known: " + type->FieldList() + ")");
        continue;
      }
      // Captured by value below, because the callback's copy must outlive this loop iteration: the
      // place is used again in Finish if the reference cannot be resolved.
      const DocError at = At(where, fieldName);
      FieldContext ctx(
          at, errors_,
          [this, at](std::string path, std::function<bool(Object*)> assign) {
            pending_.push_back({std::move(path), std::move(assign), at});
          },
          &engine_);
      field->read(*component, value, ctx);
    }
    // Queued references may point at fields inside the component. Moving the unique_ptr leaves the
    // component itself where it is, so those pointers stay good.
    object.components_.push_back(std::move(component));
  }
}

bool DocumentBuilder::Finish(const Resolver& resolver) {
  // Each prefab resolves its paths from its own root, so "Spark" in a prefab means the Spark
  // inside that copy, wherever it is placed. The calls recurse into prefabs nested deeper.
  for (size_t i = 0; i < nested_.size(); ++i) {
    Object* root = nestedRoots_[i];
    nested_[i]->Finish([root](const std::string& path) { return root->FindPath(path); });
    for (auto& e : nested_[i]->Errors()) errors_.push_back(e);
  }
  for (auto& p : pending_) {
    // With an empty resolver no path finds a target, so each queued reference becomes an error.
    Object* target = resolver ? resolver(p.path) : nullptr;
    DocError e = p.at;
    if (!target) {
      e.message = "no object at path " + Quote(p.path) + " in this document";
      errors_.push_back(std::move(e));
      continue;
    }
    // The callback stores the target and returns false when the object lacks the component type
    // the field refers to.
    if (!p.assign(target)) {
      e.message = "the object at " + Quote(p.path) + " lacks the component this field needs";
      errors_.push_back(std::move(e));
    }
  }
  // The callbacks hold raw pointers into fields, so they are dropped once used; a second call does
  // not assign them again.
  pending_.clear();
  return !Failed();
}

}  // namespace fl
