#pragma once
// A node of the scene tree: named, tagged, shown or hidden, with ordered children it owns,
// a Transform and components. Objects are made by the Engine (CreateObject, Instantiate,
// scene loading) and removed only through Engine::Destroy, which takes effect at one
// point of the frame.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace fl {

class Engine;
struct SourceNode;

class Object {
 public:
  Object(Engine& engine, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Transform transform;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool ActiveSelf() const { return activeSelf_; }
  // A root kept across scene changes (Engine::DontDestroyOnLoad).
  bool Persistent() const { return persistent_; }
  // Active itself, all its ancestors active, and part of the running world.
  bool ActiveInHierarchy() const;
  // Runs OnEnable/OnDisable (and first-time Awake) of the affected components at once.
  void SetActive(bool active);

  // The parent, or null for a root object of the scene.
  Object* Parent() const;
  size_t ChildCount() const { return children_.size(); }
  Object* Child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
  }
  // The first direct child with this name.
  Object* FindChild(std::string_view name) const;
  // A descendant by a "/"-separated path of names; "" and "." are this object.
  Object* FindPath(std::string_view path) const;
  // Moves this object under `parent` (null: a root of the scene). With keepWorld the
  // object stays where it is on screen; otherwise its local layout is kept.
  void SetParent(Object* parent, bool keepWorld = true);
  size_t SiblingIndex() const;
  void SetSiblingIndex(size_t index);
  bool IsDescendantOf(const Object& ancestor) const;

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth-first, this object first; includes inactive descendants when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (T* t = GetComponent<T>(); t && (includeInactive || activeSelf_)) return t;
    for (auto& child : children_)
      if (includeInactive || child->activeSelf_)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(std::unique_ptr<Component>(new T())));
  }
  // Takes the component; runs Awake and OnEnable at once when the object is active.
  Component* AddComponent(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  Engine& GetEngine() const { return engine_; }
  const LifeToken& Life() const { return life_; }
  Ref<Object> GetRef() { return Ref<Object>(this); }
  // Marked for removal; it disappears at the removal step of this frame.
  bool IsDestroyed() const { return destroyed_; }
  // Serial number in order of creation; stable ordering for anything that must not
  // depend on addresses (contact delivery, for one).
  uint64_t Serial() const { return serial_; }

  // The document node this object was built from, if any (used to copy it).
  const std::shared_ptr<const SourceNode>& Source() const { return source_; }
  void SetSource(std::shared_ptr<const SourceNode> source) { source_ = std::move(source); }

  // "Canvas/Panel/Button", for log lines.
  std::string PathName() const;

  // The frame in which it last came into view (became active in the hierarchy: made,
  // shown, or its panel or scene shown). A press that began before then never acts on it.
  int64_t ShownFrame() const { return shownFrame_; }

 private:
  friend class Engine;
  friend class Transform;
  friend class DocumentBuilder;

  Engine& engine_;
  Object* parent_ = nullptr;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::string name_;
  std::string tag_;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool persistent_ = false;  // survives scene changes (roots only)
  uint64_t serial_ = 0;
  int64_t shownFrame_ = 0;
  std::shared_ptr<const SourceNode> source_;
  LifeToken life_;
};

}  // namespace fl
