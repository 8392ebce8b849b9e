#pragma once
// Assets by path. Resources ("Crackers/12", "Lighters/Lighter1", "Alert", "Body") live
// under <assets>/resources/<path>.json, scenes under <assets>/scenes/<name>.json. Parsed
// documents are cached; a missing or malformed file is logged once per load and yields
// null, so callers choose their own fallback.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/documents/Document.h"

namespace fl {

class Resources {
 public:
  explicit Resources(std::string assetRoot);

  const std::string& Root() const { return root_; }
  std::string FilePath(std::string_view relative) const;

  // Each loader gives null when the asset is missing or broken, with what is wrong in
  // `errors`; without `errors` it logs them instead.
  std::shared_ptr<const Document> Load(std::string_view path, DocErrors& errors);
  std::shared_ptr<const Document> Load(std::string_view path);
  // A prefab, with its base applied if it names one (see PrefabVariant.h).
  std::shared_ptr<const Document> LoadPrefab(std::string_view path, DocErrors& errors);
  std::shared_ptr<const Document> LoadPrefab(std::string_view path);
  std::shared_ptr<const Document> LoadScene(std::string_view name, DocErrors& errors);
  std::shared_ptr<const Document> LoadScene(std::string_view name);
  std::shared_ptr<const Document> LoadFile(const std::string& file, DocErrors& errors);
  std::shared_ptr<const Document> LoadFile(const std::string& file);
  bool Exists(std::string_view path) const;
  bool SceneExists(std::string_view name) const;

  // Asset paths are built from stored texts; only plain relative names are accepted,
  // so a stored value cannot reach outside the asset folder.
  static bool IsSafePath(std::string_view path);

  // The folder the game's assets are in: $FUSELIGHT_ASSETS, next to the executable, where
  // `cmake --install` puts them relative to it (share/fuselight/assets), or the source tree
  // the build came from.
  static std::string DefaultRoot();

 private:
  std::shared_ptr<const Document> LoadPrefab(std::string_view path, std::vector<std::string>& chain,
                                             DocErrors& errors);

  std::string root_;
  std::map<std::string, std::shared_ptr<const Document>, std::less<>> cache_;
  std::map<std::string, std::shared_ptr<const Document>, std::less<>> prefabs_;
};

}  // namespace fl
