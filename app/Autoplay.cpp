#include "app/Autoplay.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/Script.h"
#include "app/WaysOfPlaying.h"
#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/null/HeadlessDriver.h"
#include "platform/physics/Collider2D.h"
#include "play/Controller.h"
#include "play/LighterManage.h"
#include "state/GameSession.h"
#include "state/GameState.h"
#include "state/SceneNames.h"

namespace {

constexpr const char* kCounters[] = {keys::GroundShots, keys::SkyShots, keys::MultiSkyShots};
constexpr float kDragStep = 40.0f;  // canvas units the finger moves per frame
constexpr int64_t kGiveUpFrames = 120;
constexpr int64_t kFuseGiveUpFrames = 90;  // a fuse that will not take is left for the next

// The middle of a collider's outline, in world units: where a player aims.
fl::Vec2 Centre(const fl::Collider2D& collider) {
  const fl::Transform& t = collider.GetTransform();
  return t.LocalToWorld((t.RectMin() + t.RectMax()) * 0.5f + collider.offset);
}

}  // namespace

AutoplayResult Autoplay(fl::Engine& engine, int32_t cracker, int64_t maxFrames, float dt,
                        const std::function<void(int64_t frame)>& afterFrame) {
  Session(engine).StoreController.selectedItem = cracker;
  if (!engine.LoadSceneNow(scenes::kPlayArea)) {
    AutoplayResult result;
    result.report = {{"cracker", cracker}, {"error", "the play area could not be loaded"}};
    return result;
  }
  return AutoplayTurn(engine, maxFrames, dt, afterFrame);
}

