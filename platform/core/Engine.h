#pragma once
// The running world: the object tree, the frame clock, the scheduler, scenes, assets,
// the preference store and the systems that presentation adds (physics, particles,
// animators). One Engine per process in the game; tests make one per test.
//
// Order of one frame (Frame):
//   1. clock: the frame time is added (scaled by the time scale) and the frame counted;
//      completions handed over by worker threads run (main-thread queue)
//   2. input: queued pointer events and the back key go to components; a press goes only
//      to what was on screen when it began (PostPointer)
//   3. contacts: systems step (physics) and deliver trigger contacts that began
//   4. frame step: Start of components that have not started, then Update of every
//      active, enabled component, in tree order; then systems' per-frame work
//      (animators, particles)
//   5. delayed calls that are due, in (wake time, scheduling order)
//   6. timed sequences that are due, each resumed at most once
//   7. removals requested during the frame are applied (OnDisable, OnDestroy, freed)
//   8. a requested scene change is applied
// Drawing happens after the frame, outside it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/base/MainThreadQueue.h"
#include "platform/base/Random.h"
#include "platform/core/Backend.h"
#include "platform/core/Camera.h"
#include "platform/core/ComponentType.h"
#include "platform/core/FrameInput.h"
#include "platform/core/LinkOpener.h"
#include "platform/core/Object.h"
#include "platform/core/PointerEvent.h"
#include "platform/core/Quality.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Time.h"
#include "platform/documents/Document.h"
#include "platform/documents/Resources.h"
#include "platform/store/PrefStore.h"

namespace fl {

// Work a presentation module does at fixed points of the frame.
class FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  virtual void Contacts(Engine&) {}     // step 3
  virtual void AfterUpdate(Engine&) {}  // end of step 4
  virtual void AfterFrame(Engine&) {}   // after step 8
};

enum class Reachability { None, Carrier, LocalNetwork };

struct EngineOptions {
  // The device it runs on (Backend.h); none: no sound output, no motor, as on the null
  // backend that headless runs and tests use.
  std::shared_ptr<Backend> backend;
  std::string dataDir;    // preference store and log file; empty: memory only, no files
  std::string assetRoot;  // empty: Resources::DefaultRoot()
  PrefStoreOptions prefs;
  uint32_t seed = 1;
  // The wall clock the game reads (DateTime::Now, UtcNow) while this engine runs, as
  // universal ticks; empty: the machine's. Of several engines alive, the newest with a clock
  // sets it; when the last of them ends, the clock from before them comes back.
  std::function<int64_t()> clock;
  // What the engine is made of besides its core, set up in this order when it is made:
  // the component types documents may name, then what `install` adds (the frame systems,
  // in frame order). platform/Platform.h has the whole platform's; an engine without them
  // has objects, components, documents and delayed calls, and nothing more.
  std::vector<RegisterComponents> componentTypes;
  std::function<void(Engine&)> install;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- clock
  const Time& GetTime() const { return time_; }
  void SetTimeScale(float scale) { time_.timeScale = scale; }
  void SetTargetFrameRate(int fps) { time_.targetFrameRate = fps; }
  // What the device draws (Quality.h); effects that are already playing keep what they
  // had until they play again.
  void SetQuality(const Quality& quality) { quality_ = quality; }
  const Quality& GetQuality() const { return quality_; }
  void Frame(float deltaSeconds);
  // Replaces the device's frame time (FrameInput.h); an empty pacer gives it back.
  void SetFramePacer(FramePacer pacer) { pacer_ = std::move(pacer); }

  // --- services of the engine
  PrefStore& Prefs() { return *prefs_; }
  MainThreadQueue& MainQueue() { return mainQueue_; }
  Camera& MainCamera() { return camera_; }
  Resources& GetResources() { return resources_; }
  Scheduler& GetScheduler() { return scheduler_; }
  const EngineOptions& Options() const { return options_; }
  Backend* GetBackend() const { return options_.backend.get(); }
  // The random numbers of `user` (a system or a kind of component, by name), from this
  // engine's seed: every user draws from a stream of its own (see Random.h).
  Random RandomStream(std::string_view user) const { return Random::For(options_.seed, user); }

  // --- objects
  Object* CreateObject(std::string name, Object* parent = nullptr);
  // Builds a prefab document under `parent` (null: a scene root). keepWorld: the
  // document's placement is taken as world placement; otherwise as local layout under
  // the parent. Null (and the errors logged) if the document is broken.
  Object* Instantiate(std::shared_ptr<const Document> prefab, Object* parent = nullptr,
                      bool keepWorld = false);
  // The resource at `path`, or null with a logged error.
  Object* InstantiateResource(std::string_view path, Object* parent = nullptr,
                              bool keepWorld = false);
  // A fresh copy of an object that was built from a document, as it was authored.
  Object* Clone(const Object& original, Object* parent, bool keepWorld = false);
  // Removal takes effect at the removal step of this frame, or `delay` game seconds later.
  void Destroy(Object* object, float delay = 0.0f);
  void Destroy(Component* component, float delay = 0.0f);
  void DontDestroyOnLoad(Object* object);

