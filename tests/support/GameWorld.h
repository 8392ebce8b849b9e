#pragma once
// The real game on the real assets: a fresh engine and data folder per test, the play
// area loaded on a chosen cracker, and short-cuts to the pieces tests poke at.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "menus/StoreController.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider2D.h"
#include "platform/sdk/HapticsDriver.h"
#include "play/Controller.h"
#include "play/LighterManage.h"
#include "services/Initiator.h"
#include "state/GameComponents.h"
#include "tests/support/TestWorld.h"

namespace fltest {

class GameWorld : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcess(); }
  void TearDown() override {
    engine.reset();
    ResetProcess();
  }

  // What lives for the process in the game starts afresh for every test.
  static void ResetProcess() {
    StoreController::selectedItem = 0;
    Initiator::FirstBool = false;
    SoundManager::onOperation = nullptr;
  }

  // A new engine; with `freshData` the store starts empty again.
  // `assetRoot`: another asset folder than the game's own.
  fl::Engine& MakeEngine(bool freshData = true, const std::string& assetRoot = "") {
    engine.reset();
    if (freshData) {
      std::error_code ec;
      std::filesystem::remove_all(data.Path() + "/prefs.sqlite3", ec);
      std::filesystem::remove_all(data.Path() + "/prefs.sqlite3-wal", ec);
      std::filesystem::remove_all(data.Path() + "/prefs.sqlite3-shm", ec);
    }
    fl::EngineOptions options = GameOptions();
    options.dataDir = data.Path();
    options.assetRoot = assetRoot.empty() ? FL_SOURCE_ASSET_DIR : assetRoot;
    engine = std::make_unique<fl::Engine>(options);
    return *engine;
  }

  // The play area on `cracker` (0: the scene's own default), after `frames` frames.
  void Play(int cracker, int frames = 3) {
    if (!engine) MakeEngine();
    StoreController::selectedItem = cracker;
    ASSERT_TRUE(engine->LoadSceneNow("3.PlayArea"));
    Frames(frames);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame(1.0f / 60.0f);
  }
  // Runs frames until `done` answers true or `limit` frames have passed; returns the count.
  template <class Pred>
  int FramesUntil(Pred done, int limit = 3000) {
    int n = 0;
    while (n < limit && !done()) {
      engine->Frame(1.0f / 60.0f);
      ++n;
    }
    return n;
  }

  fl::PrefStore& Prefs() { return engine->Prefs(); }
  Controller* Ctrl() { return engine->FindObjectOfType<Controller>(); }
  SoundManager* Sound() { return engine->FindObjectOfType<SoundManager>(); }
  LighterManage* Lighter() { return engine->FindObjectOfType<LighterManage>(); }
  fl::HapticsDriver* Haptics() { return engine->FindObjectOfType<fl::HapticsDriver>(); }
  fl::Collider2D* Flame() {
    LighterManage* l = Lighter();
    return l && l->Owner().Child(0) ? l->Owner().Child(0)->GetComponent<fl::Collider2D>() : nullptr;
  }
  template <class T>
  T* Cracker() {
    fl::Object* parent = engine->FindObject("CrackerParent");
    return parent ? parent->GetComponentInChildren<T>() : nullptr;
  }
  // A cracker built from a document in the test, in place of the spawned one.
  fl::Object* ReplaceCracker(const nlohmann::json& doc) {
    fl::Object* parent = engine->FindObject("CrackerParent");
    for (size_t i = 0; i < parent->ChildCount(); ++i) engine->Destroy(parent->Child(i));
    auto d = std::make_shared<fl::Document>();
    d->file = "test-cracker.json";
    d->root = doc;
    return engine->Instantiate(d, parent);
  }

  TempDir data;
  std::unique_ptr<fl::Engine> engine;
};

}  // namespace fltest
