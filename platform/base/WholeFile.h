#pragma once
// Writing a file whole or not at all, for files the game makes for the player (screenshots):
// a write that fails (a full disk, a device that takes nothing) is an error with its reason,
// and never leaves part of a file under the name.

#include <string>
#include <string_view>

namespace fl {

// Writes `bytes` as the file `path`. A file, or a new name, is written beside it under a name
// of its own and renamed into place, so `path` holds the old file or all of the new one (a
// link to a file stays a link, and the file it names takes the bytes; a replaced file keeps
// its permissions). A device or a pipe (/dev/stdout) is written in place. False, with a
// reason that names `path` in `error`, when not every byte arrived.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace fl