  std::vector<Object*> Roots() const;
  // Pre-order over the world; with activeOnly, hidden subtrees are skipped.
  void ForEachObject(const std::function<void(Object&)>& visit, bool activeOnly = false) const;
  // The first live component of type T on an active object, in tree order.
  template <class T>
  T* FindObjectOfType() const {
    T* found = nullptr;
    FindFirst([&](Object& o) {
      if (T* c = o.GetComponent<T>(); c && !c->IsDestroyed()) found = c;
      return found != nullptr;
    });
    return found;
  }
  // The first active object with this name, anywhere in the world.
  Object* FindObject(std::string_view name) const;

  // --- scenes
  // Takes effect at the end of the frame. An unknown or broken scene is logged and the
  // current scene stays.
  void LoadScene(std::string name);
  // Builds the scene at once (start-up and tests); false if it cannot be loaded.
  bool LoadSceneNow(const std::string& name);
  const std::string& SceneName() const { return sceneName_; }
  // The creation number (Object::Serial) of the current scene's first object.
  uint64_t SceneFirstSerial() const { return sceneFirstSerial_; }
  // Numbers the objects of the next scene built from `first` on, as an earlier build of
  // it was numbered, so that what is seeded from those numbers (particle effects) comes
  // out as it did. Refused, with a warning, when an object that outlives the change was
  // made at or after that number: numbers must stay unique among the living.
  void NumberNextSceneFrom(uint64_t first) { nextSceneFirstSerial_ = first; }
  int ScenesLoaded() const { return scenesLoaded_; }

  // --- input
  // A pointer event for the next frame's input step. `seenFrame` is the frame whose picture
  // was on screen when it happened; by default the last frame run, which is what a headless
  // run or a test shows between frames. A window passes the frame before that for an event
  // that came while the last frame was still being drawn. A press acts only on what had
  // come into view by its seen frame (Object::ShownFrame): a second tap that lands on the
  // panel the first one opened, before that panel was on screen, presses nothing, and so
  // does a press on a button that was shown in the same frame. A press whose object is
  // hidden and shown again before the release does not click either.
  void PostPointer(PointerAction action, Vec2 screenPosition, int pointerId = 0,
                   int64_t seenFrame = -1);
  void PostBackKey();
  // Sees every pointer event and back key before it is queued; false drops it. A replay
  // keeps the player's own fingers off the world it replays. Empty: everything is queued.
  using InputFilter = std::function<bool(const PointerInput& input, bool backKey)>;
  void SetInputFilter(InputFilter filter) { inputFilter_ = std::move(filter); }
  // Hears, in every frame's input step, the frame time and everything delivered in it.
  void SetInputObserver(std::function<void(const FrameInput&)> observer) {
    inputObserver_ = std::move(observer);
  }
  // True during the frame in which the back key was released.
  bool BackKeyReleased() const { return backThisFrame_; }
  Object* SelectedObject() const { return selected_.Get(); }
  void SetSelectedObject(Object* object) { selected_ = object; }
  // Topmost pointer target under a screen point, or null.
  Object* HitTest(Vec2 screenPosition) const;
  // Whether pointer `pointerId` can press `target` (a pointer target under it): a replayed
  // finger presses the scene it replays, not a panel shown over it meanwhile, which it
  // reaches through. Empty: every pointer reaches every target.
  using PointerReach = std::function<bool(int pointerId, const Object& target)>;
  void SetPointerReach(PointerReach reach) { pointerReach_ = std::move(reach); }

  // --- device
  Reachability InternetReachability() const { return reachability_; }
  void SetInternetReachability(Reachability r) { reachability_ = r; }
  // The window lost or regained focus (a phone app going to the background and back);
  // every active component hears OnApplicationPause, once per change.
  void SetApplicationPaused(bool paused);
  bool ApplicationPaused() const { return appPaused_; }
  // Web addresses (the privacy policy); see LinkOpener.
  LinkOpener& Links() { return links_; }
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // --- component types documents may name
  ComponentRegistry& Types() { return types_; }
  const ComponentRegistry& Types() const { return types_; }

