// A document, any text, built into a headless engine of the game as a scene or a prefab would
// be, among the game's own assets: it is built, woken and run for a few frames, or refused
// with the errors logged.
//
// The input is put in a folder of assets whose other folders are the game's own (linked), as
// scenes/Fuzz.json when it holds a list of objects and as resources/Fuzz.json otherwise, so
// that it goes through the same reader, prefab bases, pictures, sounds and component types
// as a real asset.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "app/GameComponents.h"

namespace {

namespace fs = std::filesystem;

class FuzzAssets {
 public:
  FuzzAssets() {
    std::string pattern = (fs::temp_directory_path() / "fl-fuzz-assets-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    const fs::path game = FL_SOURCE_ASSET_DIR;
    for (const auto& entry : fs::directory_iterator(game)) {
      const std::string name = entry.path().filename().string();
      if (name != "scenes" && name != "resources")
        fs::create_directory_symlink(entry, root_ / name);
    }
    // The game's own scenes and prefabs stay reachable, one by one, beside the input.
    for (const char* folder : {"scenes", "resources"}) {
      fs::create_directory(root_ / folder);
      for (const auto& entry : fs::directory_iterator(game / folder))
        fs::create_symlink(entry, root_ / folder / entry.path().filename());
    }
  }
  ~FuzzAssets() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Root() const { return root_.string(); }
  void Write(const char* relative, std::string_view text) const {
    std::ofstream(root_ / relative, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
  }

 private:
  fs::path root_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fl::Log::SetQuiet(true);  // a refused document logs; millions of them would drown the run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzAssets assets;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool scene = text.find("\"objects\"") != std::string_view::npos;
  assets.Write(scene ? "scenes/Fuzz.json" : "resources/Fuzz.json", text);

  fl::EngineOptions options = GameOptions();  // no data folder: the store is in memory
  options.assetRoot = assets.Root();
  fl::Engine engine(options);
  if (scene) {
    // Built whole or not at all: a refused scene leaves the world as it was.
    const size_t before = engine.Roots().size();
    const bool loaded = engine.LoadSceneNow("Fuzz");
    if (loaded != (engine.SceneName() == "Fuzz") || (!loaded && engine.Roots().size() != before))
      std::abort();
  } else {
    engine.InstantiateResource("Fuzz");
  }
  // What was built starts, as it would in the game: Start, then an Update or two.
  for (int frame = 0; frame < 3; ++frame) engine.Frame(1.0f / 60.0f);
  return 0;
}
