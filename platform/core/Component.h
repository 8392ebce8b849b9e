#pragma once
// Behaviour attached to an object. The engine calls the hooks below; the order within a
// frame is documented on Engine::Frame.
//
//   Awake      once, when the object is first active in the world ("at creation")
//   OnEnable   every time the component becomes active and enabled
//   Start      once, at the next frame step after the first OnEnable, before its first Update
//   Update     every frame while active and enabled
//   OnDisable  when it stops being active and enabled (also before removal)
//   OnDestroy  once, when removed
//
// Delayed calls and timed sequences belong to the component: removing it cancels them.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/Random.h"
#include "platform/base/Ref.h"
#include "platform/core/Sequence.h"

namespace fl {

class Collider2D;
class ComponentType;
class DrawList;
class Engine;
class Object;
class Transform;
struct PointerEvent;

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual const ComponentType& Type() const = 0;

  Object& Owner() const { return *owner_; }
  Transform& GetTransform() const;
  Engine& GetEngine() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  bool IsDestroyed() const { return destroyed_; }

  // Runs this component's operation `op` (registered with its type) after `delay` seconds
  // of game time. An unknown name is logged as an error and nothing is scheduled.
  void Invoke(std::string_view op, float delay);
  // Cancels pending calls of `op`; with an empty name, every pending call of this component.
  void CancelInvoke(std::string_view op = {});
  bool IsInvoking(std::string_view op) const;
  // The same from code, naming the method: Invoke(&CrackerManage::ExplodeHere, 0.6f). The
  // compiler checks that it is a method of a component class taking nothing; it runs as the
  // operation the type registered for it, by that operation's name, so calls scheduled
  // either way, and a scene's bindings, are one and the same. A method the type did not
  // register as an operation is logged and nothing happens. (Defined in ComponentType.h.)
  template <class T>
  requires std::is_base_of_v<Component, T>
  void Invoke(void (T::*method)(), float delay);
  template <class T>
  requires std::is_base_of_v<Component, T>
  void CancelInvoke(void (T::*method)());
  template <class T>
  requires std::is_base_of_v<Component, T>
  bool IsInvoking(void (T::*method)()) const;

  // Runs `sequence` at once up to its first wait; the scheduler resumes it from then on.
  void StartSequence(Sequence sequence);
  void StopAllSequences();

  const LifeToken& Life() const { return life_; }

  // This component's own random numbers: a stream derived from the engine's seed, its type
  // and its object's path, made at the first draw. A component that draws more or less
  // never moves the numbers of any other.
  Random& Rng();

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // The application went to the background (true) or came back (false).
  virtual void OnApplicationPause(bool /*paused*/) {}

  // A trigger contact between a collider of this object and `other` began.
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}

  // Pointer hooks go to the topmost pointer target under the pointer, or the nearest
  // ancestor of it whose component answers ReceivesPointer().
  virtual bool ReceivesPointer() const { return false; }
  // Whether drags go here too; a press target that does not take drags (a button) hands
  // them to the nearest ancestor that does (a scroll view).
  virtual bool ReceivesDrag() const { return ReceivesPointer(); }
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}

  // Hit testing: a pointer target is found where one of its components says so.
  virtual bool IsPointerTarget() const { return false; }
  virtual bool ContainsWorldPoint(float x, float y) const;

  // Drawing: components that show something add to the frame's draw list, in tree order.
  virtual void Draw(DrawList&) {}

 protected:
  Component() = default;

 private:
  // The name the type registered `method` under, or null (logged, naming `call`).
  const std::string* OperationNamed(const struct Operation* op, const char* call) const;

 private:
  friend class Object;
  friend class Engine;
  friend class DocumentBuilder;
  Object* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledState_ = false;  // OnEnable has run and OnDisable has not
  bool started_ = false;
  bool destroyed_ = false;
  LifeToken life_;
  std::optional<Random> rng_;
};

}  // namespace fl
