#pragma once
// Non-owning references that notice when their target is gone. Parents own their
// children and objects own their components; everything else holds a Ref, which reads
// as null once the target has been removed, instead of dangling.

#include <memory>
#include <typeinfo>

namespace fl {

// Logs that a handle to a `target` was reached through without one, then stops the program.
[[noreturn]] void DereferencedNothing(const std::type_info& target, bool removed);

// Carried by every object and component; a Ref watches it.
class LifeToken {
 public:
  LifeToken() : token_(std::make_shared<char>(0)) {}
  LifeToken(const LifeToken&) : LifeToken() {}  // a copy is a new life
  LifeToken& operator=(const LifeToken&) { return *this; }
  std::weak_ptr<char> Watch() const { return token_; }

 private:
  std::shared_ptr<char> token_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // T must expose `const LifeToken& Life() const`.
  Ref(T* target) : ptr_(target) {
    if (target) watch_ = target->Life().Watch();
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

  T* Get() const { return (ptr_ && !watch_.expired()) ? ptr_ : nullptr; }
  // Reaching through a handle whose target is gone (or that never had one) is a mistake
  // that would otherwise crash somewhere later, or not at all: it stops the program here,
  // saying so. Code that may outlive its target asks Get() or tests the handle first.
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { *this = Ref(); }

 private:
  T* Checked() const {
    T* target = Get();
    if (!target) DereferencedNothing(typeid(T), ptr_ != nullptr);
    return target;
  }

  T* ptr_ = nullptr;
  std::weak_ptr<char> watch_;
};

}  // namespace fl
