#pragma once
// Records the turn the play area plays and plays it again on request. While the player
// plays, it keeps what the scene was given (TurnRecording) up to the end of the rupee
// count; the well-done panel's Replay button then reopens the play area as it opened, and
// the director hands the world the recorded frame times and input instead of the device's,
// so the same show plays to the bit. The replay pays nothing and keeps nothing: the store
// reads as it did when the turn began, and every write of the replay is thrown away when it
// ends on the well-done panel as the player left it.
//
// Slow motion shows each replayed frame for two or four of the device's frames, so the
// world steps exactly as before and only more slowly; the sound is played slower with it,
// an octave or two lower, as a slowed tape. The player's own fingers reach only the
// replay's control (and what shows over the scene from outside it, as the clip's panel);
// the back key waits, as it does while a cracker burns.
//
// It builds the panel's Replay button and its control (resources "Replay/Button",
// "Replay/Control") itself, once the controller has spawned the cracker and the lighter,
// so that the objects of a turn are numbered as they were before there was a replay.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/base/Math.h"
#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/render/Sprite.h"

struct TurnRecording;
class Controller;

class ReplayDirector : public fl::Component {
  FL_COMPONENT(ReplayDirector)
 public:
  fl::Ref<fl::Object> canvas;            // where the control goes
  fl::Ref<fl::Object> panel;             // where the Replay button goes
  fl::Sprite chosenSprite, otherSprite;  // a speed button's art, chosen or not
  fl::Ref<fl::Object> control;           // the replay's own control, shown while it plays

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // Whether a whole turn is there to replay.
  bool CanReplay() const;
  // Reopens the play area to replay the last turn; `panelTarget` is the panel's count
  // target (200 once doubled), to leave the panel so afterwards.
  void Begin(int32_t panelTarget);
  bool Replaying() const { return replay_ != nullptr; }
  // The control's buttons (CallOnClick): "1", "2" or "4" device frames a replayed frame.
  void Speed(const std::string& slowness);
  // The control's Save clip: the turn, at the speed chosen, recorded as a clip beside the
  // game (GameSession's saveClip), while the replay plays on.
  void SaveClip();

  // Prepares `engine` so that the next build of the play area replays `recording` (the
  // panel as a turn leaves it), as Begin does without a scene to leave.
  static void Arrange(fl::Engine& engine, std::shared_ptr<const TurnRecording> recording);

 private:
  static constexpr int kReplayFingers = 1000;  // kept apart from the player's own

  void Build();
  void StartRecording();
  void StartReplay();
  void Finish();
  // The replay's speed from the next frame on: device frames per replayed frame.
  void ChooseSpeed(int slowness);
  void ShowSpeed();
  std::optional<float> Pace(float measuredSeconds);
  Controller* Play() const;

  fl::Ref<fl::Object> speedButtons_[3];  // 1x, 1/2, 1/4

  std::shared_ptr<TurnRecording> recording_;       // this scene's turn, recorded until whole
  std::shared_ptr<const TurnRecording> replay_;    // being replayed
  size_t next_ = 0;                                // the recorded frame to run next
  int shown_ = 0;                                  // device frames the current one has shown
  bool posting_ = false;                           // the director itself is posting input
  std::set<int> ownFingers_;                       // the player's fingers on the control
  std::unordered_map<int, fl::Vec2> downFingers_;  // replayed fingers still down, and where
};
