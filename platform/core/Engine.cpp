/*
 * Runs a world of objects whose components call back into the engine while it is working on them.
 * Such callbacks may add, hide or destroy things at any moment, so destruction, scene requests,
 * posted input and pending starts are queued and taken up at fixed points of Frame, and loops over
 * components hold Refs that are looked up again before use. Objects enter through Attach, which
 * gives them to a parent's child list and wakes them with Activate; they leave through Destroy,
 * which marks and queues them, then ApplyRemovals and DestroyNow. A scene change builds the whole
 * new scene before it touches the old one. Apart from the single world, a process-wide locked list
 * of live engines decides which engine is current and whose clock is in force.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/dates/DateTime.h"

namespace fl {

namespace {

// Every engine alive, oldest first: the current one is the last. Engines may end in any order
// (a test's second world, a tool's scratch engine), so each takes only itself out. An engine
// may be made and ended on a worker (a clip recorded while the game plays), so the list is
// only touched under its lock.
std::vector<Engine*>& LiveEngines() {
  // A local static is made on the first call, so the list exists even for an engine constructed
  // during static initialisation.
  static std::vector<Engine*> live;
  return live;
}
std::mutex& LiveEnginesLock() {
  static std::mutex lock;
  return lock;
}

// The wall clock from before any engine with a clock of its own; kept while one lives.
struct ClockBefore {
  // A flag of its own, because the clock that was kept may itself be an empty function, which
  // would look the same as nothing kept.
  bool saved = false;
  std::function<int64_t()> clock;
};
ClockBefore& TheClockBefore() {
  static ClockBefore before;
  return before;
}

// Drag starts once the pointer has moved this far (canvas units) from where it went down;
// until then a release is still a click.
constexpr float kDragThreshold = 10.0f;

bool WantsPointer(const Object& o) {
  for (auto& c : o.Components())
    if (c->IsActiveAndEnabled() && c->ReceivesPointer()) return true;
  return false;
}

bool WantsDrag(const Object& o) {
  for (auto& c : o.Components())
    if (c->IsActiveAndEnabled() && c->ReceivesDrag()) return true;
  return false;
}

// The nearest object that qualifies, starting with the target itself and climbing through its
// parents; null for a null target or when nobody on the way up qualifies.
Object* HandlerFor(Object* target, bool (*wants)(const Object&)) {
  for (Object* o = target; o; o = o->Parent())
    if (wants(*o)) return o;
  return nullptr;
}

// The receivers are gathered before the first call, since a callback may add or remove components
// of this very object. Each is looked up and tested again just before its turn, so one that an
// earlier receiver disabled or freed is passed over.
template <class Fn>
void ToPointerComponents(Object* o, Fn fn, bool drag) {
  if (!o) return;
  std::vector<Ref<Component>> list;
  for (auto& c : o->Components())
    if (c->IsActiveAndEnabled() && (drag ? c->ReceivesDrag() : c->ReceivesPointer()))
      list.emplace_back(c.get());
  for (auto& r : list)
    if (Component* c = r.Get(); c && c->IsActiveAndEnabled()) fn(*c);
}

}  // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      resources_(options_.assetRoot.empty() ? Resources::DefaultRoot() : options_.assetRoot) {
  {
    // The lock ends with this block: `install` below may ask for the current engine, which takes
    // the same non-recursive mutex and would deadlock if it were still held.
    std::lock_guard<std::mutex> live(LiveEnginesLock());
    LiveEngines().push_back(this);
    if (options_.clock) {
      ClockBefore& before = TheClockBefore();
      // Kept just for the first engine with a clock. A second one would otherwise save the first
      // engine's clock as the one to go back to.
      if (!before.saved) before = {true, DateTime::ClockOverride()};
      DateTime::SetClockOverride(options_.clock);
    }
  }
  if (options_.dataDir.empty()) {
    prefs_ = PrefStore::OpenInMemory();
  } else {
    prefs_ = PrefStore::Open(options_.dataDir, options_.prefs);
    Log::OpenFile(options_.dataDir);
  }
  Log::Verbose("assets in " + resources_.Root());
  // The world root must exist before `install` runs, because objects created there are attached to
  // it. Component types are registered first for the same reason: `install` can already build
  // documents that name them.
  worldRoot_ = std::make_unique<Object>(*this, "<world>");
  for (RegisterComponents add : options_.componentTypes) add(types_);
  if (options_.install) options_.install(*this);
}

Engine::~Engine() {
  // The world goes first: components may still talk to systems while they are removed.
  for (Object* root : Roots()) Destroy(root);
  ApplyRemovals();
  worldRoot_.reset();
  // This map holds plain pointers into systems_, so it is emptied before the owners are.
  systemsByType_.clear();
  systems_.clear();
  gameState_.reset();
  services_.clear();
  if (!options_.dataDir.empty()) Log::CloseFile();
  std::lock_guard<std::mutex> lock(LiveEnginesLock());
  // Taken out before the search below, so that this engine cannot find itself as the newest one
  // with a clock.
  std::erase(LiveEngines(), this);
  if (options_.clock) {
    // The clock is the newest live engine's own, or the one from before them all.
    ClockBefore& before = TheClockBefore();
    auto& live = LiveEngines();
    // Searches from the newest backwards. With clocked engines A then B, ending A finds B and sets
    // its clock again; ending B afterwards finds none, and the clock from before A returns.
    auto withClock = std::find_if(live.rbegin(), live.rend(),
                                  [](const Engine* e) { return bool(e->options_.clock); });
    if (withClock != live.rend()) {
      DateTime::SetClockOverride((*withClock)->options_.clock);
    } else {
      DateTime::SetClockOverride(std::move(before.clock));
      // Clears `saved` as well, so the next engine with a clock keeps whatever is in force then.
      before = {};
    }
  }
}

// Reached from GameState<T>() before its cast: reading the stored object as another type would be
// undefined behaviour, so the run stops here.
void Engine::GameStateMisuse(const std::type_info& asked) const {
  Log::Error(std::string("the game state was made as ") + gameStateType_->name() +
             " and cannot be read as " + asked.name());
  std::abort();
}

Engine& CurrentEngine() {
  Engine* current = CurrentEngineOrNull();
  if (!current) {
    Log::Error("no engine is running");
    std::abort();
  }
  return *current;
}

// The lock covers the look-up and not the engine's life; the pointer is good just as long as that
// engine is.
Engine* CurrentEngineOrNull() {
  std::lock_guard<std::mutex> lock(LiveEnginesLock());
  const auto& live = LiveEngines();
  return live.empty() ? nullptr : live.back();
}

// ---------------------------------------------------------------- lifecycle

void Engine::WakeComponent(Component& c) {
  // Brings a component as far as its state allows: Awake once, then OnEnable, then a place in the
  // queue for Start. A disabled component on an active object still gets its Awake; OnEnable and
  // Start wait until it is enabled.
  if (c.destroyed_ || !c.owner_->ActiveInHierarchy()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
  }
  // Everything is tested again because Awake may have destroyed or disabled the component or
  // hidden its object. An enabledState_ that is already set means OnEnable was delivered, perhaps
  // by a nested call from Awake.
  if (c.destroyed_ || !c.enabled_ || c.enabledState_ || !c.owner_->ActiveInHierarchy()) return;
  // Set before the call, so that a nested wake does not deliver OnEnable twice and a nested sleep
  // does deliver the matching OnDisable.
  c.enabledState_ = true;
  c.OnEnable();
  // A component switched off and on before its first Start is queued twice; RunStarts skips the
  // second entry by its started_ flag.
  if (!c.started_) pendingStart_.emplace_back(&c);
}

void Engine::SleepComponent(Component& c) {
  // OnDisable answers an earlier OnEnable, so a component that is not in the enabled state hears
  // nothing, and calling this twice is harmless.
  if (!c.enabledState_) return;
  c.enabledState_ = false;
  c.OnDisable();
}

void Engine::Activate(Object& object) {
  // A callback can free the object itself; this Ref is what the loops ask before they touch its
  // lists again.
  Ref<Object> self(&object);
  // Stamped on every activation, not just the first; the input step compares it with the frame a
  // press was aimed at.
  object.shownFrame_ = time_.frameCount;
  // Callbacks may add components and children, or hide this object again: walk by index
  // and re-check after every call.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    if (!self || !object.ActiveInHierarchy()) return;
    Component& c = *object.components_[i];
    // Skips a component that is already awake and enabled, for instance one that a sibling's
    // callback has woken. One that is awake but disabled is left alone.
    if (!c.awoken_ || (c.enabled_ && !c.enabledState_)) WakeComponent(c);
  }
  for (size_t i = 0; self && i < object.children_.size(); ++i) {
    Object& child = *object.children_[i];
    if (child.activeSelf_ && object.ActiveInHierarchy()) Activate(child);
  }
}

// Children hidden by their own flag are skipped with all below them: they were put to sleep when
// they were hidden.
void Engine::Deactivate(Object& object) {
  for (size_t i = 0; i < object.components_.size(); ++i) SleepComponent(*object.components_[i]);
  for (size_t i = 0; i < object.children_.size(); ++i)
    if (object.children_[i]->activeSelf_) Deactivate(*object.children_[i]);
}

void Engine::RunStarts() {
  std::vector<Ref<Component>> due;
  // Swapped out, so whatever is enabled during these Start calls lands in the fresh queue and
  // starts next frame. Until then RunUpdates passes it over as well, since it takes started
  // components alone.
  due.swap(pendingStart_);
  for (auto& r : due) {
    Component* c = r.Get();
    if (!c || c->destroyed_ || c->started_) continue;
    if (!c->IsActiveAndEnabled()) {
      pendingStart_.push_back(r);  // starts when it is next enabled
      continue;
    }
    // Set before the call, so a second entry for the same component finds it started.
    c->started_ = true;
    c->Start();
  }
}

// The list is fixed before the first Update, in tree order. An Update that adds components does
// not lengthen this round, while one that disables or destroys a later component takes it out,
// because each is tested again at its turn.
void Engine::RunUpdates() {
  std::vector<Ref<Component>> list;
  ForEachObject(
      [&](Object& o) {
        if (o.destroyed_) return;
        for (auto& c : o.components_)
          if (c->started_ && c->enabledState_ && !c->destroyed_) list.emplace_back(c.get());
      },
      /*activeOnly=*/true);
  for (auto& r : list) {
    Component* c = r.Get();
    if (c && !c->destroyed_ && !c->owner_->destroyed_ && c->IsActiveAndEnabled()) c->Update();
  }
}

