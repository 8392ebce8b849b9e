/*
 * Turns asset names into parsed, shared documents. Names given to Load and LoadScene pass
 * IsSafePath, become a file under the asset root and end in LoadFile, which keeps parsed documents
 * in cache_ by file name. LoadPrefab builds on Load: a document with a "base" is merged with that
 * base, recursively, and the result is kept in prefabs_ under the prefab's path. The overloads
 * without an error list run the reporting ones and log what those gathered.
 */
#include "platform/documents/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/documents/PrefabVariant.h"

namespace fl {

namespace fs = std::filesystem;

namespace {
// Asset names come from stored texts and the command line: one too long to be a file name
// is simply not there, never an exception out of the engine.
bool FileExists(const std::string& file) {
  std::error_code ec;
  // The error_code overload returns false on a failed query, such as a name that is too long,
  // where the plain one would throw.
  return fs::exists(file, ec);
}
}  // namespace

Resources::Resources(std::string assetRoot) : root_(std::move(assetRoot)) {}

std::string Resources::FilePath(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

// Walks the path one part at a time: "Crackers/12" gives "Crackers", then "12", and passes. "a//b"
// fails on its empty part and "a/../b" on "..". The character list also shuts out backslashes,
// colons and bytes beyond ASCII.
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
    // The last part has no slash after it; without this break, npos + 1 would wrap to 0 and the
    // walk would start over.
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

namespace {
// The loaders that log: what the game uses when a missing asset has a fallback.
std::shared_ptr<const Document> Logged(std::shared_ptr<const Document> doc,
                                       const DocErrors& errors) {
  LogErrors(errors);
  return doc;
}
}  // namespace

// Takes the file name as given, with no path check. A failed read is not cached, so the next call
// reads the file again and reports its errors again.
std::shared_ptr<const Document> Resources::LoadFile(const std::string& file, DocErrors& errors) {
  if (auto it = cache_.find(file); it != cache_.end()) return it->second;
  std::shared_ptr<const Document> doc = ReadDocument(file, errors);
  if (doc) cache_.emplace(file, doc);
  return doc;
}

std::shared_ptr<const Document> Resources::Load(std::string_view path, DocErrors& errors) {
  if (!IsSafePath(path)) {
    errors.push_back({"", "", "", "resource '" + std::string(path) + "': not a valid asset path"});
    return nullptr;
  }
  std::string file = FilePath("resources/" + std::string(path) + ".json");
  // The cache is asked first, so a document already parsed needs no look at the disk.
  if (!cache_.count(file) && !FileExists(file)) {
    errors.push_back(
        {"", "", "",
         "resource '" + std::string(path) + "': no such asset (looked for " + file + ")"});
    return nullptr;
  }
  return LoadFile(file, errors);
}

std::shared_ptr<const Document> Resources::LoadPrefab(std::string_view path, DocErrors& errors) {
  std::vector<std::string> chain;
  return LoadPrefab(path, chain, errors);
}

// `chain` holds the variants whose bases are being loaded, to catch a base that leads back.
std::shared_ptr<const Document> Resources::LoadPrefab(std::string_view path,
                                                      std::vector<std::string>& chain,
                                                      DocErrors& errors) {
  // Holds merged variants only; a prefab without a base is returned below straight from Load,
  // which has its own cache.
  if (auto it = prefabs_.find(path); it != prefabs_.end()) return it->second;
  std::shared_ptr<const Document> doc = Load(path, errors);
  if (!doc || !doc->Root().is_object() || !doc->Root().contains("base")) return doc;

  const auto& field = doc->Root()["base"];
  // Adds an error at this document's "base" key. When a base fails further down, each variant on
  // the way back up adds its own line after the first cause.
  auto fail = [&](std::string message) {
    errors.push_back({doc->file, "", "base", std::move(message)});
    return nullptr;
  };
  if (!field.is_string()) return fail("expected the path of a prefab");
  const std::string base = field.get<std::string>();
  // Pushed before the search so that a prefab naming itself is caught too. If A is based on B and
  // B on A, the chain is A, B when base A turns up, and the message reads "A -> B -> A".
  chain.emplace_back(path);
  if (std::find(chain.begin(), chain.end(), base) != chain.end()) {
    std::string loop;
    for (auto& p : chain) loop += p + " -> ";
    return fail("the bases lead back to themselves: " + loop + base);
  }
  // The base comes back with its own bases already applied, so one ApplyVariant per level is
  // enough.
  std::shared_ptr<const Document> baseDoc = LoadPrefab(base, chain, errors);
  chain.pop_back();
  if (!baseDoc) return fail("base '" + base + "' cannot be loaded");
  // The caller's list may already hold errors from elsewhere, so failure is judged by whether the
  // merge made it grow, not by whether it is empty.
  size_t before = errors.size();
  nlohmann::json merged;
  ApplyVariant(baseDoc->Root(), doc->Root(), doc->file, errors, merged);
  // A variant with even one difference that could not be applied is dropped whole and not cached.
  if (errors.size() != before) return nullptr;
  // The merged document keeps the variant's file name, not the base's.
  auto variant = MakeDocument(doc->file, std::move(merged));
  prefabs_.emplace(std::string(path), variant);
  return variant;
}

std::shared_ptr<const Document> Resources::LoadScene(std::string_view name, DocErrors& errors) {
  if (!IsSafePath(name)) {
    errors.push_back({"", "", "", "scene '" + std::string(name) + "': not a valid scene name"});
    return nullptr;
  }
  std::string file = FilePath("scenes/" + std::string(name) + ".json");
  if (!cache_.count(file) && !FileExists(file)) {
    errors.push_back(
        {"", "", "", "scene '" + std::string(name) + "': no such scene (looked for " + file + ")"});
    return nullptr;
  }
  return LoadFile(file, errors);
}

std::shared_ptr<const Document> Resources::LoadFile(const std::string& file) {
  DocErrors errors;
  // `errors` goes to Logged by reference, so it sees what the load added, in whatever order the
  // arguments are evaluated.
  return Logged(LoadFile(file, errors), errors);
}

std::shared_ptr<const Document> Resources::Load(std::string_view path) {
  DocErrors errors;
  return Logged(Load(path, errors), errors);
}

std::shared_ptr<const Document> Resources::LoadPrefab(std::string_view path) {
  DocErrors errors;
  return Logged(LoadPrefab(path, errors), errors);
}

std::shared_ptr<const Document> Resources::LoadScene(std::string_view name) {
  DocErrors errors;
  return Logged(LoadScene(name, errors), errors);
}

bool Resources::Exists(std::string_view path) const {
  return IsSafePath(path) && FileExists(root_ + "/resources/" + std::string(path) + ".json");
}

bool Resources::SceneExists(std::string_view name) const {
  return IsSafePath(name) && FileExists(root_ + "/scenes/" + std::string(name) + ".json");
}

std::string Resources::DefaultRoot() {
  // A variable that is set but empty counts as unset. Otherwise its value is taken as it stands,
  // without checking that the folder exists.
  if (const char* env = std::getenv("FUSELIGHT_ASSETS"); env && *env) return env;
  // The folder the running program is in (Linux names it through /proc).
  std::error_code ec;
  // Where /proc cannot be read, `ec` is set and the source tree's folder is used.
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Beside it (a copied folder), then where an install puts them, relative to the program
    // so that an install runs from whatever prefix it was given.
    for (const fs::path& candidate :
         {program.parent_path() / "assets", program.parent_path() / FL_INSTALLED_ASSETS}) {
      // A candidate counts only if it has a "scenes" entry, so an unrelated folder named "assets"
      // is passed over.
      if (fs::exists(candidate / "scenes", ec)) return candidate.lexically_normal().string();
    }
  }
  return FL_SOURCE_ASSET_DIR;
}

}  // namespace fl
