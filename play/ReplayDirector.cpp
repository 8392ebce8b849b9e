/*
 * Records the frames the engine feeds a scene, or feeds recorded ones back in place of the
 * device's. Awake picks the mode from the session's `playing` flag: StartRecording installs an
 * input observer, StartReplay a frame pacer, an input filter and a pointer reach. Begin reloads
 * the scene, so the recording travels from one director to the next through the session's `last`.
 * During a replay Pace posts the recorded input and Update watches for the end. Finish takes
 * StartReplay's hooks off again, and OnDestroy calls it if the scene goes first.
 */
#include "play/ReplayDirector.h"

#include <string>
#include <utility>

#include "audio/SoundManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "play/Controller.h"
#include "play/TurnRecording.h"
#include "services/AdsManager.h"
#include "state/DrawingQuality.h"
#include "state/GameSession.h"
#include "state/SceneNames.h"

FL_COMPONENT_TYPE(ReplayDirector) {
  type.Field("canvas", &ReplayDirector::canvas)
      .Field("panel", &ReplayDirector::panel)
      .Field("chosenSprite", &ReplayDirector::chosenSprite)
      .Field("otherSprite", &ReplayDirector::otherSprite)
      .Op("Speed", &ReplayDirector::Speed)
      .Op("SaveClip", &ReplayDirector::SaveClip);
}

namespace {

// Runs parallel to kSpeedNames and speedButtons_: index 2 is slowness 4, the child "Quarter".
// Reorder one and the others must follow.
constexpr int kSlowness[] = {1, 2, 4};
constexpr const char* kSpeedNames[] = {"Normal", "Half", "Quarter"};

SoundManager* Sound(fl::Engine& engine) {
  return engine.FindObjectOfType<SoundManager>();
}

}  // namespace

Controller* ReplayDirector::Play() const {
  return GetEngine().FindObjectOfType<Controller>();
}

void ReplayDirector::Build() {
  fl::Engine& engine = GetEngine();
  engine.InstantiateResource("Replay/Button", panel.Get());
  control = engine.InstantiateResource("Replay/Control", canvas.Get());
  for (int i = 0; i < 3; ++i)
    speedButtons_[i] = control ? control->FindChild(kSpeedNames[i]) : nullptr;
}

// The text must match a slowness digit for digit: "2" is taken, while "3" or "02" ends in the
// warning and leaves the speed alone.
void ReplayDirector::Speed(const std::string& slowness) {
  if (!replay_) return;
  for (int s : kSlowness)
    if (slowness == std::to_string(s)) {
      if (SoundManager* sound = Sound(GetEngine())) sound->OnButtonTap();
      ChooseSpeed(s);
      return;
    }
  fl::Log::Warning("a replay has no speed 1/" + slowness);
}

void ReplayDirector::SaveClip() {
  if (!replay_) return;
  fl::Engine& engine = GetEngine();
  if (SoundManager* sound = Sound(engine)) sound->OnButtonTap();
  const auto& save = Session(engine).ReplayDirector.saveClip;
  if (save)
    save(engine, replay_, Session(engine).ReplayDirector.slowness);
  else
    fl::Log::Warning("this program cannot save clips");
}

void ReplayDirector::Awake() {
  Build();
  if (Session(GetEngine()).ReplayDirector.playing)
    StartReplay();
  else
    StartRecording();
}

void ReplayDirector::OnDestroy() {
  // Leaving the scene (or the game) mid-replay: the world gets the device back, and the
  // store its real values.
  if (replay_) {
    fl::Log::Warning("the replay was cut short");
    Finish();
  }
  // The observer captures `this`, so it must not outlive the director. Finish leaves it alone,
  // since a replaying scene never installs one.
  if (recording_) GetEngine().SetInputObserver({});
}

// ---------------------------------------------------------------- recording

