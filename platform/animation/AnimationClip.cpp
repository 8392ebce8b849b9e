/*
 * Reads animator controllers from JSON documents and samples their tracks at a given time. Loading
 * finds the document by name and passes its root on to reading, which takes the named clips first,
 * then all state names, then the states and transitions that refer to them. Faults are collected
 * while reading goes on, so one pass can report many, and a controller with even one fault is
 * refused as a whole. Sampling relies on what reading has checked: a track has at least one key,
 * and its keys are in ascending time.
 */
#include "platform/animation/AnimationClip.h"

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/documents/FieldCodec.h"
#include "platform/documents/FieldContext.h"

namespace fl {

namespace {

using json = nlohmann::json;

// Leaves `out` as it was on failure, so its default stands. The result lets a caller check the
// range only when a number was really read.
bool ReadFloat(const json& v, float& out, FieldContext& ctx) {
  if (!v.is_number()) {
    ctx.Fail(std::string("expected a number, got ") + JsonTypeName(v));
    return false;
  }
  out = v.get<float>();
  return true;
}

// Checks that only `known` keys are present.
void CheckKeys(const json& v, std::initializer_list<const char*> known, FieldContext& ctx) {
  for (auto& [key, value] : v.items()) {
    // A note under this key is accepted in every object checked here.
    if (key == "_comment") continue;
    bool ok = false;
    for (const char* k : known) ok = ok || key == k;
    if (ok) continue;
    std::string list;
    for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
    ctx.Member(key).Fail("unknown field (known: " + list + ")");
  }
}

// Tries the fixed names first and takes anything else as Component.field. Both the type and the
// field must exist, and later steps look them up again without testing for null.
bool ReadTrackProperty(const json& v, AnimationTrack& track, FieldContext& ctx) {
  if (!v.is_string()) {
    ctx.Fail("expected a property name");
    return false;
  }
  std::string name = v.get<std::string>();
  static const std::pair<const char*, TrackProperty> kNames[] = {
      {"position", TrackProperty::Position},
      {"scale", TrackProperty::Scale},
      {"rotation", TrackProperty::Rotation},
      {"alpha", TrackProperty::Alpha},
      {"active", TrackProperty::Active}};
  for (const auto& [n, p] : kNames)
    if (name == n) {
      track.property = p;
      return true;
    }
  // The split is at the first dot, so "A.b.c" gives component "A" and field "b.c". A dot at either
  // end is refused, as it would leave one part empty.
  size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
    ctx.Fail("expected position, scale, rotation, alpha, active or Component.field, got '" + name +
             "'");
    return false;
  }
  track.property = TrackProperty::Field;
  track.component = name.substr(0, dot);
  track.field = name.substr(dot + 1);
  // Without an engine there are no types to search, so a component field is then reported as an
  // unknown type.
  const ComponentType* type =
      ctx.GetEngine() ? ctx.GetEngine()->Types().Find(track.component) : nullptr;
  if (!type) {
    ctx.Fail("unknown component type '" + track.component + "'");
    return false;
  }
  if (!type->FindField(track.field)) {
    ctx.Fail(track.component + " has no field '" + track.field + "' (known: " + type->FieldList() +
             ")");
    return false;
  }
  return true;
}

// Reports a value of the wrong shape but does not stop the caller, which still appends the key.
// Such a key never reaches playback, because the reported fault refuses the controller.
void ReadKeyValue(const json& v, AnimationTrack& track, AnimationKey& key, FieldContext& ctx) {
  switch (track.property) {
    case TrackProperty::Position:
      if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        return ctx.Fail("expected [x, y]");
      key.value[0] = v[0].get<float>();
      key.value[1] = v[1].get<float>();
      return;
    case TrackProperty::Scale:
      // A single number scales all three axes, while a pair leaves the third at 1: 2 gives (2, 2,
      // 2) and [2, 3] gives (2, 3, 1).
      if (v.is_number()) {
        key.value[0] = key.value[1] = key.value[2] = v.get<float>();
        return;
      }
      if (!v.is_array() || (v.size() != 2 && v.size() != 3))
        return ctx.Fail("expected a number or [x, y(, z)]");
      for (const auto& e : v)
        if (!e.is_number()) return ctx.Fail("expected a number or [x, y(, z)]");
      key.value[0] = v[0].get<float>();
      key.value[1] = v[1].get<float>();
      key.value[2] = v.size() == 3 ? v[2].get<float>() : 1.0f;
      return;
    case TrackProperty::Rotation:
    case TrackProperty::Alpha:
      ReadFloat(v, key.value[0], ctx);
      return;
    case TrackProperty::Active:
      if (!v.is_boolean()) return ctx.Fail("expected true or false");
      key.value[0] = v.get<bool>() ? 1.0f : 0.0f;
      key.step = true;  // showing and hiding does not blend
      return;
    case TrackProperty::Field: {
      // Tried on a fresh component, so that a wrong value is found now and not mid-play.
      const ComponentType* type = ctx.GetEngine()->Types().Find(track.component);
      // The probe is discarded after the read; only the errors it produced are passed on. The
      // value itself is kept as JSON by the caller.
      std::unique_ptr<Component> probe = type->Create();
      DocErrors errors;
      FieldContext probeCtx = ctx.Apart(errors);
      type->FindField(track.field)->read(*probe, v, probeCtx);
      ctx.Report(errors);
      return;
    }
  }
}

// Returns null only when the value is not an object. Other faults are reported and a partly filled
// clip comes back, so that the rest of the document can still be checked.
std::shared_ptr<const AnimationClip> ReadClip(const json& v, const std::string& name,
                                              FieldContext& ctx) {
  if (!v.is_object()) {
    ctx.Fail(std::string("expected a clip object, got ") + JsonTypeName(v));
    return nullptr;
  }
  CheckKeys(v, {"length", "loop", "tracks"}, ctx);
  auto clip = std::make_shared<AnimationClip>();
  clip->name = name;
  bool lengthGiven = v.contains("length");
  if (lengthGiven) {
    FieldContext at = ctx.Member("length");
    if (ReadFloat(v["length"], clip->length, at) && clip->length < 0.0f)
      at.Fail("must not be negative");
  }
  if (v.contains("loop")) {
    FieldContext at = ctx.Member("loop");
    FieldCodec<bool>::Read(v["loop"], clip->loop, at);
  }
  float lastKey = 0.0f;
  if (v.contains("tracks")) {
    FieldContext tracksCtx = ctx.Member("tracks");
    const json& tracks = v["tracks"];
    if (!tracks.is_array()) {
      tracksCtx.Fail("expected a list of tracks");
    } else {
      for (size_t i = 0; i < tracks.size(); ++i) {
        FieldContext tc = tracksCtx.Element(i);
        const json& t = tracks[i];
        if (!t.is_object()) {
          tc.Fail("expected a track object");
          continue;
        }
        CheckKeys(t, {"path", "property", "keys"}, tc);
        AnimationTrack track;
        if (t.contains("path")) {
          FieldContext pc = tc.Member("path");
          FieldCodec<std::string>::Read(t["path"], track.path, pc);
        }
        FieldContext propCtx = tc.Member("property");
        if (!t.contains("property")) {
          propCtx.Fail("required");
          continue;
        }
        // Without a valid property the keys have no known shape, so the track is dropped and its
        // keys are not looked at.
        if (!ReadTrackProperty(t["property"], track, propCtx)) continue;
        FieldContext kc = tc.Member("keys");
        if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty()) {
          kc.Fail("expected a list of [time, value] keys");
          continue;
        }
        const json& keys = t["keys"];
        // Starts true for a component field and turns false at the first key that is not a number.
        // One such key stops blending for the whole track.
        track.numeric = track.property == TrackProperty::Field;
        for (size_t k = 0; k < keys.size(); ++k) {
          FieldContext at = kc.Element(k);
          const json& key = keys[k];
          // The optional third element may only be the text "step"; a longer key or another word
          // is refused below.
          bool stepMark = key.is_array() && key.size() == 3 && key[2] == "step";
          if (!key.is_array() || (key.size() != 2 && !stepMark) || !key[0].is_number()) {
            at.Fail("expected [time, value] or [time, value, \"step\"]");
            continue;
          }
          AnimationKey out;
          out.time = key[0].get<float>();
          out.step = stepMark;
          if (out.time < 0.0f) at.Fail("time must not be negative");
          // Equal times are allowed and make a jump. With keys [0, 0], [1, 5], [1, 9] the value
          // climbs towards 5 and is 9 from time 1 on.
          if (!track.keys.empty() && out.time < track.keys.back().time)
            at.Fail("keys must be in ascending time");
          // Must come after `step` is taken from the mark, because a key of an active track turns
          // it on whether marked or not.
          ReadKeyValue(key[1], track, out, at);
          if (track.property == TrackProperty::Field) {
            // A field can be of a type that floats cannot hold, so the JSON is kept with the key.
            // A number is also copied to value[0], where sampling can blend it.
            out.raw = std::make_shared<const json>(key[1]);
            if (key[1].is_number())
              out.value[0] = key[1].get<float>();
            else
              track.numeric = false;
          }
          lastKey = std::max(lastKey, out.time);
          track.keys.push_back(std::move(out));
        }
        clip->tracks.push_back(std::move(track));
      }
    }
  }
  // With no length given, the clip ends at the latest key of all its tracks: tracks ending at 0.5
  // and 1.2 give 1.2. A clip without keys gets 0. A given length is kept even if keys lie beyond
  // it.
  if (!lengthGiven) clip->length = lastKey;
  return clip;
}