void Engine::Frame(float deltaSeconds) {
  if (pacer_) {
    std::optional<float> paced = pacer_(deltaSeconds);
    // A frame the pacer holds back does nothing at all: the clock stands still, and queued input
    // and removals stay queued for the next frame that runs.
    if (!paced) return;
    deltaSeconds = *paced;
  }
  time_.Advance(deltaSeconds);
  mainQueue_.Drain();
  DispatchInput();
  for (auto& s : systems_) s->Contacts(*this);
  RunStarts();
  RunUpdates();
  for (auto& s : systems_) s->AfterUpdate(*this);
  scheduler_.RunDelayedCalls(*this, time_.time);
  scheduler_.RunSequences(time_);
  ApplyRemovals();
  ApplySceneChange();
  for (auto& s : systems_) s->AfterFrame(*this);
  // A write the disk refused is tried again once a second, whatever the game is doing.
  if (prefs_->Owed() > 0 && time_.unscaledTime - prefsRetriedAt_ >= 1.0) {
    // Noted before the attempt, so a failed one also waits its second: after a try at 12.0 the
    // next comes in the first frame at 13.0 or later.
    prefsRetriedAt_ = time_.unscaledTime;
    prefs_->RetryOwed();
  }
}

// ---------------------------------------------------------------- objects

