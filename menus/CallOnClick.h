#pragma once
// A click of the button on the same object runs an operation of a component found by its
// type when the click comes, the way the screens find each other. It lets a button inside a
// prefab reach the screen the prefab is placed in, which the prefab's own button bindings
// cannot name (they resolve within the prefab):
//
//   { "type": "Button" }, { "type": "CallOnClick", "call": "GameManager.closeSetting" }
//
// "call" is a component type and one of its operations; a type the game does not have, or an
// operation it lacks, fails the document's load with the file, object and field named. When
// no active object carries the type at the click, one warning says so and nothing runs.
// "arg" hands the operation one text, as a button binding's does:
//
//   { "type": "CallOnClick", "call": "GameManager.OpenOtherGame", "arg": "https://..." }

#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class CallOnClick : public fl::Component {
  FL_COMPONENT(CallOnClick)
 public:
  std::string call;  // "GameManager.closeSetting"
  std::string arg;   // the text for an operation that takes one; none when empty

  void Awake() override;
  // What a click does.
  void Call();

  // Set when "call" is read.
  const fl::ComponentType* callee = nullptr;
  const fl::Operation* operation = nullptr;
};
