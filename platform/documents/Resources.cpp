#include "platform/documents/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/Log.h"
#include "platform/documents/PrefabVariant.h"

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

std::shared_ptr<const Document> Resources::LoadPrefab(std::string_view path) {
  std::vector<std::string> chain;
  return LoadPrefab(path, chain);
}

// `chain` holds the variants whose bases are being loaded, to catch a base that leads back.
std::shared_ptr<const Document> Resources::LoadPrefab(std::string_view path,
                                                      std::vector<std::string>& chain) {
  if (auto it = prefabs_.find(path); it != prefabs_.end()) return it->second;
  std::shared_ptr<const Document> doc = Load(path);
  if (!doc || !doc->root.is_object() || !doc->root.contains("base")) return doc;

  const auto& field = doc->root["base"];
  const std::string where = doc->file + ": field 'base'";
  if (!field.is_string()) {
    Log::Error(where + ": expected the path of a prefab");
    return nullptr;
  }
  const std::string base = field.get<std::string>();
  chain.emplace_back(path);
  if (std::find(chain.begin(), chain.end(), base) != chain.end()) {
    std::string loop;
    for (auto& p : chain) loop += p + " -> ";
    Log::Error(where + ": the bases lead back to themselves: " + loop + base);
    return nullptr;
  }
  std::shared_ptr<const Document> baseDoc = LoadPrefab(base, chain);
  chain.pop_back();
  if (!baseDoc) {
    Log::Error(where + ": base '" + base + "' cannot be loaded");
    return nullptr;
  }
  std::vector<std::string> errors;
  auto merged = std::make_shared<Document>();
  merged->file = doc->file;
  merged->root = ApplyVariant(baseDoc->root, doc->root, doc->file, errors);
  if (!errors.empty()) {
    for (auto& e : errors) Log::Error(e);
    return nullptr;
  }
  prefabs_.emplace(std::string(path), merged);
  return merged;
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
  // The folder the running program is in (Linux names it through /proc).
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::string beside = (program.parent_path() / "assets").string();
    if (fs::exists(beside + "/scenes", ec)) return beside;
  }
  return FL_SOURCE_ASSET_DIR;
}

}  // namespace fl