Object* Engine::CreateObject(std::string name, Object* parent) {
  auto object = std::make_unique<Object>(*this, std::move(name));
  Object* raw = object.get();
  Attach(std::move(object), parent, false);
  return raw;
}

// Hands the object to its parent's child list, or to the world root's when there is no parent, and
// wakes it last, once the parent chain that ActiveInHierarchy depends on is in place.
void Engine::Attach(std::unique_ptr<Object> object, Object* parent, bool keepWorld) {
  Object* target = parent ? parent : worldRoot_.get();
  Object* raw = object.get();
  if (keepWorld && target != worldRoot_.get()) {
    // The authored placement is read as a placement on the canvas.
    raw->parent_ = worldRoot_.get();
    Affine world = raw->transform.WorldMatrix();
    float rotation = raw->transform.rotation;
    raw->parent_ = target;
    // Undoes the parent's placement. Under an unturned, unscaled parent at x = 100, an object
    // authored at x = 130 gets the local x 30.
    Affine local = target->transform.WorldMatrix().Inverse() * world;
    // Rotation is carried over as a plain difference: authored at 90 under a parent turned by 30,
    // the object keeps a local 60.
    raw->transform.rotation = rotation - target->transform.WorldRotation();
    Vec2 s = local.ScaleXY();
    // The flat matrix yields x and y scale alone, so z stays as authored.
    raw->transform.localScale = {s.x, s.y, raw->transform.localScale.z};
    raw->transform.SetLocalPosition(local.Translation());
  }
  raw->parent_ = target;
  target->children_.push_back(std::move(object));
  if (raw->ActiveInHierarchy()) Activate(*raw);
}

