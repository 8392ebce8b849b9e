#pragma once
// What the engine knows about a component class: its name in documents, how to make one,
// which fields a document may set and which operations may be called by name (delayed
// calls, button bindings). Each class describes itself once, in its .cpp:
//
//   FL_COMPONENT_TYPE(CrackerManage) {
//     type.Field("burnObj", &CrackerManage::burnObj)
//         .Field("isSutli", &CrackerManage::isSutli)
//         .Op("ExplodeHere", &CrackerManage::ExplodeHere)
//         .Op("clearWait", &CrackerManage::clearWait);
//   }
//
// and declares FL_COMPONENT(CrackerManage) in its class body. Documents find a type by its
// name in the engine's registry, which its library's registration function fills
// (registry.Add<CrackerManage>()); nothing registers itself.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"
#include "platform/documents/FieldContext.h"

namespace fl {

struct Operation {
  std::string name;
  std::function<void(Component&)> call;
  std::any method;  // the member function it calls, to find the operation from code
  // Set for an operation that takes one text (a button binding's "arg"); `call` then runs it
  // with an empty text.
  std::function<void(Component&, const std::string&)> callWithText;
};

struct FieldDesc {
  std::string name;
  // Reads the document value into the field; reports problems through the context.
  std::function<void(Component&, const nlohmann::json&, FieldContext&)> read;
};

class ComponentType {
 public:
  ComponentType(std::string name, std::function<std::unique_ptr<Component>()> create)
      : name_(std::move(name)), create_(std::move(create)) {}

  const std::string& Name() const { return name_; }
  std::unique_ptr<Component> Create() const { return create_(); }
  const Operation* FindOp(std::string_view name) const;
  // The operation that calls `method`, or null.
  template <class T>
  const Operation* FindOp(void (T::*method)()) const {
    for (const Operation& op : ops_)
      if (auto* m = std::any_cast<void (T::*)()>(&op.method); m && *m == method) return &op;
    return nullptr;
  }
  const FieldDesc* FindField(std::string_view name) const;
  const std::vector<Operation>& Ops() const { return ops_; }
  const std::vector<FieldDesc>& Fields() const { return fields_; }
  // Names of every registered field, comma separated, for error messages.
  std::string FieldList() const;

  void AddOp(Operation op);
  void AddField(FieldDesc field);

 private:
  std::string name_;
  std::function<std::unique_ptr<Component>()> create_;
  std::vector<Operation> ops_;
  std::vector<FieldDesc> fields_;
};

// The component types documents of one engine may name, by name.
class ComponentRegistry {
 public:
  template <class T>
  void Add() {
    Add(T::StaticType());
  }
  // Adding a type twice is harmless; two different types of one name stop the program.
  void Add(const ComponentType& type);
  const ComponentType* Find(std::string_view name) const;
  std::vector<const ComponentType*> All() const;

 private:
  std::map<std::string, const ComponentType*, std::less<>> types_;
};

// Fills a registry with the types of one library (or of the game).
using RegisterComponents = void (*)(ComponentRegistry&);

template <class T>
struct FieldCodec;  // specialised per field type, see FieldCodec.h

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  template <class Owner>
  requires std::is_base_of_v<Owner, T> TypeBuilder& Op(std::string name, void (Owner::*fn)()) {
    type_.AddOp({std::move(name), [fn](Component& c) { (static_cast<T&>(c).*fn)(); }, fn});
    return *this;
  }

  // An operation that takes a text, given by a button binding's "arg".
  template <class Owner>
  requires std::is_base_of_v<Owner, T> TypeBuilder& Op(std::string name,
                                                       void (Owner::*fn)(const std::string&)) {
    Operation op;
    op.name = std::move(name);
    op.callWithText = [fn](Component& c, const std::string& text) {
      (static_cast<T&>(c).*fn)(text);
    };
    op.call = [fn](Component& c) { (static_cast<T&>(c).*fn)(std::string()); };
    op.method = fn;
    type_.AddOp(std::move(op));
    return *this;
  }

  // The member may belong to a base class of T.
  template <class F, class Owner>
  requires std::is_base_of_v<Owner, T> TypeBuilder& Field(std::string name, F Owner::*member) {
    type_.AddField(
        {std::move(name), [member](Component& c, const nlohmann::json& v, FieldContext& ctx) {
           FieldCodec<F>::Read(v, static_cast<T&>(c).*member, ctx);
         }});
    return *this;
  }

  // A field with its own reader, for values that are not stored as they are written.
  TypeBuilder& Field(std::string name,
                     std::function<void(T&, const nlohmann::json&, FieldContext&)> read) {
    type_.AddField(
        {std::move(name), [read](Component& c, const nlohmann::json& v, FieldContext& ctx) {
           read(static_cast<T&>(c), v, ctx);
         }});
    return *this;
  }

 private:
  ComponentType& type_;
};

template <class T>
ComponentType BuildComponentType(const char* name, void (*describe)(TypeBuilder<T>&)) {
  ComponentType type(name, [] { return std::unique_ptr<Component>(new T()); });
  TypeBuilder<T> builder(type);
  describe(builder);
  return type;
}

template <class T>
requires std::is_base_of_v<Component, T>
void Component::Invoke(void (T::*method)(), float delay) {
  if (const std::string* name = OperationNamed(Type().FindOp(method), "Invoke"))
    Invoke(*name, delay);
}

template <class T>
requires std::is_base_of_v<Component, T>
void Component::CancelInvoke(void (T::*method)()) {
  if (const std::string* name = OperationNamed(Type().FindOp(method), "CancelInvoke"))
    CancelInvoke(*name);
}

template <class T>
requires std::is_base_of_v<Component, T>
bool Component::IsInvoking(void (T::*method)()) const {
  const std::string* name = OperationNamed(Type().FindOp(method), "IsInvoking");
  return name && IsInvoking(*name);
}

}  // namespace fl

#define FL_COMPONENT(Class)                          \
 public:                                             \
  static const ::fl::ComponentType& StaticType();    \
  const ::fl::ComponentType& Type() const override { \
    return StaticType();                             \
  }

#define FL_COMPONENT_TYPE(Class)                                      \
  static void FlDescribe_##Class(::fl::TypeBuilder<Class>& type);     \
  const ::fl::ComponentType& Class::StaticType() {                    \
    static const ::fl::ComponentType t =                              \
        ::fl::BuildComponentType<Class>(#Class, &FlDescribe_##Class); \
    return t;                                                         \
  }                                                                   \
  static void FlDescribe_##Class([[maybe_unused]] ::fl::TypeBuilder<Class>& type)
