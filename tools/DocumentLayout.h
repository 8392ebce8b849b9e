#pragma once
// The one layout of the game's JSON documents (scenes, prefabs, emitters, sound recipes, the
// catalogue), written by tools/format_documents.cpp and checked by a test, so that a scene
// reads in a screenful of lines and a hand edit shows up in a review as what it changed:
//
//   {
//     "name": "Play",
//     "pos": [0, -200],
//     "components": [
//       {"type": "Image", "sprite": "ui/button_green"},
//       {
//         "type": "Button",
//         "onClick": [
//           {"target": "Home", "op": "Play"}
//         ]
//       }
//     ]
//   }
//
// Two spaces a level and one member or element a line, except that a list or object holding
// only plain values (numbers, texts, true, false, null) goes on one line when that line fits
// in kLineWidth columns. Keys keep the order they were written in; a number is written the
// shortest way that reads back as the same number (0.50 becomes 0.5), and a text keeps every
// character as it is (UTF-8, escaped only where JSON must).

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace document_layout {

using Json = nlohmann::ordered_json;

// Wide enough for a row of the catalogue (a cracker's number, name, panel, class and button
// picture) to stay one line.
inline constexpr size_t kLineWidth = 150;

namespace detail {

// Characters, not bytes: "₹" takes one column.
inline size_t Columns(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

inline std::string Scalar(const Json& v) {
  return v.dump(-1, ' ', false, Json::error_handler_t::strict);
}

inline bool AllPlain(const Json& v) {
  for (const auto& item : v)
    if (item.is_structured()) return false;
  return true;
}

inline std::string OneLine(const Json& v) {
  const bool list = v.is_array();
  std::string out = list ? "[" : "{";
  bool first = true;
  for (const auto& [key, item] : v.items()) {
    if (!first) out += ", ";
    first = false;
    if (!list) out += Scalar(Json(key)) + ": ";
    out += Scalar(item);
  }
  return out + (list ? "]" : "}");
}

// `v` laid out at nesting `indent` (in spaces), starting in column `column` of its line.
inline std::string Layout(const Json& v, size_t indent, size_t column) {
  if (!v.is_structured() || v.empty()) return Scalar(v);
  if (AllPlain(v)) {
    std::string line = OneLine(v);
    if (column + Columns(line) + 1 <= kLineWidth) return line;  // + 1: a comma may follow
  }
  const bool list = v.is_array();
  const std::string inner(indent + 2, ' ');
  std::string out = list ? "[\n" : "{\n";
  bool first = true;
  for (const auto& [key, item] : v.items()) {
    if (!first) out += ",\n";
    first = false;
    std::string head = inner + (list ? "" : Scalar(Json(key)) + ": ");
    out += head + Layout(item, indent + 2, Columns(head));
  }
  return out + "\n" + std::string(indent, ' ') + (list ? "]" : "}");
}

}  // namespace detail

// The text of `document` in the layout, ending in a newline.
inline std::string Lay(const Json& document) {
  return detail::Layout(document, 0, 0) + "\n";
}

// Reads `text` as JSON; a discarded value (is_discarded()) when it is none.
inline Json Read(const std::string& text) {
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace document_layout