// A built tree goes into the world only if every part of it was right; otherwise nothing
// of it was ever woken, and the errors say why.
Object* Engine::AttachBuilt(std::unique_ptr<Object> object, const DocumentBuilder& builder,
                            Object* parent, bool keepWorld) {
  // A tree that was built but has errors is freed on return, as the pointer still owns it.
  if (!object || builder.Failed()) {
    LogErrors(builder.Errors());
    return nullptr;
  }
  Object* raw = object.get();
  Attach(std::move(object), parent, keepWorld);
  return raw;
}

Object* Engine::Instantiate(std::shared_ptr<const Document> prefab, Object* parent,
                            bool keepWorld) {
  if (!prefab) return nullptr;
  DocumentBuilder builder(*this, prefab);
  std::unique_ptr<Object> object = builder.Build(prefab->Root(), "");
  if (object) {
    Object* root = object.get();
    // Runs after the whole tree is built, so a path can name any object in it. The root was built
    // with an empty path, which makes paths relative to it.
    builder.Finish([root](const std::string& path) { return root->FindPath(path); });
  }
  return AttachBuilt(std::move(object), builder, parent, keepWorld);
}

Object* Engine::InstantiateResource(std::string_view path, Object* parent, bool keepWorld) {
  return Instantiate(resources_.LoadPrefab(path), parent, keepWorld);
}

Object* Engine::Clone(const Object& original, Object* parent, bool keepWorld) {
  // The copy is built anew from the original's document node, so changes made to the original
  // while running are not carried over.
  const auto& src = original.Source();
  if (!src || !src->node) {
    Log::Error("cannot copy object '" + original.PathName() +
               "': it was not built from a document");
    return nullptr;
  }
  DocumentBuilder builder(*this, src->doc);
  std::unique_ptr<Object> object = builder.Build(*src->node, src->path);
  if (object) {
    // References inside the copied part go to the copy, the rest to the original's world.
    const Object* top = &original;
    for (const Object* o = original.Parent(); o && o->Source() && o->Source()->doc == src->doc;
         o = o->Parent())
      top = o;
    const std::string topPath = top->Source()->path;
    Object* copy = object.get();
    const std::string base = src->path;
    // With `base` "Menu/List" and `topPath` "Menu", the path "Menu/List/Row" becomes "Row" inside
    // the copy, and "Menu/Title" becomes "Title" under the original's top. The added slash keeps
    // "Menu/Listing" from counting as part of "Menu/List". An empty `base` means the document's
    // root was copied, so every path belongs to the copy. A path outside the top object's part
    // gives null.
    builder.Finish([&, copy](const std::string& path) -> Object* {
      if (path == base) return copy;
      if (!base.empty() && path.rfind(base + "/", 0) == 0)
        return copy->FindPath(path.substr(base.size() + 1));
      if (base.empty()) return copy->FindPath(path);
      if (topPath.empty()) return top->FindPath(path);
      if (path == topPath) return const_cast<Object*>(top);
      if (path.rfind(topPath + "/", 0) == 0) return top->FindPath(path.substr(topPath.size() + 1));
      return nullptr;
    });
  }
  return AttachBuilt(std::move(object), builder, parent, keepWorld);
}

// Sets flags through the whole subtree and calls nobody; OnDisable and OnDestroy follow at the
// removal step.
void Engine::MarkDestroyed(Object& o) {
  o.destroyed_ = true;
  for (auto& c : o.components_) c->destroyed_ = true;
  for (auto& child : o.children_) MarkDestroyed(*child);
}