// Taken as the scene is built, after the controller has spawned the cracker and before any
// frame of the scene has run.
void ReplayDirector::StartRecording() {
  fl::Engine& engine = GetEngine();
  auto recording = std::make_shared<TurnRecording>();
  recording->cracker = Session(engine).StoreController.selectedItem;
  recording->prefs = engine.Prefs().Snapshot();
  if (SoundManager* sound = Sound(engine)) recording->chance = sound->SaveChance();
  recording->firstSerial = engine.SceneFirstSerial();
  // Serials below the scene's first belong to objects made before it: with a first serial of 500,
  // an owner numbered 499 gives true and 500 gives false.
  if (AdsManager* ads = Session(engine).AdsManager.Instance.Get())
    recording->madeBefore = ads->Owner().Serial() < recording->firstSerial;
  // Set before the observer goes in, because the observer uses `recording_` without a null check.
  recording_ = recording;
  engine.SetInputObserver([this](const fl::FrameInput& input) {
    if (recording_->whole) return;
    // Heard at the start of a frame: the count ended in the frame before, which was the
    // turn's last.
    if (Controller* controller = Play(); controller && controller->Paid()) {
      recording_->whole = true;
      Session(GetEngine()).ReplayDirector.last = recording_;
      return;
    }
    recording_->frames.push_back(input);
  });
}

// Arrange can put a recording in `last` that never passed through the observer, so `whole` is
// checked here as well.
bool ReplayDirector::CanReplay() const {
  const auto& last = Session(GetEngine()).ReplayDirector.last;
  return last && last->whole && !replay_;
}

// ---------------------------------------------------------------- replaying

void ReplayDirector::Arrange(fl::Engine& engine, std::shared_ptr<const TurnRecording> recording) {
  GameSession& session = Session(engine);
  session.StoreController.selectedItem = recording->cracker;
  session.ReplayDirector.playing = true;
  session.ReplayDirector.panelTarget = 100;
  engine.Prefs().Scratch(recording->prefs);
  engine.NumberNextSceneFrom(recording->firstSerial);
  // Moved last, because the lines above still read the recording.
  session.ReplayDirector.last = std::move(recording);
}

void ReplayDirector::Begin(int32_t panelTarget) {
  fl::Engine& engine = GetEngine();
  auto last = Session(engine).ReplayDirector.last;
  if (!last) return;
  // The turn's sounds still ringing would sound over its replay, and their voices were
  // made after the scene they would have to be numbered before.
  if (SoundManager* sound = Sound(engine)) sound->Hush();
  Arrange(engine, last);
  // Arrange has just set the target to 100, so the caller's value has to be written after it.
  Session(engine).ReplayDirector.panelTarget = panelTarget;
  engine.LoadScene(scenes::kPlayArea);
}

void ReplayDirector::StartReplay() {
  fl::Engine& engine = GetEngine();
  replay_ = Session(engine).ReplayDirector.last;
  // With no recording the flag is cleared and no hook is installed, so the next build of the scene
  // records again.
  if (!replay_) {
    Session(engine).ReplayDirector.playing = false;
    return;
  }
  if (SoundManager* sound = Sound(engine)) sound->RestoreChance(replay_->chance);
  // The preferences are the recorded ones by now, so the replay is drawn at the turn's quality.
  // Finish applies the quality again once the real ones are back.
  DrawingQuality::Apply(engine, DrawingQuality::Stored(engine.Prefs()));
  engine.SetFramePacer([this](float measured) { return Pace(measured); });
  engine.SetInputFilter([this](const fl::PointerInput& in, bool backKey) {
    // True lets an event through. The director's own posts pass at once, before the back key and
    // the fingers are sorted out.
    if (posting_) return true;
    if (backKey) return false;
    if (in.action == fl::PointerAction::Down) {
      fl::Object* under = GetEngine().HitTest(GetEngine().MainCamera().WorldToScreen(in.world));
      // The hit object may be a small part inside a button, so its parents are climbed until the
      // control or a persistent object turns up.
      for (fl::Object* o = under; o; o = o->Parent())
        if (o == control.Get() || o->Persistent()) {
          ownFingers_.insert(in.pointerId);
          return true;
        }
      return false;
    }
    // Looked up before the Up erases the finger, so that the release gets through like the press
    // did. A finger that went down outside stays blocked even if it slides onto the control.
    bool own = ownFingers_.count(in.pointerId) > 0;
    if (in.action == fl::PointerAction::Up) ownFingers_.erase(in.pointerId);
    return own;
  });
  // The replayed fingers press the scene as the player's did, whatever shows over it now.
  engine.SetPointerReach([this](int finger, const fl::Object& target) {
    // The player's ids lie below 1000 and may reach anything the filter let through. Replayed
    // ones, 1000 and up, pass by the control and persistent objects, which did not take the
    // player's touch in the turn.
    if (finger < kReplayFingers) return true;
    for (const fl::Object* o = &target; o; o = o->Parent())
      if (o == control.Get() || o->Persistent()) return false;
    return true;
  });
  if (fl::Object* c = control.Get()) c->SetActive(true);
  ChooseSpeed(Session(engine).ReplayDirector.slowness);
}

