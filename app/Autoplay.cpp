#include "app/Autoplay.h"

#include <map>
#include <string_view>
#include <vector>

#include "audio/SoundManager.h"
#include "menus/StoreController.h"
#include "platform/core/Engine.h"
#include "platform/null/HeadlessDriver.h"
#include "platform/physics/Collider2D.h"
#include "play/Controller.h"
#include "play/FuseCracker.h"
#include "play/LighterManage.h"
#include "state/GameState.h"

namespace {

constexpr const char* kCounters[] = {keys::GroundShots, keys::SkyShots, keys::MultiSkyShots};
constexpr float kDragStep = 40.0f;  // canvas units the finger moves per frame
constexpr int64_t kGiveUpFrames = 120;

// The behaviour that plays the cracker: the first component under CrackerParent whose
// type is one of the cracker kinds.
fl::Component* CrackerBehaviour(fl::Engine& engine) {
  fl::Object* parent = engine.FindObject("CrackerParent");
  if (!parent) return nullptr;
  fl::Component* found = nullptr;
  std::vector<fl::Object*> stack{parent};
  while (!stack.empty() && !found) {
    fl::Object* o = stack.back();
    stack.pop_back();
    for (auto& c : o->Components())
      if (dynamic_cast<FuseCracker*>(c.get())) {
        found = c.get();
        break;
      }
    for (size_t i = o->ChildCount(); i-- > 0;) stack.push_back(o->Child(i));
  }
  return found;
}

// The collider the flame must touch: the cracker's own trigger.
fl::Collider2D* FuseCollider(fl::Component* behaviour) {
  return behaviour ? behaviour->Owner().GetComponent<fl::Collider2D>() : nullptr;
}

}  // namespace

AutoplayResult Autoplay(fl::Engine& engine, int32_t cracker, int64_t maxFrames, float dt,
                        const std::function<void(int64_t frame)>& afterFrame) {
  StoreController::selectedItem = cracker;
  if (!engine.LoadSceneNow("3.PlayArea")) {
    AutoplayResult result;
    result.report = {{"cracker", cracker}, {"error", "the play area could not be loaded"}};
    return result;
  }
  return AutoplayTurn(engine, maxFrames, dt, afterFrame);
}