void Engine::Destroy(Object* object, float delay) {
  // The world root cannot be removed, and the mark keeps an object from being queued twice.
  if (!object || object == worldRoot_.get() || object->destroyed_) return;
  if (delay > 0.0f) {
    // Due in game time: asked at 12.5 with a delay of 2, it falls due at 14.5. The object is not
    // marked meanwhile and goes on updating.
    scheduler_.DestroyLater(*object, time_.time + static_cast<double>(delay));
    return;
  }
  MarkDestroyed(*object);  // out of Update and look-ups at once; freed at the removal step
  doomedObjects_.emplace_back(object);
}

void Engine::Destroy(Component* component, float delay) {
  if (!component || component->destroyed_) return;
  if (delay > 0.0f) {
    scheduler_.DestroyLater(*component, time_.time + static_cast<double>(delay));
    return;
  }
  // enabledState_ is left as it is, so that SleepComponent still owes, and delivers, OnDisable at
  // the removal step.
  component->destroyed_ = true;
  doomedComponents_.emplace_back(component);
}

void Engine::DestroyNow(Object& object) {
  // Everything in the subtree hears OnDisable, then OnDestroy, before anything is freed.
  std::vector<Object*> all;
  std::function<void(Object&)> collect = [&](Object& o) {
    all.push_back(&o);
    for (auto& c : o.children_) collect(*c);
  };
  collect(object);
  std::vector<Ref<Component>> comps;
  for (Object* o : all)
    for (auto& c : o->components_) comps.emplace_back(c.get());
  // Marked before any callback runs: WakeComponent refuses destroyed components, so no callback
  // can wake part of a subtree that is going.
  MarkDestroyed(object);
  for (auto& r : comps)
    if (Component* c = r.Get()) SleepComponent(*c);
  // Only components that had their Awake hear OnDestroy. This is a second pass, so every OnDisable
  // in the subtree has been delivered by now.
  for (auto& r : comps)
    if (Component* c = r.Get(); c && c->awoken_) c->OnDestroy();
  // Before the memory goes, the scheduler drops what it holds for these components.
  for (auto& r : comps)
    if (Component* c = r.Get()) scheduler_.Forget(*c);
  if (Object* parent = object.parent_) {
    auto& sib = parent->children_;
    for (auto it = sib.begin(); it != sib.end(); ++it)
      if (it->get() == &object) {
        // Moved out and erased first, so the sibling list is already whole when the object's
        // destructor runs.
        std::unique_ptr<Object> doomed = std::move(*it);
        sib.erase(it);
        return;  // freed here
      }
  }
}

// Both queues are swapped out on each round, so a Destroy called from a callback fills a fresh one
// and is taken up by the next round. Components go before objects; one removed here has left its
// owner's list, so DestroyNow does not call its OnDestroy again.
void Engine::ApplyRemovals() {
  // OnDestroy may remove more; keep going until nothing is left.
  while (!doomedObjects_.empty() || !doomedComponents_.empty()) {
    std::vector<Ref<Component>> comps;
    comps.swap(doomedComponents_);
    for (auto& r : comps) {
      Component* c = r.Get();
      if (!c) continue;
      SleepComponent(*c);
      if (c->awoken_) c->OnDestroy();
      scheduler_.Forget(*c);
      // Looked up again, because OnDestroy may have got the component freed. Erasing it from its
      // owner's list is what frees it.
      if (Component* still = r.Get()) {
        auto& list = still->owner_->components_;
        std::erase_if(list, [still](auto& p) { return p.get() == still; });
      }
    }
    std::vector<Ref<Object>> objects;
    objects.swap(doomedObjects_);
    for (auto& r : objects)
      if (Object* o = r.Get()) DestroyNow(*o);
  }
}

void Engine::DontDestroyOnLoad(Object* object) {
  if (!object) return;
  // BuildScene looks at the persistent flag of roots alone, so an object left under a parent would
  // go with that parent.
  if (object->Parent()) object->SetParent(nullptr, true);
  object->persistent_ = true;
}

// A copy, so callers may destroy roots while they go through it.
std::vector<Object*> Engine::Roots() const {
  std::vector<Object*> roots;
  for (auto& c : worldRoot_->children_) roots.push_back(c.get());
  return roots;
}

