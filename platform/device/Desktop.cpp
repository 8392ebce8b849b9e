/*
 * Wraps SDL for needs outside an engine: the data folder, an error box and the final shutdown.
 */
#include "platform/device/Desktop.h"

#include <SDL.h>

namespace fl {

std::string UserDataFolder(const std::string& app) {
  char* path = SDL_GetPrefPath("", app.c_str());
  if (!path) return "";
  std::string dir(path);
  SDL_free(path);
  // SDL ends the path with a separator; callers get it without.
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir;
}

void ShowStartFailure(const std::string& title, const std::string& message) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}

void ShutDownDevice() {
  SDL_Quit();
}

}  // namespace fl
