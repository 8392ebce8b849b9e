/*
 * Resolves a "Type.operation" text to a component type and an operation while the document is
 * read, but looks for the component itself only at the click. ReadCall stores the two pointers,
 * Awake hooks the Button on the same object, and Call uses them. Awake checks arg against the
 * operation, so the fields must have been read before it runs.
 */
#include "menus/CallOnClick.h"

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/documents/Describe.h"
#include "platform/render/Button.h"

namespace {

std::string OpList(const fl::ComponentType& type) {
  std::string list;
  for (const fl::Operation& op : type.Ops()) list += (list.empty() ? "" : ", ") + op.name;
  return list.empty() ? "none" : list;
}

void ReadCall(CallOnClick& c, const nlohmann::json& v, fl::FieldContext& ctx) {
  if (!v.is_string())
    return ctx.Fail(std::string("expected a text \"Type.operation\", got ") + fl::JsonTypeName(v));
  const std::string call = v.get<std::string>();
  const size_t dot = call.find('.');
  // The first dot splits the text: "GameManager.Play" has it at 11, giving "GameManager" and
  // "Play", while ".Play" and "Play." are refused.
  if (dot == std::string::npos || dot == 0 || dot + 1 == call.size())
    return ctx.Fail("'" + call + "': expected \"Type.operation\", e.g. \"GameManager.Play\"");
  c.call = call;
  fl::Engine* engine = ctx.GetEngine();
  // With no engine there are no types to search, so the text is kept and both pointers stay null.
  if (!engine) return;
  const std::string typeName = call.substr(0, dot), opName = call.substr(dot + 1);
  const fl::ComponentType* type = engine->Types().Find(typeName);
  if (!type) return ctx.Fail("the game has no component type '" + typeName + "'");
  const fl::Operation* op = type->FindOp(opName);
  if (!op)
    return ctx.Fail(typeName + " has no operation '" + opName + "' (it has: " + OpList(*type) +
                    ")");
  c.callee = type;
  c.operation = op;
}

}  // namespace

FL_COMPONENT_TYPE(CallOnClick) {
  type.Field("call", std::function<void(CallOnClick&, const nlohmann::json&, fl::FieldContext&)>(
                         &ReadCall));
  type.Field("arg", &CallOnClick::arg);
}

void CallOnClick::Awake() {
  fl::Button* button = Owner().GetComponent<fl::Button>();
  if (!button) {
    fl::Log::Warning(Owner().PathName() + ": CallOnClick has no Button beside it to follow");
    return;
  }
  if (!arg.empty() && operation && !operation->callWithText) {
    // Dropping the text silently would run the operation on something it was never meant for.
    fl::Log::Warning(Owner().PathName() + ": " + call +
                     " takes no text, and CallOnClick gives it '" + arg + "'");
    // A null operation makes Call return at once, so the click does nothing.
    operation = nullptr;
  }
  // The listener holds a Ref, not a bare this, and checks it at each click because the component
  // may be gone by then.
  fl::Ref<CallOnClick> self(this);
  button->AddListener([self] {
    if (CallOnClick* c = self.Get(); c && !c->IsDestroyed()) c->Call();
  });
}

void CallOnClick::Call() {
  if (!callee || !operation) return;
  fl::Component* target = nullptr;
  GetEngine().ForEachObject(
      [&](fl::Object& o) {
        // The walk goes on after a match, so the target test keeps the first one found.
        for (const auto& c : o.Components())
          if (!target && &c->Type() == callee && !c->IsDestroyed()) target = c.get();
      },
      /*activeOnly=*/true);
  if (!target) {
    fl::Log::Warning(Owner().PathName() + ": no " + callee->Name() + " to call " + operation->name +
                     " on");
    return;
  }
  if (!arg.empty())
    operation->callWithText(*target, arg);
  else
    operation->call(*target);
}
