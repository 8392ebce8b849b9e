#pragma once
// PNG files, read and written by the device backend's image library.

#include <string>

#include "platform/render/Pixels.h"

namespace fl {

// False, with the reason in `error`, when the file cannot be written.
bool SavePng(const Pixels& pixels, const std::string& path, std::string& error);
// An empty picture, with the reason in `error`, when the file cannot be read.
Pixels LoadPng(const std::string& path, std::string& error);

}  // namespace fl