// Turns a state name into its place in `names`, or reports the fault and returns -1. The place is
// also the index into the controller's states, since both lists are filled in document order with
// one entry per element.
int StateIndex(const std::vector<std::string>& names, const json& v, FieldContext& ctx) {
  if (!v.is_string()) {
    ctx.Fail("expected a state name");
    return -1;
  }
  auto it = std::find(names.begin(), names.end(), v.get<std::string>());
  if (it == names.end()) {
    ctx.Fail("no state named '" + v.get<std::string>() + "'");
    return -1;
  }
  return static_cast<int>(it - names.begin());
}

}  // namespace

// How many floats of a key's value are in use. Rotation, alpha, active and component fields all
// fall under the default of one.
int AnimationTrack::Dimensions() const {
  switch (property) {
    case TrackProperty::Position:
      return 2;
    case TrackProperty::Scale:
      return 3;
    default:
      return 1;
  }
}

// Writes the value at `time` to `out`, which needs room for Dimensions() floats, and returns the
// index of the key in force. Through that index a caller can reach the raw JSON of a field that is
// not a number. The track must have at least one key.
size_t AnimationTrack::Sample(float time, float* out) const {
  const int dims = Dimensions();
  // The last key at or before `time`.
  auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                [](float t, const AnimationKey& k) { return t < k.time; });
  // Before the first key its value already holds, so nothing is extrapolated backwards.
  if (after == keys.begin()) {
    std::copy(keys.front().value, keys.front().value + dims, out);
    return 0;
  }
  size_t i = static_cast<size_t>(after - keys.begin()) - 1;
  const AnimationKey& a = keys[i];
  // The key's own value is held after the last key, after a step key, and between keys of a field
  // that is not wholly numeric.
  bool blends = i + 1 < keys.size() && !a.step && (property != TrackProperty::Field || numeric);
  if (!blends) {
    std::copy(a.value, a.value + dims, out);
    return i;
  }
  const AnimationKey& b = keys[i + 1];
  float span = b.time - a.time;
  // Keys of 10 at time 0 and 20 at time 2 give f = 0.25 and the value 12.5 at time 0.5. The search
  // puts b after `time` and a not after it, so the span is positive, and the 1 only guards the
  // division.
  float f = span > 0.0f ? (time - a.time) / span : 1.0f;
  for (int d = 0; d < dims; ++d) out[d] = a.value[d] + (b.value[d] - a.value[d]) * f;
  return i;
}

