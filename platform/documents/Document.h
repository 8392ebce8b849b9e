#pragma once
// Scene and prefab documents: JSON trees of objects with their components. One object
// node reads
//
//   { "name": "Fuse", "tag": "", "active": true,
//     "pos": [0, 120], "size": [24, 160], "anchor": [0.5, 0.5], "pivot": [0.5, 0],
//     "scale": [1, 1, 1], "rot": 0,
//     "components": [ { "type": "Image", "sprite": "crackers/fuse" } ],
//     "children": [ ... ] }
//
// "name" is required; everything else has the default shown. A node may instead start
// from another prefab ("prefab": "Lighters/Lighter1") and override name, placement and
// activity, and add components and children. A field that refers to another object holds
// its path from the document's root object ("" or "." is the root itself; in a scene the
// first name is a root object). A scene document is { "objects": [ node, ... ] }.
// A prefab may also start from a base prefab and list only its differences (PrefabVariant.h);
// the builder sees the finished node.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/documents/DocError.h"

namespace fl {

class Engine;
class Object;

struct Document {
  std::string file;                            // for error messages
  std::shared_ptr<const nlohmann::json> tree;  // never null
  const nlohmann::json& Root() const { return *tree; }
};

std::shared_ptr<const Document> MakeDocument(std::string file, nlohmann::json root);
// The one way a JSON file is read: null, with one error (unreadable, or where the syntax
// broke: line and column), when it cannot be. Resources caches what it reads this way.
std::shared_ptr<const Document> ReadDocument(const std::string& file, DocErrors& errors);
// The same for text already read; `file` names it in the errors. A number too large for a
// float, or lists and objects nested more than kMaxNesting deep, are errors that name the
// field.
std::shared_ptr<const Document> ParseDocument(const std::string& file, std::string_view text,
                                              DocErrors& errors);
inline constexpr size_t kMaxNesting = 100;

// Where an object came from, so that it can be copied later.
struct SourceNode {
  std::shared_ptr<const Document> doc;
  const nlohmann::json* node = nullptr;
  std::string path;  // from the document's root object
};

// Builds detached object trees; nothing is attached to the world or woken here.
class DocumentBuilder {
 public:
  using Resolver = std::function<Object*(const std::string& path)>;

  DocumentBuilder(Engine& engine, std::shared_ptr<const Document> doc);

  // Builds the node found at `path` of the document (its root node for ""), returning
  // null if anything in it, or in what this builder built before, is wrong. References are
  // resolved by Finish; those of a tree that came back null are dropped with it.
  std::unique_ptr<Object> Build(const nlohmann::json& node, const std::string& path);
  // Resolves the references of everything built so far. Without a resolver, paths are
  // looked up from `root` (a prefab) or among `roots` (a scene).
  bool Finish(const Resolver& resolver);

  const DocErrors& Errors() const { return errors_; }
  bool Failed() const { return !errors_.empty(); }

 private:
  struct Pending {
    std::string path;
    std::function<bool(Object*)> assign;
    DocError at;
  };
  // How deep objects may be placed, a prefab's inside the object that holds the prefab.
  static constexpr size_t kMaxObjectDepth = 64;

  std::unique_ptr<Object> BuildNode(const nlohmann::json& node, const std::string& path,
                                    const std::string& objectName, size_t depth);
  // A problem with the object at `path` (its name for the root).
  DocError At(const std::string& object, std::string field = {}) const;
  void Fail(const std::string& object, std::string field, std::string message);
  void ReadTransform(const nlohmann::json& node, Object& object, const std::string& where);
  void BuildComponents(const nlohmann::json& list, Object& object, const std::string& where);

  Engine& engine_;
  std::shared_ptr<const Document> doc_;
  DocErrors errors_;
  std::vector<Pending> pending_;
  std::vector<std::unique_ptr<DocumentBuilder>> nested_;  // prefabs used inside this one
  std::vector<Object*> nestedRoots_;
  size_t depthAbove_ = 0;  // of the object a prefab built here is placed as
};

}  // namespace fl