AutoplayResult AutoplayTurn(fl::Engine& engine, int64_t maxFrames, float dt,
                            const std::function<void(int64_t frame)>& afterFrame) {
  AutoplayResult result;
  const int32_t cracker = StoreController::selectedItem;
  nlohmann::json sounds = nlohmann::json::array();
  SoundManager::onOperation = [&](std::string_view op) {
    sounds.push_back({{"op", op}, {"frame", engine.GetTime().frameCount}});
  };

  fl::PrefStore& prefs = engine.Prefs();
  int32_t rupeesBefore = prefs.GetInt(keys::Rupees, 0);
  std::map<std::string, int32_t> countersBefore;
  for (const char* k : kCounters) countersBefore[k] = prefs.GetInt(k, 0);

  enum class Step { Wait, Press, Drag, Hold, Count, Done } step = Step::Wait;
  fl::Vec2 finger{}, target{};
  int64_t ignitionFrame = -1, burntFrame = -1, reportFrame = -1, doneFrame = -1;
  double ignitionTime = 0, burntTime = 0, reportTime = 0;
  std::string kind;

  // Frame numbers count from the start of the process; the turn counts from here.
  const int64_t firstFrame = engine.GetTime().frameCount;
  fl::HeadlessDriver driver(engine, dt);
  driver.SetBeforeFrame([&](fl::Engine& e, int64_t frame) {
    // A cracker that cannot be played sends the player on to another: not this turn.
    if (step == Step::Wait && StoreController::selectedItem != cracker) step = Step::Done;
    if (step == Step::Done) return;
    auto* lighter = e.FindObjectOfType<LighterManage>();
    fl::Component* behaviour = CrackerBehaviour(e);
    if (behaviour && kind.empty()) kind = behaviour->Type().Name();
    auto* controller = e.FindObjectOfType<Controller>();
    auto* fuse = dynamic_cast<FuseCracker*>(behaviour);

    if (ignitionFrame < 0 && fuse && fuse->isHited) {
      ignitionFrame = frame - 1;
      ignitionTime = e.GetTime().time;
    }
    if (burntFrame < 0 && fuse && fuse->loopOnce) {
      burntFrame = frame - 1;
      burntTime = e.GetTime().time;
    }
    if (reportFrame < 0 && controller && controller->Completed()) {
      reportFrame = frame - 1;
      reportTime = e.GetTime().time;
    }

    switch (step) {
      case Step::Wait:
        // Everything has started once the lighter has settled at home.
        if (frame > firstFrame + 2 && lighter && FuseCollider(behaviour))
          step = Step::Press;
        else if (frame > firstFrame + kGiveUpFrames)
          step = Step::Done;  // nothing here to light
        break;
      case Step::Press: {
        fl::Transform& t = lighter->GetTransform();
        finger = t.WorldPosition();
        fl::Object* flame = lighter->Owner().Child(0);
        fl::Vec2 flameOffset = flame ? flame->transform.WorldPosition() - finger : fl::Vec2{};
        fl::Collider2D* collider = FuseCollider(behaviour);
        target = collider->Owner().transform.WorldPosition() - flameOffset;
        e.PostPointer(fl::PointerAction::Down, e.MainCamera().WorldToScreen(finger));
        step = Step::Drag;
        break;
      }
      case Step::Drag:
        finger = fl::MoveTowards(finger, target, kDragStep);
        e.PostPointer(fl::PointerAction::Move, e.MainCamera().WorldToScreen(finger));
        if (finger == target) step = Step::Hold;
        break;
      case Step::Hold:
        if (reportFrame >= 0) {
          e.PostPointer(fl::PointerAction::Up, e.MainCamera().WorldToScreen(finger));
          step = Step::Count;
        }
        break;
      case Step::Count:
        if (controller && controller->cntInt >= controller->targerDlr && doneFrame < 0)
          doneFrame = frame;
        if (doneFrame >= 0 && frame >= doneFrame + 5) step = Step::Done;
        break;
      case Step::Done:
        break;
    }
  });
  int64_t frames = driver.Run(maxFrames, [&] {
    if (afterFrame) afterFrame(engine.GetTime().frameCount);
    return step == Step::Done;
  });
  SoundManager::onOperation = nullptr;

  result.finished = step == Step::Done && doneFrame >= 0;
  nlohmann::json counters = nlohmann::json::object();
  for (const char* k : kCounters) counters[k] = {countersBefore[k], prefs.GetInt(k, 0)};
  auto span = [](int64_t from, int64_t to) { return from >= 0 && to >= 0 ? to - from : -1; };
  result.report = {
      {"cracker", cracker},
      {"kind", kind.empty() ? nlohmann::json(nullptr) : nlohmann::json(kind)},
      {"completed", reportFrame >= 0},
      {"countFinished", result.finished},
      {"framesRun", frames},
      {"ignitionFrame", ignitionFrame},
      {"fuseBurntFrame", burntFrame},
      {"reportFrame", reportFrame},
      {"framesIgnitionToReport", span(ignitionFrame, reportFrame)},
      {"secondsIgnitionToReport", reportFrame >= 0 ? reportTime - ignitionTime : -1.0},
      {"secondsFuseToReport", reportFrame >= 0 && burntFrame >= 0 ? reportTime - burntTime : -1.0},
      {"rupeesBefore", rupeesBefore},
      {"rupeesAfter", prefs.GetInt(keys::Rupees, 0)},
      {"counters", counters},
      {"sounds", sounds},
  };
  return result;
}