// Walks by index, so `visit` may append children and they are visited too. Objects marked
// destroyed are still visited; callers that mind test for it.
void Engine::ForEachObject(const std::function<void(Object&)>& visit, bool activeOnly) const {
  std::function<void(Object&)> walk = [&](Object& o) {
    if (activeOnly && !o.activeSelf_) return;
    visit(o);
    for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
  };
  for (size_t i = 0; i < worldRoot_->children_.size(); ++i) walk(*worldRoot_->children_[i]);
}

// Stops at the first match in pre-order. Hidden or destroyed objects are skipped together with
// everything below them.
bool Engine::FindFirst(const std::function<bool(Object&)>& test) const {
  std::function<bool(Object&)> walk = [&](Object& o) {
    if (!o.activeSelf_ || o.destroyed_) return false;
    if (test(o)) return true;
    for (size_t i = 0; i < o.children_.size(); ++i)
      if (walk(*o.children_[i])) return true;
    return false;
  };
  for (size_t i = 0; i < worldRoot_->children_.size(); ++i)
    if (walk(*worldRoot_->children_[i])) return true;
  return false;
}

Object* Engine::FindObject(std::string_view name) const {
  Object* found = nullptr;
  FindFirst([&](Object& o) {
    if (o.Name() == name) found = &o;
    return found != nullptr;
  });
  return found;
}

void Engine::SetApplicationPaused(bool paused) {
  if (paused == appPaused_) return;
  appPaused_ = paused;
  // Gathered first, since a pause callback may change the tree; a component disabled by an earlier
  // callback is not told.
  std::vector<Ref<Component>> list;
  ForEachObject(
      [&](Object& o) {
        for (auto& c : o.components_)
          if (c->IsActiveAndEnabled()) list.emplace_back(c.get());
      },
      true);
  for (auto& r : list)
    if (Component* c = r.Get(); c && c->IsActiveAndEnabled()) c->OnApplicationPause(paused);
}

// ---------------------------------------------------------------- scenes

void Engine::LoadScene(std::string name) {
  // One request is held: a later call in the same frame replaces it, and an empty name amounts to
  // no request.
  requestedScene_ = std::move(name);
}

bool Engine::LoadSceneNow(const std::string& name) {
  // Drops a waiting request, which would otherwise replace this scene at the end of the frame.
  requestedScene_.clear();
  return BuildScene(name);
}

void Engine::ApplySceneChange() {
  if (requestedScene_.empty()) return;
  std::string name = std::move(requestedScene_);
  // Cleared explicitly, as a moved-from string has no guaranteed value, and before the build, so
  // that a LoadScene called by a waking component survives until the next frame's end.
  requestedScene_.clear();
  BuildScene(name);
}

void Engine::NumberSceneObjects() {
  // Used up by this build whether or not it can be honoured; 0 means nothing was asked.
  uint64_t first = std::exchange(nextSceneFirstSerial_, 0);
  if (first != 0) {
    uint64_t newest = 0;
    std::function<void(const Object&)> below = [&](const Object& o) {
      newest = std::max(newest, o.Serial());
      for (size_t i = 0; i < o.ChildCount(); ++i) below(*o.Child(i));
    };
    for (Object* root : Roots())
      if (root->persistent_) below(*root);
    // NextSerial counts up before it returns, hence one less. Asked for 200 while the newest
    // surviving object is 57, serial_ becomes 199 and the next object gets 200. With a survivor
    // numbered 250 the count simply runs on.
    if (newest < first)
      serial_ = first - 1;
    else
      Log::Warning("the scene's objects cannot be numbered as before: object " +
                   std::to_string(newest) + " lives on; its effects may play otherwise");
  }
  sceneFirstSerial_ = serial_ + 1;
}