std::optional<float> ReplayDirector::Pace(float measuredSeconds) {
  // At slowness 4 three calls return nothing and the fourth steps the world. Since the test is
  // "less than", dropping from 4 to 1 halfway through a frame steps on the very next call.
  if (++shown_ < Session(GetEngine()).ReplayDirector.slowness) return std::nullopt;
  shown_ = 0;
  // Past the turn's end the world runs on the device's time until Update ends the replay.
  if (!replay_ || next_ >= replay_->frames.size()) return measuredSeconds;
  const fl::FrameInput& frame = replay_->frames[next_++];
  fl::Engine& engine = GetEngine();
  // Recorded ages count back from the coming frame: at frame count 119, `now` is 120 and an age of
  // 3 gives 117.
  const int64_t now = engine.GetTime().frameCount + 1;
  posting_ = true;
  for (const fl::PointerInput& p : frame.pointers) {
    int finger = p.pointerId + kReplayFingers;
    // The recording holds world points, so the present camera turns them into screen points. The
    // finger is then tracked until its Up, for Finish to lift if the turn ends first.
    engine.PostPointer(p.action, engine.MainCamera().WorldToScreen(p.world), finger, now - p.age);
    if (p.action == fl::PointerAction::Up)
      downFingers_.erase(finger);
    else
      downFingers_[finger] = p.world;
  }
  if (frame.backKey) engine.PostBackKey();
  posting_ = false;
  return frame.unscaledSeconds;
}

void ReplayDirector::Update() {
  if (!replay_) return;
  Controller* controller = Play();
  // Being paid is not enough: the recorded frames must also be used up, or the last of them would
  // be dropped.
  if (controller && controller->Paid() && next_ >= replay_->frames.size()) {
    // Finish comes first, so the panel is shown with the real preferences and the device's input
    // back in force.
    Finish();
    controller->ShowPaid(Session(GetEngine()).ReplayDirector.panelTarget);
  }
}

void ReplayDirector::Finish() {
  fl::Engine& engine = GetEngine();
  engine.SetFramePacer({});
  engine.SetInputFilter({});
  engine.SetPointerReach({});
  engine.Prefs().EndScratch();
  DrawingQuality::Apply(engine, DrawingQuality::Stored(engine.Prefs()));
  if (auto* audio = engine.GetSystem<fl::AudioSystem>()) audio->SetPlaybackRate(1.0);
  // A finger the turn still held comes up, as the player's did after it.
  for (const auto& [finger, at] : downFingers_)
    engine.PostPointer(fl::PointerAction::Up, engine.MainCamera().WorldToScreen(at), finger);
  downFingers_.clear();
  if (fl::Object* c = control.Get()) c->SetActive(false);
  Session(engine).ReplayDirector.playing = false;
  replay_.reset();
}

// ---------------------------------------------------------------- speed

void ReplayDirector::ChooseSpeed(int slowness) {
  if (!replay_) return;
  fl::Engine& engine = GetEngine();
  // Stored before ShowSpeed, which reads it from the session. It also outlasts the replay, so the
  // next one starts at the same speed.
  Session(engine).ReplayDirector.slowness = slowness;
  if (auto* audio = engine.GetSystem<fl::AudioSystem>()) audio->SetPlaybackRate(1.0 / slowness);
  ShowSpeed();
}

void ReplayDirector::ShowSpeed() {
  const int slowness = Session(GetEngine()).ReplayDirector.slowness;
  for (int i = 0; i < 3; ++i)
    if (fl::Object* b = speedButtons_[i].Get())
      if (auto* image = b->GetComponent<fl::Image>())
        image->sprite = kSlowness[i] == slowness ? chosenSprite : otherSprite;
}
