/*
 * Turns click bindings written in a document into component operations, runs them on a click, and
 * tints a graphic to show the button's state. Reading a binding checks its JSON at once but leaves
 * the target lookup for later, when Resolve stores the component and operation that Click will
 * use. Pointer events only set the pressed flag or call Click. The flag and interactable together
 * select a colour, which Update approaches frame by frame and writes to the graphic's stateTint.
 */
#include "platform/render/Button.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/documents/Describe.h"

namespace fl {

FL_COMPONENT_TYPE(Button) {
  type.Field("interactable", &Button::interactable)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("normalColor", &Button::normalColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Field("fadeDuration", &Button::fadeDuration)
      .Field("onClick", &Button::onClick);
}

namespace {

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

std::string OpList(const ComponentType& type) {
  std::string list;
  for (auto& op : type.Ops()) list += (list.empty() ? "" : ", ") + op.name;
  return list.empty() ? "none" : list;
}

std::string ComponentList(const Object& o) {
  std::string list;
  for (auto& c : o.Components()) list += (list.empty() ? "" : ", ") + c->Type().Name();
  return list.empty() ? "none" : list;
}

// Looks the operation up on the object the binding names and reports, in the binding's
// own words, what is missing. Always answers true: the report is already made, and the
// loader's generic "lacks the component" line would only repeat it less clearly.
bool Resolve(ButtonBinding& b, Object* o, FieldContext& where) {
  Component* found = nullptr;
  const Operation* op = nullptr;
  if (!b.component.empty()) {
    for (auto& c : o->Components())
      if (c->Type().Name() == b.component) {
        found = c.get();
        break;
      }
    if (!found) {
      where.Fail("the object at " + Quote(b.target) + " has no " + b.component +
                 " component (it has: " + ComponentList(*o) + ")");
      return true;
    }
    op = found->Type().FindOp(b.op);
    if (!op) {
      where.Fail(b.component + " has no operation " + Quote(b.op) +
                 " (it has: " + OpList(found->Type()) + ")");
      return true;
    }
  } else {
    // The assignment inside the condition leaves op null after a component without the operation,
    // so found and op are set together or not at all.
    for (auto& c : o->Components())
      if ((op = c->Type().FindOp(b.op))) {
        found = c.get();
        break;
      }
    if (!found) {
      where.Fail("no component of the object at " + Quote(b.target) + " has an operation " +
                 Quote(b.op) + " (its components: " + ComponentList(*o) + ")");
      return true;
    }
  }
  // Only this mismatch is an error. An operation that takes a text but is given none passes, and
  // Click runs it through op->call.
  if (b.arg && !op->callWithText) {
    where.Fail("'" + b.op + "' takes no text, and the binding gives it one ('arg')");
    return true;
  }
  // Stored only after every check has passed, so a binding that failed keeps a null operation and
  // Click skips it.
  b.resolved = found;
  b.operation = op;
  return true;
}

Color Toward(Color c, Color target, float step) {
  return {MoveTowards(c.r, target.r, step), MoveTowards(c.g, target.g, step),
          MoveTowards(c.b, target.b, step), MoveTowards(c.a, target.a, step)};
}

}  // namespace

void FieldCodec<ButtonBinding>::Read(const nlohmann::json& v, ButtonBinding& out,
                                     FieldContext& ctx) {
  if (!v.is_object())
    return ctx.Fail("expected { \"target\": object path, \"op\": operation name }");
  // Every value is type-checked here first, so the get<std::string> calls below cannot throw on a
  // wrong type. A "_comment" may hold any value.
  for (auto& [key, value] : v.items()) {
    if (key != "target" && key != "op" && key != "component" && key != "arg" && key != "_comment")
      return ctx.Fail("unknown key " + Quote(key) + " (known: target, op, component, arg)");
    if (key != "_comment" && !value.is_string())
      return ctx.Fail(Quote(key) + ": expected a text, got " + JsonTypeName(value));
  }
  if (!v.contains("target")) return ctx.Fail("'target': the object path is missing");
  if (!v.contains("op")) return ctx.Fail("'op': the operation name is missing");
  out.target = v["target"].get<std::string>();
  out.op = v["op"].get<std::string>();
  out.component = v.contains("component") ? v["component"].get<std::string>() : "";
  // An "arg" of "" still counts as given, so Resolve refuses it for an operation that takes no
  // text.
  if (v.contains("arg")) out.arg = v["arg"].get<std::string>();
  // The deferred lookup writes through this pointer, so the binding must stay at the same address
  // until it has run.
  ButtonBinding* binding = &out;
  FieldContext where = ctx.Member("op");
  ctx.ResolveLater(out.target,
                   [binding, where](Object* o) mutable { return Resolve(*binding, o, where); });
}

void Button::AddListener(std::function<void()> listener) {
  // An empty std::function would throw when Click calls it, so it is never stored.
  if (listener) listeners_.push_back(std::move(listener));
}

Graphic* Button::TargetGraphic() const {
  if (Graphic* g = targetGraphic.Get()) return g;
  return Owner().GetComponent<Graphic>();
}

// A handler may add listeners, load a scene or remove this button; the calls to make are
// therefore copied first, and each component is checked for life when its turn comes.
void Button::Click() {
  if (!interactable || !IsActiveAndEnabled()) return;
  struct Call {
    Ref<Component> target;
    const Operation* op;
    std::optional<std::string> arg;
  };
  std::vector<Call> calls;
  for (const ButtonBinding& b : onClick)
    if (b.operation) calls.push_back({b.resolved, b.operation, b.arg});
  // Because of this copy, a listener added during a click first runs on the next one, and clearing
  // the list does not stop the current round.
  std::vector<std::function<void()>> listeners = listeners_;
  for (auto& [target, op, arg] : calls) {
    if (Component* c = target.Get(); c && !c->IsDestroyed())
      arg ? op->callWithText(*c, *arg) : op->call(*c);
    else
      Log::Warning("Button " + Owner().PathName() + ": the target of '" + op->name + "' is gone");
  }
  for (auto& l : listeners) l();
}

void Button::OnPointerDown(const PointerEvent&) {
  pressed_ = true;
}
void Button::OnPointerUp(const PointerEvent&) {
  pressed_ = false;
}
void Button::OnPointerClick(const PointerEvent&) {
  Click();
}

Color Button::TargetTint() const {
  // Disabled wins over pressed, whatever the pointer is doing.
  if (!interactable) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

void Button::ApplyTint(bool instant) {
  Color target = TargetTint();
  if (instant || fadeDuration <= 0.0f) {
    tint_ = target;
  } else {
    // The step is measured on the full 0..1 channel range: with fadeDuration 0.1 and a frame of
    // 0.02 s it is 0.2, so smaller colour changes finish sooner.
    float step = GetEngine().GetTime().unscaledDeltaTime / fadeDuration;
    tint_ = Toward(tint_, target, step);
  }
  if (Graphic* g = TargetGraphic()) g->stateTint = tint_;
}

void Button::OnEnable() {
  // A press that was under way before must not show again, and the tint snaps instead of fading
  // from an old state.
  pressed_ = false;
  ApplyTint(true);
}

void Button::OnDisable() {
  pressed_ = false;
  // tint_ keeps its old value here; OnEnable overwrites it before it is shown again.
  if (Graphic* g = TargetGraphic()) g->stateTint = Color::White();
}

void Button::Update() {
  ApplyTint(false);
}

}  // namespace fl
