#pragma once
// Where a document value is being read, so that every complaint names the file, the
// object and the field, and so that references to other objects of the same document
// can be resolved once the whole document has been built.

#include <functional>
#include <string>

#include "platform/documents/DocError.h"

namespace fl {

class Engine;
class Object;

class FieldContext {
 public:
  using Defer = std::function<void(std::string path, std::function<bool(Object*)>)>;

  // At the place `at` names (its message is not used); problems are added to `errors`.
  // `engine`: the engine the document is read for (its component types, pictures, sounds).
  FieldContext(DocError at, DocErrors& errors, Defer defer = {}, Engine* engine = nullptr)
      : at_(std::move(at)), errors_(&errors), defer_(std::move(defer)), engine_(engine) {
    at_.message.clear();
  }

  void Fail(const std::string& message) {
    DocError e = at_;
    e.message = message;
    errors_->push_back(std::move(e));
  }
  const DocError& At() const { return at_; }
  // The place as text, to start log lines about the value with.
  std::string Where() const { return at_.Place(); }
  // Null when the value is read for no engine (a value probed on its own).
  Engine* GetEngine() const { return engine_; }

  // Asks for the object at `path` (relative to the document's root object, "" or "." is
  // the root) once the document is complete. `assign` returns false when the object
  // does not fit (for example it lacks the wanted component); that is reported. Outside a
  // document of objects there is nothing to ask, and the request is dropped.
  void ResolveLater(std::string path, std::function<bool(Object*)> assign) {
    if (defer_) defer_(std::move(path), std::move(assign));
  }

  // An element of a list field: "field[3]".
  FieldContext Element(size_t index) const {
    return At(at_.field + "[" + std::to_string(index) + "]");
  }
  // A member of an object field: "field.name", or "name" at the top.
  FieldContext Member(const std::string& name) const {
    return At(at_.field.empty() ? name : at_.field + "." + name);
  }
  // The same place, with problems kept in `into` rather than reported: for a value that
  // is taken only if all of it is right. Report hands them on as they are.
  FieldContext Apart(DocErrors& into) const {
    FieldContext c = *this;
    c.errors_ = &into;
    return c;
  }
  void Report(const DocErrors& gathered) {
    errors_->insert(errors_->end(), gathered.begin(), gathered.end());
  }

 private:
  FieldContext At(std::string field) const {
    FieldContext c = *this;
    c.at_.field = std::move(field);
    return c;
  }

  DocError at_;
  DocErrors* errors_;
  Defer defer_;
  Engine* engine_;
};

}  // namespace fl