bool Engine::BuildScene(const std::string& name) {
  std::shared_ptr<const Document> doc = resources_.LoadScene(name);
  if (!doc) return false;
  const nlohmann::json& root = doc->Root();
  if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
    LogErrors({{doc->file, "", "objects", "a scene must hold a list of objects"}});
    return false;
  }
  // Has to come before the first object is built, as that is when the numbers are used.
  NumberSceneObjects();
  DocumentBuilder builder(*this, doc);
  std::vector<std::unique_ptr<Object>> roots;
  for (const auto& node : root["objects"]) {
    std::string rootName = node.is_object() && node.contains("name") && node["name"].is_string()
                               ? node["name"].get<std::string>()
                               : std::string("?");
    if (auto built = builder.Build(node, rootName)) roots.push_back(std::move(built));
  }
  // "Panel/Title" is split into the root "Panel" and the rest "Title"; a path without a slash
  // names the root itself. Of roots with the same name the first is taken.
  builder.Finish([&](const std::string& path) -> Object* {
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (auto& r : roots)
      if (r->Name() == first)
        return slash == std::string::npos ? r.get() : r->FindPath(path.substr(slash + 1));
    return nullptr;
  });
  if (builder.Failed()) {
    LogErrors(builder.Errors());
    Log::Error("scene '" + name + "' was not loaded; staying in '" + sceneName_ + "'");
    return false;
  }
  // The old scene goes, except what was kept alive on purpose.
  for (Object* root : Roots())
    if (!root->persistent_) DestroyNow(*root);
  // Settles what the old scene's last callbacks asked to have removed, before anything new is in
  // the tree.
  ApplyRemovals();
  // All new roots are attached before any is woken, so an Awake in the first can already find
  // objects in the last. The scene name and scene time are changed before that too.
  std::vector<Object*> added;
  for (auto& r : roots) {
    r->parent_ = worldRoot_.get();
    added.push_back(r.get());
    worldRoot_->children_.push_back(std::move(r));
  }
  sceneName_ = name;
  ++scenesLoaded_;
  time_.sceneTime = 0.0;
  for (Object* o : added) {
    Ref<Object> alive(o);
    if (alive && o->ActiveInHierarchy()) Activate(*o);
  }
  Log::Verbose("scene '" + name + "' loaded");
  return true;
}

// ---------------------------------------------------------------- input

void Engine::PostPointer(PointerAction action, Vec2 screenPosition, int pointerId,
                         int64_t seenFrame) {
  // A missing frame, or one that has not been run yet, counts as the last frame run.
  if (seenFrame < 0 || seenFrame > time_.frameCount) seenFrame = time_.frameCount;
  // The filter is told the age the event will have when the next frame delivers it, hence the
  // added 1: with frame 100 the last one run and seen, the age is 1, the same value the observer
  // gets in frame 101.
  if (inputFilter_ && !inputFilter_({action, camera_.ScreenToWorld(screenPosition), pointerId,
                                     time_.frameCount + 1 - seenFrame},
                                    false))
    return;
  pointerQueue_.push_back({action, screenPosition, pointerId, seenFrame});
}

Object* Engine::HitTest(Vec2 screenPosition) const {
  return HitTest(screenPosition, -1);
}

// Each later match overwrites the earlier one, so the last in tree order wins. An object this
// pointer cannot reach leaves the previous match standing, which is how a finger gets through to
// what lies beneath. A negative id skips the reach test.
Object* Engine::HitTest(Vec2 screenPosition, int pointerId) const {
  Vec2 world = camera_.ScreenToWorld(screenPosition);
  Object* top = nullptr;
  ForEachObject(
      [&](Object& o) {
        if (o.destroyed_) return;
        for (auto& c : o.components_)
          if (c->IsActiveAndEnabled() && c->IsPointerTarget() &&
              c->ContainsWorldPoint(world.x, world.y)) {
            // later in tree order is drawn on top
            if (pointerId < 0 || !pointerReach_ || pointerReach_(pointerId, o)) top = &o;
            return;
          }
      },
      /*activeOnly=*/true);
  return top;
}

void Engine::PostBackKey() {
  if (!inputFilter_ || inputFilter_({}, true)) backPosted_ = true;
}

void Engine::DispatchInput() {
  // Moved from posted to current, so it holds for exactly one frame; several back keys posted
  // between two frames count as one.
  backThisFrame_ = backPosted_;
  backPosted_ = false;
  std::vector<QueuedPointer> queue;
  // Events posted by a handler during this step go into the emptied queue and wait for the next
  // frame.
  queue.swap(pointerQueue_);
  if (inputObserver_) {
    FrameInput seen{time_.frameCount, time_.unscaledDeltaTime, backThisFrame_, {}};
    for (const auto& q : queue)
      seen.pointers.push_back({q.action, camera_.ScreenToWorld(q.position), q.pointerId,
                               time_.frameCount - q.seenFrame});
    inputObserver_(seen);
  }
  for (auto& q : queue) DispatchPointer(q);
}

