#pragma once
// UTF-8 helpers for text that comes from documents, stored values and game code: it may
// hold broken byte sequences, and text layout must never cut a character in half.

#include <cstddef>
#include <string>
#include <string_view>

namespace fl {

// `text` with every invalid or truncated byte sequence replaced by U+FFFD, so that what
// follows can step through it character by character. Valid text comes back unchanged.
std::string Utf8Sanitize(std::string_view text);

// The byte index just past the character that starts at `index` of valid UTF-8 text
// (text.size() at most).
size_t Utf8Next(std::string_view text, size_t index);

}  // namespace fl
