/*
 * Looks up the operations and fields a component type registered, and the types themselves, by
 * name. Registering a name twice stops the program, so a look-up has one possible answer.
 */
#include "platform/core/ComponentType.h"

#include <cstdio>
#include <cstdlib>

namespace fl {

// The result points into ops_, so a later AddOp may leave it dangling.
const Operation* ComponentType::FindOp(std::string_view name) const {
  for (auto& op : ops_)
    if (op.name == name) return &op;
  return nullptr;
}

const FieldDesc* ComponentType::FindField(std::string_view name) const {
  for (auto& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

std::string ComponentType::FieldList() const {
  std::string list;
  // The separator goes before each name but the first: a and b give "a, b".
  for (auto& f : fields_) list += (list.empty() ? "" : ", ") + f.name;
  return list.empty() ? "(none)" : list;
}

// A type describes itself once, on first use; a clash there is a programming error worth
// stopping for.
void ComponentType::AddOp(Operation op) {
  if (FindOp(op.name)) {
    std::fprintf(stderr, "error: %s registers operation \"%s\" twice\n", name_.c_str(),
                 op.name.c_str());
    std::abort();
  }
  ops_.push_back(std::move(op));
}

void ComponentType::AddField(FieldDesc field) {
  if (FindField(field.name)) {
    std::fprintf(stderr, "error: %s registers field \"%s\" twice\n", name_.c_str(),
                 field.name.c_str());
    std::abort();
  }
  fields_.push_back(std::move(field));
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

void ComponentRegistry::Add(const ComponentType& type) {
  // emplace leaves an existing entry alone, so comparing addresses tells the same type added again
  // from another type of that name. The map keeps the pointer, so the type must outlive the
  // registry.
  auto [it, inserted] = types_.emplace(type.Name(), &type);
  if (!inserted && it->second != &type) {
    std::fprintf(stderr, "error: two component types are called %s\n", type.Name().c_str());
    std::abort();
  }
}

std::vector<const ComponentType*> ComponentRegistry::All() const {
  std::vector<const ComponentType*> all;
  // The map is ordered, so the types come out sorted by name.
  for (auto& [name, type] : types_) all.push_back(type);
  return all;
}

}  // namespace fl
