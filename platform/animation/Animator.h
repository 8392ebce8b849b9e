#pragma once
// Plays keyframed clips on an object and its descendants, state by state (see
// AnimationClip.h for the controller document). Document type "Animator":
//
//   { "type": "Animator", "controller": "Body" }            // resources/Animators/Body.json
//   { "type": "Animator", "enabled": false, "controller": { "states": [ ... ] } }
//
// What callers may rely on:
//   - While disabled (or on a hidden object) nothing moves; enabling it again resumes
//     where it stopped. A controller set while disabled starts when it is enabled.
//   - SetController starts the controller's default state from its beginning, also
//     when it is the controller already playing; SetController(nullptr) stops animating
//     and leaves every property as it was, so none-then-name restarts an animation.
//   - SetTrigger takes the transition for that trigger from the current state at the next
//     animation step; a trigger that no transition from the current state uses waits
//     until a state that has one is reached, or until ResetTrigger or a new controller.
//   - The state entered shows its first key at the step it is entered; later steps move
//     on with game time (unscaledTime: real time, for menus during an ad pause).
//   - A controller that cannot be loaded is logged once per name and engine, and the
//     animator does nothing.
// Animators step once per frame after every Update, before particle systems.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

namespace fl {

class AnimatorSystem;
class FieldContext;
class Object;

class Animator : public Component {
  FL_COMPONENT(Animator)
 public:
  ~Animator() override;

  float speed = 1.0f;         // multiplies every state's speed
  bool unscaledTime = false;  // follow real time instead of game time

  // Loads resources/Animators/<name>.json; an empty name is no controller.
  void SetController(std::string_view name);
  void SetController(std::nullptr_t) { SetController(std::shared_ptr<const AnimatorController>()); }
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& Controller() const { return controller_; }
  const std::string& ControllerName() const { return controllerName_; }

  void SetTrigger(std::string_view trigger);
  void ResetTrigger(std::string_view trigger);
  // Enters a state by name from its start; false (and an error line) if there is none.
  bool Play(std::string_view state);

  // The current state's name; "" without a controller.
  const std::string& CurrentState() const;
  bool IsInState(std::string_view state) const { return CurrentState() == state; }
  // Seconds into the current state's clip.
  float StateTime() const { return time_; }

  // One animation step of `dt` seconds: what the animator system does each frame.
  void Tick(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend void ReadAnimatorController(Animator&, const nlohmann::json&, FieldContext&);
  void Enter(int state, float time);
  void Apply();
  void Bind();
  void WarnOnce(const std::string& text);

  std::string controllerName_;
  std::shared_ptr<const AnimatorController> controller_;
  int state_ = -1;
  float time_ = 0.0f;
  bool fresh_ = false;  // entered since the last step: show time 0 before moving on
  std::vector<std::string> triggers_;
  std::vector<Ref<Object>> targets_;  // per track of the current state's clip
  std::vector<size_t> lastKey_;       // per track: the key last written (field tracks)
  std::vector<std::string> warned_;
  AnimatorSystem* registeredWith_ = nullptr;
};

}  // namespace fl
