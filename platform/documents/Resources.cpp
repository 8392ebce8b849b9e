#include "platform/documents/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <SDL.h>

#include "platform/base/Log.h"

namespace fl {

namespace fs = std::filesystem;

Resources::Resources(std::string assetRoot) : root_(std::move(assetRoot)) {}

std::string Resources::FilePath(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part =
        path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-' || c == '.' || c == ' ';
      if (!ok) return false;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::shared_ptr<const Document> Resources::LoadFile(const std::string& file) {
  if (auto it = cache_.find(file); it != cache_.end()) return it->second;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Error("asset " + file + ": cannot be read (missing or no permission)");
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto doc = std::make_shared<Document>();
  doc->file = file;
  doc->root = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (doc->root.is_discarded()) {
    // Parse again with exceptions only to learn where it broke.
    std::string where;
    try {
      [[maybe_unused]] auto ignored = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
      where = std::string(": ") + e.what();
    }
    Log::Error("asset " + file + ": not valid JSON" + where);
    return nullptr;
  }
  cache_.emplace(file, doc);
  return doc;
}

std::shared_ptr<const Document> Resources::Load(std::string_view path) {
  if (!IsSafePath(path)) {
    Log::Error("resource '" + std::string(path) + "': not a valid asset path");
    return nullptr;
  }
  std::string file = FilePath("resources/" + std::string(path) + ".json");
  if (!cache_.count(file) && !fs::exists(file)) {
    Log::Error("resource '" + std::string(path) + "': no such asset (looked for " + file + ")");
    return nullptr;
  }
  return LoadFile(file);
}

bool Resources::Exists(std::string_view path) const {
  return IsSafePath(path) && fs::exists(root_ + "/resources/" + std::string(path) + ".json");
}

bool Resources::SceneExists(std::string_view name) const {
  return IsSafePath(name) && fs::exists(root_ + "/scenes/" + std::string(name) + ".json");
}

std::shared_ptr<const Document> Resources::LoadScene(std::string_view name) {
  if (!IsSafePath(name)) {
    Log::Error("scene '" + std::string(name) + "': not a valid scene name");
    return nullptr;
  }
  std::string file = FilePath("scenes/" + std::string(name) + ".json");
  if (!cache_.count(file) && !fs::exists(file)) {
    Log::Error("scene '" + std::string(name) + "': no such scene (looked for " + file + ")");
    return nullptr;
  }
  return LoadFile(file);
}

std::string Resources::DefaultRoot() {
  if (const char* env = std::getenv("FUSELIGHT_ASSETS"); env && *env) return env;
  if (char* base = SDL_GetBasePath()) {
    std::string beside = std::string(base) + "assets";
    SDL_free(base);
    if (fs::exists(beside + "/scenes")) return beside;
  }
  return FL_SOURCE_ASSET_DIR;
}

}  // namespace fl
