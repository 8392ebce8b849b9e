/*
 * Converts single JSON values into field values, one Read per field type. Each Read checks the
 * value's form first and writes the field only when it fits; otherwise it reports through the
 * context and the field keeps what it had. A reference is the exception in timing: its path is
 * handed to the context and the field is set later. The small json_value helpers let the templates
 * in the header inspect values without including the whole JSON library.
 */
#include "platform/documents/FieldCodec.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace fl {

// The wording is meant to follow "got " in an error. The parser's number form decides between the
// last two: 3 is "an integer" but 3.0 is "a number".
const char* JsonTypeName(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "true/false";
    case nlohmann::json::value_t::string:
      return "a text";
    case nlohmann::json::value_t::array:
      return "a list";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "an integer";
    default:
      return "an unsupported value";
  }
}

namespace json_value {
bool IsNull(const nlohmann::json& v) {
  return v.is_null();
}
const std::string* Text(const nlohmann::json& v) {
  // Points into the value itself, so it is good only while that value lives unchanged.
  return v.is_string() ? v.get_ptr<const std::string*>() : nullptr;
}
long ListSize(const nlohmann::json& v) {
  // An empty list gives 0, which keeps it distinct from the -1 of a value that is no list.
  return v.is_array() ? static_cast<long>(v.size()) : -1;
}
const nlohmann::json& Element(const nlohmann::json& v, size_t index) {
  // There is no bounds check on a const value, so the index must be below ListSize.
  return v[index];
}
}  // namespace json_value

void FieldCodec<bool>::Read(const nlohmann::json& v, bool& out, FieldContext& ctx) {
  if (!v.is_boolean())
    return ctx.Fail(std::string("expected true or false, got ") + JsonTypeName(v));
  out = v.get<bool>();
}

void FieldCodec<int32_t>::Read(const nlohmann::json& v, int32_t& out, FieldContext& ctx) {
  if (v.is_number_integer()) {
    // One beyond int64 is kept unsigned, and would read as a negative int64.
    if (v.is_number_unsigned() && v.get<uint64_t>() > std::numeric_limits<int32_t>::max())
      return ctx.Fail("integer out of the 32-bit range");
    auto n = v.get<int64_t>();
    // Catches what the unsigned test cannot, chiefly negatives: 3000000000 is refused above,
    // -3000000000 here.
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
      return ctx.Fail("integer out of the 32-bit range");
    out = static_cast<int32_t>(n);
    return;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // A whole number written with a fraction is accepted, so 5.0 reads as 5, while 5.5 falls
    // through to the error. The magnitude test keeps the cast within int32_t, where it is defined.
    if (d == std::floor(d) && std::fabs(d) < 2147483648.0) {
      out = static_cast<int32_t>(d);
      return;
    }
  }
  ctx.Fail(std::string("expected an integer, got ") + JsonTypeName(v));
}

void FieldCodec<float>::Read(const nlohmann::json& v, float& out, FieldContext& ctx) {
  // Integers pass as well, so a document may write 3 for 3.0.
  if (!v.is_number()) return ctx.Fail(std::string("expected a number, got ") + JsonTypeName(v));
  out = v.get<float>();
}

void FieldCodec<std::string>::Read(const nlohmann::json& v, std::string& out, FieldContext& ctx) {
  if (!v.is_string()) return ctx.Fail(std::string("expected a text, got ") + JsonTypeName(v));
  out = v.get<std::string>();
}

void FieldCodec<Vec2>::Read(const nlohmann::json& v, Vec2& out, FieldContext& ctx) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    return ctx.Fail("expected [x, y]");
  out = {v[0].get<float>(), v[1].get<float>()};
}

void FieldCodec<Vec3>::Read(const nlohmann::json& v, Vec3& out, FieldContext& ctx) {
  if (!v.is_array() || (v.size() != 2 && v.size() != 3)) return ctx.Fail("expected [x, y, z]");
  for (const auto& e : v)
    if (!e.is_number()) return ctx.Fail("expected [x, y, z]");
  // Two elements are enough, with z taken as 0: [4, 5] reads as (4, 5, 0).
  out = {v[0].get<float>(), v[1].get<float>(), v.size() == 3 ? v[2].get<float>() : 0.0f};
}

void FieldCodec<Ref<Object>>::Read(const nlohmann::json& v, Ref<Object>& out, FieldContext& ctx) {
  // Null clears the reference at once, with nothing to resolve.
  if (v.is_null()) return out.Reset();
  if (!v.is_string()) return ctx.Fail("expected the path of an object in this document");
  // The callback writes through this address after Read has returned, so the field must not move
  // or be freed before the references are resolved.
  Ref<Object>* target = &out;
  ctx.ResolveLater(v.get<std::string>(), [target](Object* o) {
    *target = o;
    // Any object will do here, unlike a component reference, whose callback returns false when the
    // component is absent.
    return true;
  });
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void FieldCodec<Color>::Read(const nlohmann::json& v, Color& out, FieldContext& ctx) {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float c[4] = {1, 1, 1, 1};
      bool ok = true;
      // Each step reads the two digits after position i into channel i / 2. "#FF8000" gives
      // 255/255 = 1, 128/255 = about 0.5 and 0; alpha keeps its initial 1, as only the
      // nine-character form has a fourth pair.
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = HexDigit(s[i + 1]), lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
        if (hi < 0 || lo < 0)
          ok = false;
        else
          c[i / 2] = (hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        out = {c[0], c[1], c[2], c[3]};
        return;
      }
    }
  } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    bool ok = true;
    for (auto& e : v) ok = ok && e.is_number();
    if (ok) {
      out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
             v.size() == 4 ? v[3].get<float>() : 1.0f};
      return;
    }
  }
  // Reached by each rejected form, including a string of the right length with a bad digit, so
  // they share one message.
  ctx.Fail("expected a colour: \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] from 0 to 1");
}

}  // namespace fl
