#pragma once
// The real game on the real assets: a fresh engine and data folder per test, the play
// area loaded on a chosen cracker, the names of the sound operations called, and
// short-cuts to the pieces tests poke at.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "app/Script.h"
#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider2D.h"
#include "platform/sdk/HapticsDriver.h"
#include "play/Controller.h"
#include "play/FuseCracker.h"
#include "play/LighterManage.h"
#include "state/GameSession.h"
#include "state/SceneNames.h"
#include "tests/support/TestWorld.h"

namespace fltest {

class GameWorld : public ::testing::Test {
 protected:
  void TearDown() override { engine.reset(); }

  // A new engine, and with it a new run of the game; with `freshData` the store starts
  // empty again. `assetRoot`: another asset folder than the game's own.
  fl::Engine& MakeEngine(bool freshData = true, const std::string& assetRoot = "") {
    engine.reset();
    sounds.clear();
    if (freshData) {
      std::error_code ec;
      std::filesystem::remove_all(data.Path() + "/prefs.sqlite3", ec);
      std::filesystem::remove_all(data.Path() + "/prefs.sqlite3-wal", ec);
      std::filesystem::remove_all(data.Path() + "/prefs.sqlite3-shm", ec);
    }
    fl::EngineOptions options = GameOptions();
    options.dataDir = data.Path();
    options.assetRoot = assetRoot.empty() ? FL_SOURCE_ASSET_DIR : assetRoot;
    options.clock = clock;
    engine = std::make_unique<fl::Engine>(options);
    fingerDown = false;
    listening_ = SoundManager::Listen(*engine, [this](std::string_view op) {
      sounds.push_back({std::string(op), engine->GetTime().frameCount});
    });
    return *engine;
  }

  // The play area on `cracker` (0: the scene's own default), after `frames` frames.
  void Play(int cracker, int frames = 3) {
    if (!engine) MakeEngine();
    Session(*engine).StoreController.selectedItem = cracker;
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kPlayArea));
    Frames(frames);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Runs frames until `done` answers true or `limit` frames have passed; returns the count.
  template <class Pred>
  int FramesUntil(Pred done, int limit = 3000) {
    int n = 0;
    while (n < limit && !done()) {
      Frame();
      ++n;
    }
    return n;
  }
  void Frame() {
    engine->Frame(1.0f / 60.0f);
    if (afterFrame) afterFrame();
  }
  // Sees the world after every frame a test runs.
  std::function<void()> afterFrame;

  // A finger on the topmost object named `name`, through the input path; false (and a
  // test failure) when there is nothing to press.
  bool Tap(const std::string& name) {
    std::string found, error;
    bool ok = TapObject(
        *engine, name, [this] { Frames(1); }, found, error);
    if (!ok) ADD_FAILURE() << "tap " << name << ": " << error;
    return ok;
  }
  // Presses `name`, moves the finger by `delta` canvas units over `frames` frames, lets go.
  bool Drag(const std::string& name, fl::Vec2 delta, int frames) {
    std::string found, error;
    bool ok = DragObject(
        *engine, name, delta, frames, [this] { Frames(1); }, found, error);
    if (!ok) ADD_FAILURE() << "drag " << name << ": " << error;
    return ok;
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
  // --- the player's finger, through the engine's pointer path (one move a frame)
  // Presses the lighter in its middle, unless the finger is down already, and slides it
  // `step` units a frame until its flame sits on `flameAt` (world); the finger stays down.
  void DragFlameTo(fl::Vec2 flameAt, float step = 40.0f) {
    LighterManage* lighter = Lighter();
    ASSERT_NE(lighter, nullptr);
    fl::Vec2 flameOffset = lighter->Owner().Child(0)->transform.WorldPosition() -
                           lighter->GetTransform().WorldPosition();
    if (!fingerDown) {
      finger = lighter->GetTransform().WorldPosition();
      engine->PostPointer(fl::PointerAction::Down, engine->MainCamera().WorldToScreen(finger));
      fingerDown = true;
      Frames(1);
    }
    for (fl::Vec2 to = flameAt - flameOffset; finger != to;) {
      finger = fl::MoveTowards(finger, to, step);
      engine->PostPointer(fl::PointerAction::Move, engine->MainCamera().WorldToScreen(finger));
      Frames(1);
    }
  }
  // Brings the flame onto the fuse of the cracker in the play area, as a player would.
  void LightFuse() {
    FuseCracker* fuse = Cracker<FuseCracker>();
    ASSERT_NE(fuse, nullptr);
    DragFlameTo(fuse->Owner().transform.WorldPosition());
  }
  void LiftFinger() {
    engine->PostPointer(fl::PointerAction::Up, engine->MainCamera().WorldToScreen(finger));
    fingerDown = false;
  }

  // A cracker built from a document in the test, in place of the spawned one.
  fl::Object* ReplaceCracker(const nlohmann::json& doc) {
    fl::Object* parent = engine->FindObject("CrackerParent");
    for (size_t i = 0; i < parent->ChildCount(); ++i) engine->Destroy(parent->Child(i));
    return engine->Instantiate(fl::MakeDocument("test-cracker.json", doc), parent);
  }

  GameSession& Game() { return Session(*engine); }

  // The sound operations of the current engine, in order, with the frame of each.
  struct SoundCall {
    std::string op;
    int64_t frame;
  };
  int Count(const std::string& op) const {
    return static_cast<int>(std::count_if(sounds.begin(), sounds.end(),
                                          [&](const SoundCall& c) { return c.op == op; }));
  }
  // The frames in which `op` was called, in order.
  std::vector<int64_t> FramesOf(const std::string& op) const {
    std::vector<int64_t> out;
    for (const SoundCall& c : sounds)
      if (c.op == op) out.push_back(c.frame);
    return out;
  }
  std::vector<SoundCall> sounds;
  std::shared_ptr<const SoundOperationListener> listening_;
  TempDir data;
  // The wall clock of the engines MakeEngine makes (universal ticks); empty: the machine's.
  std::function<int64_t()> clock;
  std::unique_ptr<fl::Engine> engine;
  fl::Vec2 finger{};
  bool fingerDown = false;
};

}  // namespace fltest