AutoplayResult AutoplayTurn(fl::Engine& engine, int64_t maxFrames, float dt,
                            const std::function<void(int64_t frame)>& afterFrame) {
  AutoplayResult result;
  const int32_t cracker = Session(engine).StoreController.selectedItem;
  nlohmann::json sounds = nlohmann::json::array();
  auto listening = SoundManager::Listen(engine, [&](std::string_view op) {
    sounds.push_back({{"op", op}, {"frame", engine.GetTime().frameCount}});
  });

  fl::PrefStore& prefs = engine.Prefs();
  int32_t rupeesBefore = prefs.GetInt(keys::Rupees, 0);
  std::map<std::string, int32_t> countersBefore;
  for (const char* k : kCounters) countersBefore[k] = prefs.GetInt(k, 0);

  // Flame: press the lighter, drag its flame onto each fuse in turn and keep it there
  // until the fuse has taken, then hold it on the last one until the report.
  // Hold: press the cracker itself and keep pressing until the report. Click: press and
  // release it once.
  enum class Step { Wait, Press, Release, Drag, Touch, Hold, Count, Done } step = Step::Wait;
  fl::Vec2 finger{}, target{};
  size_t fuse = 0;
  int64_t touchFrames = 0;
  int64_t ignitionFrame = -1, burntFrame = -1, reportFrame = -1, doneFrame = -1;
  double ignitionTime = 0, burntTime = 0, reportTime = 0;
  std::string kind;
  WayOfPlaying way;

  // Frame numbers count from the start of the process; the turn counts from here.
  const int64_t firstFrame = engine.GetTime().frameCount;
  // The store's review prompt comes up over the play area on the visit that reaches the
  // rating threshold: a player puts it away ("Not now") before playing.
  bool reviewPressed = false;
  fl::Vec2 reviewAt{};
  fl::HeadlessDriver driver(engine, dt);
  driver.SetBeforeFrame([&](fl::Engine& e, int64_t frame) {
    // A cracker that cannot be played sends the player on to another: not this turn.
    if (step == Step::Wait && Session(e).StoreController.selectedItem != cracker) step = Step::Done;
    if (step == Step::Done) return;
    if (reviewPressed) {
      e.PostPointer(fl::PointerAction::Up, reviewAt);
      reviewPressed = false;
      return;
    }
    if (std::string none; step == Step::Wait && FindPressTarget(e, "ReviewLater", reviewAt, none)) {
      e.PostPointer(fl::PointerAction::Down, reviewAt);
      reviewPressed = true;
      return;
    }
    if (!way.behaviour.Get()) way = FindWayOfPlaying(e);
    if (way.behaviour && kind.empty()) kind = way.behaviour->Type().Name();
    auto* lighter = e.FindObjectOfType<LighterManage>();
    auto* controller = e.FindObjectOfType<Controller>();
    fl::Camera& camera = e.MainCamera();

    if (ignitionFrame < 0 && way.lit && way.lit()) {
      ignitionFrame = frame - 1;
      ignitionTime = e.GetTime().time;
    }
    if (burntFrame < 0 && way.burnt && way.burnt()) {
      burntFrame = frame - 1;
      burntTime = e.GetTime().time;
    }
    if (reportFrame < 0 && controller && controller->Completed()) {
      reportFrame = frame - 1;
      reportTime = e.GetTime().time;
    }

    // Where the finger must be for the flame to sit on fuse `i`.
    auto aimAt = [&](size_t i) {
      fl::Object* flame = lighter ? lighter->Owner().Child(0) : nullptr;
      fl::Vec2 grip =
          flame ? flame->transform.WorldPosition() - lighter->GetTransform().WorldPosition()
                : fl::Vec2{};
      if (fl::Collider2D* collider = way.fuses[i].Get()) target = Centre(*collider) - grip;
    };

    switch (step) {
      case Step::Wait:
        // Everything has started once the lighter has settled at home (or has gone, for
        // the crackers that are played without it).
        if (frame > firstFrame + 2 && way.Ready(lighter != nullptr))
          step = Step::Press;
        else if (frame > firstFrame + kGiveUpFrames)
          step = Step::Done;  // nothing here to play
        break;
      case Step::Press:
        if (way.how == WayOfPlaying::How::Flame) {
          finger = lighter->GetTransform().WorldPosition();
          e.PostPointer(fl::PointerAction::Down, camera.WorldToScreen(finger));
          aimAt(0);
          step = Step::Drag;
          break;
        }
        if (way.how == WayOfPlaying::How::Watch) {
          step = Step::Hold;
          break;
        }
        finger = way.press->transform.WorldPosition();
        e.PostPointer(fl::PointerAction::Down, camera.WorldToScreen(finger));
        step = way.how == WayOfPlaying::How::Click ? Step::Release : Step::Hold;
        break;
      case Step::Release:  // a click: the finger comes up on the next frame
        e.PostPointer(fl::PointerAction::Up, camera.WorldToScreen(finger));
        step = Step::Hold;
        break;
      case Step::Drag:
        finger = fl::MoveTowards(finger, target, kDragStep);
        e.PostPointer(fl::PointerAction::Move, camera.WorldToScreen(finger));
        if (finger == target) {
          step = Step::Touch;
          touchFrames = 0;
        }
        break;
      case Step::Touch:
        // On to the next fuse once this one has taken; the last one is held to the end.
        ++touchFrames;
        if (fuse + 1 >= way.fuses.size()) {
          step = Step::Hold;
        } else if (way.Taken(fuse) || touchFrames > kFuseGiveUpFrames) {
          aimAt(++fuse);
          step = Step::Drag;
        }
        break;
      case Step::Hold:
        if (reportFrame >= 0) {
          if (way.how == WayOfPlaying::How::Flame || way.how == WayOfPlaying::How::Hold)
            e.PostPointer(fl::PointerAction::Up, camera.WorldToScreen(finger));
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
  result.finished = step == Step::Done && doneFrame >= 0;
  // One more try at anything the disk refused, so that the report says what is kept now.
  result.saved = prefs.RetryOwed();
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
      {"saved", result.saved},
      {"counters", counters},
      {"sounds", sounds},
  };
  return result;
}
