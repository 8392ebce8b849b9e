/*
 * Keeps the object tree: each parent owns its children through unique_ptr, and `parent_` points
 * back up. Top-level objects hang under the engine's hidden world root, which Parent() and
 * PathName() leave out. An object counts as active only if its chain of parents reaches that root
 * with every flag set. SetActive and SetParent compare this state before and after their change
 * and call the engine only when it flips.
 */
#include "platform/core/Object.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"

namespace fl {

Object::Object(Engine& engine, std::string name)
    : transform(*this), engine_(engine), name_(std::move(name)), serial_(engine.NextSerial()) {}

Object::~Object() = default;

Object* Object::Parent() const {
  return (parent_ && parent_ != &engine_.WorldRoot()) ? parent_ : nullptr;
}

bool Object::ActiveInHierarchy() const {
  const Object* o = this;
  for (; o; o = o->parent_) {
    if (!o->activeSelf_) return false;
    if (o == &engine_.WorldRoot()) return true;
  }
  return false;  // not attached to the world
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Under a hidden parent, both readings are false: the flag changes, but the engine is not
  // called.
  bool was = ActiveInHierarchy();
  activeSelf_ = active;
  bool now = ActiveInHierarchy();
  if (!was && now) engine_.Activate(*this);
  if (was && !now) engine_.Deactivate(*this);
}

Object* Object::FindChild(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

Object* Object::FindPath(std::string_view path) const {
  const Object* o = this;
  // Empty and "." parts stay on the current object, so "a//./b" finds the same as "a/b" and an
  // empty path returns this object. A missing part ends the walk with null.
  while (!path.empty() && o) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") o = o->FindChild(part);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Object*>(o);
}

size_t Object::SiblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return i;
  return 0;
}

void Object::SetSiblingIndex(size_t index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  size_t from = SiblingIndex();
  // The index counts positions after removal: in A, B, C, D, moving A to 2 gives B, C, A, D.
  // Larger values mean last place.
  index = std::min(index, sib.size() - 1);
  auto self = std::move(sib[from]);
  sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(from));
  sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

bool Object::IsDescendantOf(const Object& ancestor) const {
  for (const Object* o = parent_; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

void Object::SetParent(Object* parent, bool keepWorld) {
  Object* target = parent ? parent : &engine_.WorldRoot();
  if (target == parent_) return;
  if (target == this || target->IsDescendantOf(*this)) {
    Log::Error(PathName() + ": cannot be put under " +
               (target == this ? std::string("itself")
                               : "'" + target->PathName() + "', which is inside it") +
               "; it stays where it is");
    return;
  }
  // World placement and active state depend on the parent chain, so they must be read before
  // relinking.
  Affine world = transform.WorldMatrix();
  float worldRotation = transform.WorldRotation();
  bool was = ActiveInHierarchy();

  // A detached tree's top is owned by whoever built it; Engine attaches those.
  if (!parent_) return;
  auto& sib = parent_->children_;
  auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
  // Ownership moves out before the erase; otherwise erasing the slot would delete this object and
  // its subtree.
  std::unique_ptr<Object> self = std::move(*it);
  sib.erase(it);
  parent_ = target;
  target->children_.push_back(std::move(self));

  if (keepWorld) {
    Affine parentWorld = Parent() ? Parent()->transform.WorldMatrix() : Affine{};
    float parentRotation = Parent() ? Parent()->transform.WorldRotation() : 0.0f;
    // Undoes the new parent's placement: a world rotation of 90 under a parent at 30 becomes 60
    // locally. The z scale is kept.
    Affine local = parentWorld.Inverse() * world;
    transform.rotation = worldRotation - parentRotation;
    Vec2 s = local.ScaleXY();
    transform.localScale = {s.x, s.y, transform.localScale.z};
    transform.SetLocalPosition(local.Translation());
  }
  bool now = ActiveInHierarchy();
  if (!was && now) engine_.Activate(*this);
  if (was && !now) engine_.Deactivate(*this);
}

Component* Object::AddComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->owner_ = this;
  components_.push_back(std::move(component));
  if (ActiveInHierarchy()) engine_.WakeComponent(*c);
  return c;
}

std::string Object::PathName() const {
  std::string path = name_;
  for (Object* p = Parent(); p; p = p->Parent()) path = p->name_ + "/" + path;
  return path;
}

}  // namespace fl