namespace {

// Whether anything from the object under the finger up to the one taking the press came
// into view after the press began: the finger came down on what was there before (a
// second quick tap on the button that opened this panel), so it presses nothing.
bool ShownAfter(Object* under, Object* handler, int64_t seenFrame) {
  // The handler itself is included in the check. For a panel shown in frame 100, a press aimed at
  // frame 99 is refused and one aimed at frame 100 goes through.
  for (Object* o = under; o; o = o->Parent()) {
    if (o->ShownFrame() > seenFrame) return true;
    if (o == handler) break;
  }
  return false;
}

}  // namespace

void Engine::DispatchPointer(const QueuedPointer& q) {
  const Vec2 position = q.position;
  // An unknown pointer id gets a fresh state with `down` false, so a move or release without a
  // press is dropped below.
  PointerState& st = pointers_[q.pointerId];
  PointerEvent ev;
  ev.pointerId = q.pointerId;
  ev.position = position;
  ev.pressPosition = st.pressPosition;

  switch (q.action) {
    case PointerAction::Down: {
      Object* under = HitTest(position, q.pointerId);
      Object* handler = HandlerFor(under, WantsPointer);
      if (ShownAfter(under, handler, q.seenFrame)) handler = nullptr;
      // Wipes the drag and targets of this pointer's previous press.
      st = PointerState{};
      st.pressed = handler;
      st.pressPosition = position;
      st.last = position;
      st.down = true;
      st.seenFrame = q.seenFrame;
      ev.pressPosition = position;
      ev.pressed = handler;
      // A press that lands on nothing clears the selection.
      selected_ = handler;
      ToPointerComponents(
          handler, [&](Component& c) { c.OnPointerDown(ev); }, false);
      break;
    }
    case PointerAction::Move: {
      if (!st.down) return;
      ev.delta = position - st.last;
      st.last = position;
      ev.pressed = st.pressed.Get();
      // Measured from where the press began, not from the last move, and turned from screen into
      // canvas units: at scale 2, 24 screen units are 12 and start a drag, while 18 are 9 and do
      // not.
      float moved = (position - st.pressPosition).Magnitude() / camera_.Scale();
      if (!st.dragging && moved >= kDragThreshold) {
        // Set even when nothing takes the drag, so a press that has wandered this far no longer
        // ends in a click.
        st.dragging = true;
        // The climb starts at the pressed object, so a button without drag of its own inside a
        // scroll view yields the scroll view.
        st.dragTarget = HandlerFor(st.pressed.Get(), WantsDrag);
        if (!st.dragTarget && st.pressed) {
          // A press that does not drag (a button) hands the drag to whatever holds it
          // (a scroll view).
          st.dragTarget = HandlerFor(st.pressed->Parent(), WantsDrag);
        }
        ev.dragging = true;
        ToPointerComponents(
            st.dragTarget.Get(), [&](Component& c) { c.OnBeginDrag(ev); }, true);
      }
      ev.dragging = st.dragging;
      // Pressed objects follow every move, dragged or not (a lighter in the hand).
      ToPointerComponents(
          st.pressed.Get(), [&](Component& c) { c.OnDrag(ev); }, true);
      // The comparison keeps an object that is both pressed and dragged from hearing the same move
      // twice.
      if (st.dragging && st.dragTarget != st.pressed)
        ToPointerComponents(
            st.dragTarget.Get(), [&](Component& c) { c.OnDrag(ev); }, true);
      break;
    }
    case PointerAction::Up: {
      if (!st.down) return;
      st.down = false;
      ev.pressed = st.pressed.Get();
      ev.dragging = st.dragging;
      if (st.dragging)
        ToPointerComponents(
            st.dragTarget.Get(), [&](Component& c) { c.OnEndDrag(ev); }, true);
      ToPointerComponents(
          st.pressed.Get(), [&](Component& c) { c.OnPointerUp(ev); }, false);
      // Searched after OnPointerUp has run, so a click is judged on the world as that callback
      // left it. A release over a different handler than the pressed one clicks nothing.
      Object* under = HandlerFor(HitTest(position, q.pointerId), WantsPointer);
      // Hidden and shown again while held (its panel closed and opened): not the button
      // the finger came down on.
      if (!st.dragging && under && under == st.pressed.Get() && under->ShownFrame() <= st.seenFrame)
        ToPointerComponents(
            under, [&](Component& c) { c.OnPointerClick(ev); }, false);
      break;
    }
  }
}

}  // namespace fl
