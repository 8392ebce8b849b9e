#pragma once
// How document values become field values. One specialisation per field type; modules
// that add types (sprites, clips, emitter settings) add their own next to the type.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Math.h"
#include "platform/base/Ref.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Object.h"
#include "platform/documents/FieldContext.h"

namespace fl {

const char* JsonTypeName(const nlohmann::json& v);

template <>
struct FieldCodec<bool> {
  static void Read(const nlohmann::json& v, bool& out, FieldContext& ctx) {
    if (!v.is_boolean())
      return ctx.Fail(std::string("expected true or false, got ") + JsonTypeName(v));
    out = v.get<bool>();
  }
};

template <>
struct FieldCodec<int32_t> {
  static void Read(const nlohmann::json& v, int32_t& out, FieldContext& ctx) {
    if (v.is_number_integer()) {
      auto n = v.get<int64_t>();
      if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        return ctx.Fail("integer out of the 32-bit range");
      out = static_cast<int32_t>(n);
      return;
    }
    if (v.is_number_float()) {
      double d = v.get<double>();
      if (d == std::floor(d) && std::fabs(d) < 2147483648.0) {
        out = static_cast<int32_t>(d);
        return;
      }
    }
    ctx.Fail(std::string("expected an integer, got ") + JsonTypeName(v));
  }
};

template <>
struct FieldCodec<float> {
  static void Read(const nlohmann::json& v, float& out, FieldContext& ctx) {
    if (!v.is_number()) return ctx.Fail(std::string("expected a number, got ") + JsonTypeName(v));
    out = v.get<float>();
  }
};

template <>
struct FieldCodec<std::string> {
  static void Read(const nlohmann::json& v, std::string& out, FieldContext& ctx) {
    if (!v.is_string()) return ctx.Fail(std::string("expected a text, got ") + JsonTypeName(v));
    out = v.get<std::string>();
  }
};

template <>
struct FieldCodec<Vec2> {
  static void Read(const nlohmann::json& v, Vec2& out, FieldContext& ctx) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      return ctx.Fail("expected [x, y]");
    out = {v[0].get<float>(), v[1].get<float>()};
  }
};

template <>
struct FieldCodec<Vec3> {
  static void Read(const nlohmann::json& v, Vec3& out, FieldContext& ctx) {
    if (!v.is_array() || (v.size() != 2 && v.size() != 3)) return ctx.Fail("expected [x, y, z]");
    for (const auto& e : v)
      if (!e.is_number()) return ctx.Fail("expected [x, y, z]");
    out = {v[0].get<float>(), v[1].get<float>(), v.size() == 3 ? v[2].get<float>() : 0.0f};
  }
};

// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] with components 0..1.
template <>
struct FieldCodec<Color> {
  static void Read(const nlohmann::json& v, Color& out, FieldContext& ctx);
};

template <>
struct FieldCodec<Ref<Object>> {
  static void Read(const nlohmann::json& v, Ref<Object>& out, FieldContext& ctx) {
    if (v.is_null()) return out.Reset();
    if (!v.is_string()) return ctx.Fail("expected the path of an object in this document");
    Ref<Object>* target = &out;
    ctx.ResolveLater(v.get<std::string>(), [target](Object* o) {
      *target = o;
      return true;
    });
  }
};

// A reference to a component: the path of its object; the object must carry one.
template <class C>
requires std::is_base_of_v<Component, C>
struct FieldCodec<Ref<C>> {
  static void Read(const nlohmann::json& v, Ref<C>& out, FieldContext& ctx) {
    if (v.is_null()) return out.Reset();
    if (!v.is_string()) return ctx.Fail("expected the path of an object in this document");
    Ref<C>* target = &out;
    ctx.ResolveLater(v.get<std::string>(), [target](Object* o) {
      C* c = o->GetComponent<C>();
      *target = c;
      return c != nullptr;
    });
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(const nlohmann::json& v, std::vector<T>& out, FieldContext& ctx) {
    if (!v.is_array()) return ctx.Fail(std::string("expected a list, got ") + JsonTypeName(v));
    out.clear();
    out.resize(v.size());  // sized first: deferred references point into the elements
    for (size_t i = 0; i < v.size(); ++i) {
      FieldContext element = ctx.Element(i);
      FieldCodec<T>::Read(v[i], out[i], element);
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
    for (const auto& [name, value] : EnumNames<E>::names) {
      if (v.is_string() && v.get<std::string>() == name) {
        out = value;
        return;
      }
      list += (list.empty() ? "" : ", ") + std::string(name);
    }
    ctx.Fail("expected one of " + list);
  }
};

}  // namespace fl