// A linear search that returns -1 when no state has the name.
int AnimatorController::FindState(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

bool AnimatorController::HasTrigger(std::string_view trigger) const {
  for (const auto& t : transitions)
    if (t.trigger == trigger) return true;
  return false;
}

std::shared_ptr<const AnimatorController> AnimatorController::Read(const json& doc,
                                                                   FieldContext& ctx) {
  // Faults go to a list of their own, so the test at the end sees only those of this controller
  // and not what the caller's list already held.
  DocErrors errors;
  FieldContext local = ctx.Apart(errors);
  auto controller = std::make_shared<AnimatorController>();
  controller->source = ctx.Where();
  if (!doc.is_object()) {
    // Reported straight to the caller's context, because this early return skips the step that
    // passes on the local list.
    ctx.Fail(std::string("expected a controller object, got ") + JsonTypeName(doc));
    return nullptr;
  }
  CheckKeys(doc, {"defaultState", "clips", "states", "transitions"}, local);

  std::map<std::string, std::shared_ptr<const AnimationClip>> clips;
  if (doc.contains("clips")) {
    FieldContext cc = local.Member("clips");
    if (!doc["clips"].is_object())
      cc.Fail("expected an object of named clips");
    else
      for (auto& [name, clip] : doc["clips"].items()) {
        FieldContext at = cc.Member(name);
        // Stored even when null, so a state that names a broken clip does not add a second,
        // misleading "no clip named" error.
        clips[name] = ReadClip(clip, name, at);
      }
  }

  FieldContext sc = local.Member("states");
  if (!doc.contains("states") || !doc["states"].is_array() || doc["states"].empty()) {
    sc.Fail("expected a list of at least one state");
  } else {
    const json& states = doc["states"];
    // All names are gathered before any state is read, so `next` can point to a state further
    // down. A missing name becomes an empty string, which keeps the positions in step.
    std::vector<std::string> names;
    for (size_t i = 0; i < states.size(); ++i) {
      const json& s = states[i];
      names.push_back(s.is_object() && s.contains("name") && s["name"].is_string()
                          ? s["name"].get<std::string>()
                          : std::string());
    }
    for (size_t i = 0; i < states.size(); ++i) {
      FieldContext at = sc.Element(i);
      const json& s = states[i];
      AnimatorState state;
      if (!s.is_object()) {
        at.Fail("expected a state object");
        // An empty state takes the place of the bad one, so that the indices found through `names`
        // still match.
        controller->states.push_back(state);
        continue;
      }
      CheckKeys(s, {"name", "clip", "next", "speed"}, at);
      state.name = names[i];
      if (state.name.empty())
        at.Member("name").Fail("required text is missing");
      else if (std::count(names.begin(), names.end(), state.name) > 1)
        at.Member("name").Fail("another state has the name '" + state.name + "'");
      if (s.contains("clip")) {
        FieldContext clipCtx = at.Member("clip");
        const json& c = s["clip"];
        // A text refers to a named clip, which several states may share. Anything else is read as
        // a clip written in place, and it takes the state's name.
        if (c.is_string()) {
          auto it = clips.find(c.get<std::string>());
          if (it == clips.end())
            clipCtx.Fail("no clip named '" + c.get<std::string>() + "'");
          else
            state.clip = it->second;
        } else {
          state.clip = ReadClip(c, state.name, clipCtx);
        }
      }
      if (s.contains("next")) {
        FieldContext nc = at.Member("next");
        state.next = StateIndex(names, s["next"], nc);
      }
      if (s.contains("speed")) {
        FieldContext spc = at.Member("speed");
        if (ReadFloat(s["speed"], state.speed, spc) && state.speed < 0.0f)
          spc.Fail("must not be negative");
      }
      controller->states.push_back(std::move(state));
    }
    if (doc.contains("defaultState")) {
      FieldContext dc = local.Member("defaultState");
      int d = StateIndex(names, doc["defaultState"], dc);
      // A missing or unknown default leaves the controller's initial value. An unknown one has
      // also been reported, so the controller is refused anyway.
      if (d >= 0) controller->defaultState = d;
    }
    if (doc.contains("transitions")) {
      FieldContext tc = local.Member("transitions");
      const json& list = doc["transitions"];
      if (!list.is_array()) {
        tc.Fail("expected a list of transitions");
      } else {
        for (size_t i = 0; i < list.size(); ++i) {
          FieldContext at = tc.Element(i);
          const json& t = list[i];
          if (!t.is_object()) {
            at.Fail("expected a transition object");
            continue;
          }
          CheckKeys(t, {"trigger", "from", "to"}, at);
          AnimatorTransition tr;
          FieldContext trig = at.Member("trigger");
          if (!t.contains("trigger") || !t["trigger"].is_string() ||
              t["trigger"].get<std::string>().empty())
            trig.Fail("required trigger name is missing");
          else
            tr.trigger = t["trigger"].get<std::string>();
          // An absent `from` is no fault and leaves the field at its initial value, whereas
          // `trigger` and `to` are required.
          if (t.contains("from")) {
            FieldContext fc = at.Member("from");
            tr.from = StateIndex(names, t["from"], fc);
          }
          FieldContext to = at.Member("to");
          if (!t.contains("to"))
            to.Fail("required state name is missing");
          else
            tr.to = StateIndex(names, t["to"], to);
          controller->transitions.push_back(tr);
        }
      }
    }
  }
  // The local faults are handed to the caller before the result is decided, so a null return comes
  // with its reasons.
  ctx.Report(errors);
  if (!errors.empty()) return nullptr;
  return controller;
}

// A name such as "Door" becomes the asset path "Animators/Door". Returns null when the name is not
// valid, or the document is absent, cannot be loaded or has a fault in it.
std::shared_ptr<const AnimatorController> AnimatorController::Load(Engine& engine,
                                                                   std::string_view name,
                                                                   DocErrors& errors) {
  std::string path = "Animators/" + std::string(name);
  Resources& res = engine.GetResources();
  // Tested before the name is used to look for or open a file.
  if (!Resources::IsSafePath(path)) {
    errors.push_back(
        {"", "", "", "controller '" + std::string(name) + "': not a valid asset name"});
    return nullptr;
  }
  // Used only in messages, so that an error names the file; the document itself is loaded by its
  // asset path.
  std::string file = res.FilePath("resources/" + path + ".json");
  if (!res.Exists(path)) {
    errors.push_back(
        {"", "", "",
         "controller '" + std::string(name) + "': no such asset (looked for " + file + ")"});
    return nullptr;
  }
  std::shared_ptr<const Document> doc = res.Load(path, errors);
  if (!doc) return nullptr;
  FieldContext ctx({file, "", "", ""}, errors, {}, &engine);
  return Read(doc->Root(), ctx);
}

}  // namespace fl
