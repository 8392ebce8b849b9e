#pragma once
// How document values become field values. One specialisation per field type; modules
// that add types (sprites, clips, emitter settings) add their own next to the type.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"
#include "platform/base/Ref.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Object.h"
#include "platform/documents/FieldContext.h"

namespace fl {

const char* JsonTypeName(const nlohmann::json& v);

// What the templates below need to know of a value, so that this header does not need the
// whole JSON library.
namespace json_value {
bool IsNull(const nlohmann::json& v);
// The text, or null when the value is not one.
const std::string* Text(const nlohmann::json& v);
// The number of elements, or -1 when the value is not a list.
long ListSize(const nlohmann::json& v);
const nlohmann::json& Element(const nlohmann::json& v, size_t index);
}  // namespace json_value

template <>
struct FieldCodec<bool> {
  static void Read(const nlohmann::json& v, bool& out, FieldContext& ctx);
};

template <>
struct FieldCodec<int32_t> {
  static void Read(const nlohmann::json& v, int32_t& out, FieldContext& ctx);
};

template <>
struct FieldCodec<float> {
  static void Read(const nlohmann::json& v, float& out, FieldContext& ctx);
};

template <>
struct FieldCodec<std::string> {
  static void Read(const nlohmann::json& v, std::string& out, FieldContext& ctx);
};

template <>
struct FieldCodec<Vec2> {
  static void Read(const nlohmann::json& v, Vec2& out, FieldContext& ctx);
};

template <>
struct FieldCodec<Vec3> {
  static void Read(const nlohmann::json& v, Vec3& out, FieldContext& ctx);
};

// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] with components 0..1.
template <>
struct FieldCodec<Color> {
  static void Read(const nlohmann::json& v, Color& out, FieldContext& ctx);
};

template <>
struct FieldCodec<Ref<Object>> {
  static void Read(const nlohmann::json& v, Ref<Object>& out, FieldContext& ctx);
};

// A reference to a component: the path of its object; the object must carry one.
template <class C>
requires std::is_base_of_v<Component, C>
struct FieldCodec<Ref<C>> {
  static void Read(const nlohmann::json& v, Ref<C>& out, FieldContext& ctx) {
    if (json_value::IsNull(v)) return out.Reset();
    const std::string* path = json_value::Text(v);
    if (!path) return ctx.Fail("expected the path of an object in this document");
    Ref<C>* target = &out;
    ctx.ResolveLater(*path, [target](Object* o) {
      C* c = o->GetComponent<C>();
      *target = c;
      return c != nullptr;
    });
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(const nlohmann::json& v, std::vector<T>& out, FieldContext& ctx) {
    const long size = json_value::ListSize(v);
    if (size < 0) return ctx.Fail(std::string("expected a list, got ") + JsonTypeName(v));
    out.clear();
    out.resize(static_cast<size_t>(size));  // sized first: deferred references point into them
    for (size_t i = 0; i < out.size(); ++i) {
      FieldContext element = ctx.Element(i);
      FieldCodec<T>::Read(json_value::Element(v, i), out[i], element);
    }
  }
};

// Enumerations are written by name. Specialise EnumNames<E> with
//   static constexpr std::pair<const char*, E> names[] = {{"Horizontal", E::Horizontal}, ...};
template <class E>
struct EnumNames;

template <class E>
requires std::is_enum_v<E> && requires {
  EnumNames<E>::names;
}
struct FieldCodec<E> {
  static void Read(const nlohmann::json& v, E& out, FieldContext& ctx) {
    std::string list;
    const std::string* text = json_value::Text(v);
    for (const auto& [name, value] : EnumNames<E>::names) {
      if (text && *text == name) {
        out = value;
        return;
      }
      list += (list.empty() ? "" : ", ") + std::string(name);
    }
    ctx.Fail("expected one of " + list);
  }
};

}  // namespace fl
