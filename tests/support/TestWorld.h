#pragma once
// A fresh engine per test, with its own data folder and asset folder on disk, so tests
// exercise the real store, the real document loader and the real frame loop.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ThrowAwayFolder.h"
#include "platform/Platform.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"

namespace fltest {

class TempDir : public ThrowAwayFolder {
 public:
  TempDir() : ThrowAwayFolder("fltest") {}
};

// Collects log lines while alive; keeps stderr quiet when asked.
class LogCapture {
 public:
  explicit LogCapture(bool quiet = true) {
    fl::Log::SetQuiet(quiet);
    fl::Log::SetSink([this](fl::LogLevel level, std::string_view text) {
      lines.push_back({level, std::string(text)});
    });
  }
  ~LogCapture() {
    fl::Log::SetSink(nullptr);
    fl::Log::SetQuiet(false);
  }
  bool Has(fl::LogLevel level, const std::string& part) const {
    for (auto& l : lines)
      if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (auto& l : lines)
      if (l.level == fl::LogLevel::Error) out.push_back(l.text);
    return out;
  }
  size_t Count(fl::LogLevel level) const {
    size_t n = 0;
    for (auto& l : lines) n += l.level == level;
    return n;
  }
  struct Line {
    fl::LogLevel level;
    std::string text;
  };
  std::vector<Line> lines;
};

class TestWorld : public ::testing::Test {
 protected:
  void SetUp() override { MakeEngine(); }
  void TearDown() override { engine.reset(); }

  void MakeEngine(fl::EngineOptions options = fl::PlatformOptions()) {
    engine.reset();
    for (fl::RegisterComponents add : testTypes) options.componentTypes.push_back(add);
    options.dataDir = data.Path();
    options.assetRoot = assets.Path();
    engine = std::make_unique<fl::Engine>(options);
  }

  // Writes <assets>/<relative> (folders made as needed).
  void WriteText(const std::string& relative, const std::string& text) {
    auto path = std::filesystem::path(assets.Path()) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  void WriteAsset(const std::string& relative, const nlohmann::json& doc) {
    WriteText(relative, doc.dump(2));
  }

  std::shared_ptr<const fl::Document> Doc(const nlohmann::json& root,
                                          std::string file = "test.json") {
    return fl::MakeDocument(std::move(file), root);
  }

  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine->Frame(dt);
  }

  // The test's own component types that its documents name; set in the fixture's
  // constructor, e.g. testTypes = {[](fl::ComponentRegistry& r) { r.Add<Holder>(); }}.
  std::vector<fl::RegisterComponents> testTypes;
  TempDir data;
  TempDir assets;
  std::unique_ptr<fl::Engine> engine;
};

}  // namespace fltest
