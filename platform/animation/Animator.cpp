/*
 * Steps one animator through its controller's states and writes the current clip's values onto the
 * owner and its descendants. Entering a state resets the clock and binds each track to an object;
 * each tick then takes at most one triggered transition, advances time, and samples the tracks at
 * that time. A state index below zero means nothing is playing, and waking or enabling uses that
 * to tell a first start from a resume. Binding and applying index the controller's states without
 * a check, so a controller and a valid state must be in place before either runs.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/animation/AnimatorSystem.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/documents/Describe.h"
#include "platform/render/Graphic.h"

namespace fl {

// A name is only stored here, while an inline controller is read at once so its problems are
// reported through `ctx`. Neither path enters a state; Awake or OnEnable does that.
void ReadAnimatorController(Animator& a, const nlohmann::json& v, FieldContext& ctx) {
  if (v.is_null()) {
    a.controllerName_.clear();
    a.controller_.reset();
  } else if (v.is_string()) {
    a.controllerName_ = v.get<std::string>();  // loaded when the object wakes
    a.controller_.reset();
  } else {
    a.controllerName_.clear();
    a.controller_ = AnimatorController::Read(v, ctx);
  }
}

FL_COMPONENT_TYPE(Animator) {
  type.Field("controller", std::function<void(Animator&, const nlohmann::json&, FieldContext&)>(
                               &ReadAnimatorController))
      .Field("speed", &Animator::speed)
      .Field("unscaledTime", &Animator::unscaledTime);
}

// The system keeps plain pointers to its animators, so the entry has to go before this object
// does.
Animator::~Animator() {
  if (registeredWith_) registeredWith_->Remove(this);
}

void Animator::Awake() {
  // The copy matters: SetController clears controllerName_ while it still needs the name, and a
  // view into that member would change under it.
  if (!controller_ && !controllerName_.empty())
    SetController(std::string(controllerName_));
  else if (controller_ && state_ < 0)
    Enter(controller_->defaultState, 0.0f);
}

void Animator::OnEnable() {
  if (auto* system = GetEngine().GetSystem<AnimatorSystem>()) {
    system->Add(this);
    registeredWith_ = system;
  }
  // A state index of 0 or more means it was playing before, so it carries on from the kept state_
  // and time_.
  if (controller_ && state_ < 0) Enter(controller_->defaultState, 0.0f);
}

void Animator::OnDisable() {
  if (registeredWith_) registeredWith_->Remove(this);
  registeredWith_ = nullptr;
}

void Animator::SetController(std::string_view name) {
  if (name.empty()) return SetController(nullptr);
  std::shared_ptr<const AnimatorController> loaded;
  std::string who = Owner().PathName();
  // The system's loader shares controllers between animators and logs its own failures; the direct
  // load has to log here.
  if (auto* system = GetEngine().GetSystem<AnimatorSystem>()) {
    loaded = system->Load(GetEngine(), name, who);
  } else {
    DocErrors errors;
    loaded = AnimatorController::Load(GetEngine(), name, errors);
    if (!loaded) Log::Error(who + ": Animator: " + ErrorText(errors));
  }
  SetController(loaded);
  // Must come after the call above, which clears the name. It is kept even when loading failed.
  controllerName_ = std::string(name);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  controllerName_.clear();
  triggers_.clear();
  if (controller_ && !controller_->states.empty()) {
    Enter(controller_->defaultState, 0.0f);
  } else {
    state_ = -1;
    time_ = 0.0f;
    targets_.clear();
    lastKey_.clear();
  }
}

// Triggers form a set: two calls before a step count as one. Without a controller the name is
// queued unchecked, but setting a controller empties the queue.
void Animator::SetTrigger(std::string_view trigger) {
  if (controller_ && !controller_->HasTrigger(trigger)) {
    WarnOnce(Owner().PathName() + ": Animator: " + controller_->source + " has no trigger '" +
             std::string(trigger) + "'");
    return;
  }
  if (std::find(triggers_.begin(), triggers_.end(), trigger) == triggers_.end())
    triggers_.emplace_back(trigger);
}

void Animator::ResetTrigger(std::string_view trigger) {
  auto it = std::find(triggers_.begin(), triggers_.end(), trigger);
  if (it != triggers_.end()) triggers_.erase(it);
}

bool Animator::Play(std::string_view state) {
  int index = controller_ ? controller_->FindState(state) : -1;
  if (index < 0) {
    Log::Error(Owner().PathName() + ": Animator: " +
               (controller_ ? controller_->source + " has no state '" + std::string(state) + "'"
                            : std::string("no controller to play '") + std::string(state) + "'"));
    return false;
  }
  Enter(index, 0.0f);
  return true;
}

const std::string& Animator::CurrentState() const {
  // A static, so the returned reference stays valid when there is no state to name.
  static const std::string none;
  return controller_ && state_ >= 0 ? controller_->states[static_cast<size_t>(state_)].name : none;
}

void Animator::Enter(int state, float time) {
  state_ = state;
  time_ = time;
  fresh_ = true;
  Bind();
}

// Keeps targets_ and lastKey_ parallel to the clip's tracks. A path that finds nothing still gets
// a null entry, or later tracks would drive the wrong objects.
void Animator::Bind() {
  targets_.clear();
  lastKey_.clear();
  const AnimatorState& st = controller_->states[static_cast<size_t>(state_)];
  if (!st.clip) return;
  for (size_t i = 0; i < st.clip->tracks.size(); ++i) {
    const AnimationTrack& track = st.clip->tracks[i];
    Object* target = Owner().FindPath(track.path);
    if (!target)
      WarnOnce(Owner().PathName() + ": Animator: " + controller_->source + ": state '" + st.name +
               "' track " + std::to_string(i) + ": no object at path '" + track.path + "'");
    targets_.emplace_back(target);
    // The largest size_t matches no key index, so a field track always writes on its first step in
    // the state.
    lastKey_.push_back(static_cast<size_t>(-1));
  }
}

void Animator::Tick(float dt) {
  if (!controller_ || state_ < 0) return;
  if (!triggers_.empty()) {
    // The controller's order decides, not the order in which triggers were set. With A then B
    // waiting and B's transition listed first, B is taken and A stays queued for a later step.
    for (const AnimatorTransition& tr : controller_->transitions) {
      if (tr.from != -1 && tr.from != state_) continue;
      auto it = std::find(triggers_.begin(), triggers_.end(), tr.trigger);
      if (it == triggers_.end()) continue;
      triggers_.erase(it);
      Enter(tr.to, 0.0f);
      break;
    }
  }
  if (fresh_) {
    fresh_ = false;
  } else {
    const AnimatorState& st = controller_->states[static_cast<size_t>(state_)];
    float length = st.clip ? st.clip->length : 0.0f;
    bool loop = st.clip && st.clip->loop;
    // A state without a clip has length 0, so at normal speed it moves to its "next" on the step
    // after it was entered.
    time_ += dt * speed * st.speed;
    if (loop) {
      // With length 0.3, a time of 0.35 wraps to 0.05. A zero length is kept away from fmod, which
      // would give NaN.
      time_ = length > 0.0f ? std::fmod(time_, length) : 0.0f;
    } else if (time_ >= length) {
      if (st.next >= 0) {
        // The overshoot carries into the next state so chained clips keep time: length 0.3 reached
        // at 0.34 starts the next one at 0.04.
        float over = time_ - length;
        Enter(st.next, over);
        // Enter marked the state fresh, but its time already includes this step's share; left set,
        // the next step would not advance.
        fresh_ = false;
      } else {
        time_ = length;
      }
    }
  }
  Apply();
}

void Animator::Apply() {
  const AnimatorState& st = controller_->states[static_cast<size_t>(state_)];
  if (!st.clip) return;
  // Hold the clip: applying a track may show or hide objects, whose callbacks may change
  // this animator's controller.
  std::shared_ptr<const AnimatorController> keep = controller_;
  std::shared_ptr<const AnimationClip> clip = st.clip;
  const int state = state_;
  for (size_t i = 0; i < clip->tracks.size() && i < targets_.size(); ++i) {
    Object* o = targets_[i].Get();
    // The path found nothing, or the object has since gone away.
    if (!o) continue;
    const AnimationTrack& track = clip->tracks[i];
    float v[3] = {0.0f, 0.0f, 0.0f};
    size_t key = track.Sample(time_, v);
    switch (track.property) {
      case TrackProperty::Position:
        o->transform.anchoredPosition = {v[0], v[1]};
        break;
      case TrackProperty::Scale:
        o->transform.localScale = {v[0], v[1], v[2]};
        break;
      case TrackProperty::Rotation:
        o->transform.rotation = v[0];
        break;
      case TrackProperty::Alpha:
        if (auto* g = o->GetComponent<Graphic>())
          g->color.a = v[0];
        else
          WarnOnce(Owner().PathName() + ": Animator: " + controller_->source + ": state '" +
                   st.name + "' track " + std::to_string(i) + ": '" + o->PathName() +
                   "' has no picture or text to fade");
        break;
      case TrackProperty::Active:
        // Called only on a real change, since showing or hiding can run callbacks.
        if (o->ActiveSelf() != (v[0] > 0.5f)) o->SetActive(v[0] > 0.5f);
        break;
      case TrackProperty::Field: {
        // Values that don't blend are written once per key, so a change made elsewhere lasts until
        // the next key; numeric tracks write every step.
        if (!track.numeric && key == lastKey_[i]) break;  // written already
        lastKey_[i] = key;
        const ComponentType* type = GetEngine().Types().Find(track.component);
        const FieldDesc* field = type ? type->FindField(track.field) : nullptr;
        Component* target = nullptr;
        for (const auto& c : o->Components())
          if (!c->IsDestroyed() && c->Type().Name() == track.component) target = c.get();
        std::string where = Owner().PathName() + ": Animator: " + controller_->source +
                            ": state '" + st.name + "' track " + std::to_string(i);
        if (!target || !field) {
          WarnOnce(where + ": '" + o->PathName() + "' has no " + track.component);
          break;
        }
        DocErrors errors;
        FieldContext ctx({"", "", where, ""}, errors, {}, &GetEngine());
        field->read(*target, track.numeric ? nlohmann::json(v[0]) : *track.keys[key].raw, ctx);
        for (const DocError& e : errors) WarnOnce(e.Text());
        break;
      }
    }
    // The callbacks may have rebound targets_ and lastKey_ for another clip, so index i would no
    // longer match this one.
    if (controller_ != keep || state_ != state) return;  // changed under us
  }
}

// Compares the whole text, so a track that fails every frame logs once per animator, while another
// track or state still gets its own line.
void Animator::WarnOnce(const std::string& text) {
  if (std::find(warned_.begin(), warned_.end(), text) != warned_.end()) return;
  warned_.push_back(text);
  Log::Warning(text);
}

}  // namespace fl
