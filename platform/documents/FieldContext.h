#pragma once
// Where a document value is being read, so that every complaint names the file, the
// object and the field, and so that references to other objects of the same document
// can be resolved once the whole document has been built.

#include <functional>
#include <string>
#include <vector>

namespace fl {

class ComponentRegistry;
class Object;

class FieldContext {
 public:
  // `where` reads like "assets/resources/Crackers/1.json: object 'Fuse': CrackerManage.burnObj".
  // `types`: the component types the document's engine knows, for values that name one.
  FieldContext(std::string where, std::vector<std::string>& errors,
               std::function<void(std::string path, std::function<bool(Object*)>)> defer,
               const ComponentRegistry* types = nullptr)
      : where_(std::move(where)), errors_(errors), defer_(std::move(defer)), types_(types) {}

  void Fail(const std::string& message) { errors_.push_back(where_ + ": " + message); }
  const std::string& Where() const { return where_; }
  const ComponentRegistry* Types() const { return types_; }

  // Asks for the object at `path` (relative to the document's root object, "" or "." is
  // the root) once the document is complete. `assign` returns false when the object
  // does not fit (for example it lacks the wanted component); that is reported.
  void ResolveLater(std::string path, std::function<bool(Object*)> assign) {
    defer_(std::move(path), std::move(assign));
  }

  // A context for an element of a list field: "...: field[3]".
  FieldContext Element(size_t index) const {
    return FieldContext(where_ + "[" + std::to_string(index) + "]", errors_, defer_, types_);
  }
  FieldContext Member(const std::string& name) const {
    return FieldContext(where_ + "." + name, errors_, defer_, types_);
  }

  // Reports errors gathered under a context of the same place (a nested reader's own
  // list, each line starting with Where()) as this context's own, so they read the same.
  void Forward(const std::vector<std::string>& gathered) {
    for (const std::string& e : gathered) {
      std::string rest = e.rfind(where_, 0) == 0 ? e.substr(where_.size()) : e;
      size_t colon = rest.find(": ");
      std::string path = rest.substr(0, colon);
      std::string message = colon == std::string::npos ? rest : rest.substr(colon + 2);
      if (path.empty())
        Fail(message);
      else
        Member(path.substr(path[0] == '.' ? 1 : 0)).Fail(message);
    }
  }

 private:
  std::string where_;
  std::vector<std::string>& errors_;
  std::function<void(std::string, std::function<bool(Object*)>)> defer_;
  const ComponentRegistry* types_;
};

}  // namespace fl