  // --- the game's own state for this run
  // One object of the game's type, made on first use and destroyed with this engine after
  // the world has gone (components may still read it while they are removed), so every
  // engine starts the game afresh. The engine never learns what it holds; asking for a
  // different type than the one it was made as is a programming error and stops the run.
  template <class T>
  T& GameState() {
    if (!gameState_) {
      gameState_ = std::shared_ptr<void>(std::make_shared<T>());
      gameStateType_ = &typeid(T);
    } else if (*gameStateType_ != typeid(T)) {
      GameStateMisuse(typeid(T));
    }
    return *static_cast<T*>(gameState_.get());
  }

  // --- services the parts share, by interface (the fonts, the vector rasteriser)
  // Provided when the engine is made, by its options' `install`; null when there is none.
  template <class I>
  void Provide(std::shared_ptr<I> service) {
    services_[std::type_index(typeid(I))] = std::move(service);
  }
  template <class I>
  std::shared_ptr<I> Service() const {
    auto it = services_.find(std::type_index(typeid(I)));
    return it == services_.end() ? nullptr : std::static_pointer_cast<I>(it->second);
  }

  // --- presentation systems
  // Added when the engine is made, by its options' `install`; their hooks run in the order
  // they were added.
  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    systemsByType_[std::type_index(typeid(T))] = system.get();
    systems_.push_back(std::move(system));
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    auto it = systemsByType_.find(std::type_index(typeid(T)));
    return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // Called by Object and Component; not for game code.
  void Activate(Object& object);
  void Deactivate(Object& object);
  void WakeComponent(Component& component);
  void SleepComponent(Component& component);
  uint64_t NextSerial() { return ++serial_; }
  Object& WorldRoot() { return *worldRoot_; }

 private:
  bool FindFirst(const std::function<bool(Object&)>& test) const;
  void DispatchInput();
  struct QueuedPointer;
  void DispatchPointer(const QueuedPointer& event);
  Object* HitTest(Vec2 screenPosition, int pointerId) const;
  void RunStarts();
  void RunUpdates();
  void ApplyRemovals();
  void ApplySceneChange();
  bool BuildScene(const std::string& name);
  void NumberSceneObjects();
  void Attach(std::unique_ptr<Object> object, Object* parent, bool keepWorld);
  Object* AttachBuilt(std::unique_ptr<Object> object, const DocumentBuilder& builder,
                      Object* parent, bool keepWorld);
  void DestroyNow(Object& object);
  static void MarkDestroyed(Object& object);
  [[noreturn]] void GameStateMisuse(const std::type_info& asked) const;

  struct PointerState {
    Ref<Object> pressed;
    Vec2 pressPosition{};
    Vec2 last{};
    bool down = false;
    bool dragging = false;
    Ref<Object> dragTarget;
    int64_t seenFrame = 0;  // of the press
  };
  struct QueuedPointer {
    PointerAction action;
    Vec2 position;
    int pointerId;
    int64_t seenFrame;
  };

  EngineOptions options_;
  Time time_;
  Quality quality_;
  std::unique_ptr<PrefStore> prefs_;
  double prefsRetriedAt_ = 0.0;  // unscaled time of the last try at saving owed preferences
  MainThreadQueue mainQueue_;
  Camera camera_;
  Resources resources_;
  Scheduler scheduler_;
  ComponentRegistry types_;
  std::unique_ptr<Object> worldRoot_;
  std::vector<std::unique_ptr<FrameSystem>> systems_;
  std::unordered_map<std::type_index, FrameSystem*> systemsByType_;
  std::shared_ptr<void> gameState_;
  const std::type_info* gameStateType_ = nullptr;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;

  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Object>> doomedObjects_;
  std::vector<Ref<Component>> doomedComponents_;
  std::string sceneName_;
  std::string requestedScene_;
  int scenesLoaded_ = 0;

  std::vector<QueuedPointer> pointerQueue_;
  FramePacer pacer_;
  InputFilter inputFilter_;
  PointerReach pointerReach_;
  std::function<void(const FrameInput&)> inputObserver_;
  uint64_t sceneFirstSerial_ = 0;
  uint64_t nextSceneFirstSerial_ = 0;
  std::unordered_map<int, PointerState> pointers_;
  bool backPosted_ = false;
  bool backThisFrame_ = false;
  Ref<Object> selected_;
  Reachability reachability_ = Reachability::LocalNetwork;
  LinkOpener links_;
  bool quitRequested_ = false;
  bool appPaused_ = false;
  uint64_t serial_ = 0;
};

// The most recently made engine that is still alive. The game reaches its engine through its
// components (Component::GetEngine()) and is handed it elsewhere; this is for the platform's
// own loaders of named sprites and clips, which documents call without one. Without an engine
// CurrentEngine() stops the program with a message.
Engine& CurrentEngine();
Engine* CurrentEngineOrNull();

}  // namespace fl
