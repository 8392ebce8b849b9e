#pragma once
// A pressable control ("Button" in documents). A click (press and release over the same
// button, without dragging) runs its bindings and listeners in order, on the main thread
// inside the frame's input step. A drag that starts on a button is not a click: the drag
// goes to the nearest enclosing scroll view instead.
//
// In a document the click bindings name an operation of a component on another object
// of the same document:
//   { "type": "Button", "onClick": [ { "target": "Panel/Controller", "op": "home" },
//                                    { "target": "Sound", "op": "OnButtonTap",
//                                      "component": "SoundManager" } ] }
// Without "component", the first component of the target whose type has that operation
// is used. A binding may hand its operation one text, "arg" (an address to open): the
// operation must then be one that takes a text, and one that takes a text is run with an
// empty one when the binding gives none. A target or operation that does not exist fails the
// document's load with the file, object and field named.
//
// The pressed and disabled looks tint the target graphic through Graphic::stateTint, so
// its `color` stays what game code set.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Ref.h"
#include "platform/core/ComponentType.h"
#include "platform/render/Graphic.h"

namespace fl {

class FieldContext;
struct Operation;

// One click binding: an operation of one component, resolved when the document loads.
struct ButtonBinding {
  std::string target;              // object path in the document
  std::string op;                  // operation name
  std::string component;           // component type name; "" for the first that has the operation
  std::optional<std::string> arg;  // the text handed to an operation that takes one
  Ref<Component> resolved;
  const Operation* operation = nullptr;
};

class Button : public Component {
  FL_COMPONENT(Button)

 public:
  bool interactable = true;    // false: clicks do nothing, disabled look
  Ref<Graphic> targetGraphic;  // tinted by state; unset: the first Graphic on this object
  Color normalColor = Color::White();
  Color pressedColor = Color::Hex(0xC8C8C8);
  Color disabledColor = Color::Hex(0xC8C8C8, 0.5f);
  float fadeDuration = 0.1f;  // seconds (unscaled) for the tint to reach a new state
  std::vector<ButtonBinding> onClick;

  // Runs after the document bindings on every click, in the order added.
  void AddListener(std::function<void()> listener);
  void RemoveAllListeners() { listeners_.clear(); }
  // What a click does: bindings, then listeners; nothing when not interactable.
  void Click();

  bool IsPressed() const { return pressed_; }
  // The graphic the tint goes to (targetGraphic, or the object's own Graphic).
  Graphic* TargetGraphic() const;

  bool ReceivesPointer() const override { return true; }
  bool ReceivesDrag() const override { return false; }
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void OnPointerClick(const PointerEvent&) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  Color TargetTint() const;
  void ApplyTint(bool instant);

  std::vector<std::function<void()>> listeners_;
  bool pressed_ = false;
  Color tint_ = Color::White();
};

template <class T>
struct FieldCodec;
template <>
struct FieldCodec<ButtonBinding> {
  static void Read(const nlohmann::json& v, ButtonBinding& out, FieldContext& ctx);
};

}  // namespace fl
