#pragma once
// `fuselight --headless --script FILE`: a whole session played from a text file, one step
// a line, through the real input path and at the fixed frame time. `#` starts a comment;
// words are parted by spaces and tabs, and any other control character makes the line one
// that does not parse.
//
//   tap NAME                 press and release the topmost active object named NAME (that
//                            a finger can reach; "2/Locked" is a Locked whose parent is 2)
//   drag NAME DX DY SECONDS  press on NAME, move DX, DY canvas units (y up, each at most
//                            10000 either way) over SECONDS, release
//   wait SECONDS             let the game run
//   autoplay                 play the turn of the cracker now in the play area
//   scene NAME               check that NAME is the active scene
//   pref KEY VALUE           check that the stored value reads as VALUE (the rest of the line)
//   screenshot FILE          write what the screen shows as a PNG
//   back                     press the back key
//   restart                  end the running game and start again on the same data, as a
//                            relaunch would
//
// SECONDS is at most 3600 (an hour of game time).
//
// Each step reports one JSON line: {"line", "step", "ok", "found"}, "error" when it failed,
// and last "saved": whether everything written so far is on the disk. The clock the game
// reads is the script's own: it starts at the wall clock and moves on with the frames, so a
// run repeats whatever the machine's speed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "platform/base/Math.h"
#include "platform/core/Engine.h"

struct ScriptStep {
  enum class Kind { Tap, Drag, Wait, Autoplay, Scene, Pref, Screenshot, Back, Restart };
  Kind kind = Kind::Wait;
  int line = 0;
  std::string text;   // the step as written, without its comment
  std::string name;   // object, scene, key or file
  std::string value;  // what a pref step expects
  fl::Vec2 delta{};   // how far a drag moves
  float seconds = 0.0f;
};

struct ParsedScript {
  std::vector<ScriptStep> steps;
  int errorLine = 0;  // the first line that does not parse; 0 when all did
  std::string error;
};

// Reads every line before anything runs, so a script with a typo plays nothing.
ParsedScript ParseScript(std::string_view text);

struct ScriptSetup {
  fl::EngineOptions engine = GameOptions();  // every start uses these (the same data folder)
  std::string firstScene;                    // the scene every start opens on
  // Runs on the first start only, before its scene loads (the cracker the program was asked
  // to open); a restart opens the scene as a relaunch does.
  std::function<void(fl::Engine&)> beforeFirstScene;
  float dt = 1.0f / 60.0f;
  int shotWidth = 1080;
  int shotHeight = 1920;
};

// The topmost active object named `name` that a finger can reach, and the screen point it
// presses it at; null, with the reason in `error`, when there is none or every one is
// covered or off the screen.
fl::Object* FindPressTarget(fl::Engine& engine, const std::string& name, fl::Vec2& screen,
                            std::string& error);

// A finger on `name`: press and release, or press, `moves` moves along `delta` (canvas
// units, y up) and release; `frame` runs one frame between the events. False, with the
// reason in `error`, when there is nothing to press; `found` names what was pressed.
bool TapObject(fl::Engine& engine, const std::string& name, const std::function<void()>& frame,
               std::string& found, std::string& error);
bool DragObject(fl::Engine& engine, const std::string& name, fl::Vec2 delta, int64_t moves,
                const std::function<void()>& frame, std::string& found, std::string& error);

class ScriptRunner {
 public:
  explicit ScriptRunner(ScriptSetup setup);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Starts the game; false (and logged) when its first scene cannot be loaded.
  bool Start();
  // Runs one step and describes it.
  nlohmann::ordered_json Run(const ScriptStep& step);
  // Runs every step, handing each report on; true when all passed and everything the session
  // wrote is saved.
  bool RunAll(const std::vector<ScriptStep>& steps,
              const std::function<void(const nlohmann::ordered_json&)>& report);

  fl::Engine& GetEngine() { return *engine_; }

 private:
  void Frame();
  void Frames(int64_t n);
  int64_t FramesFor(float seconds) const;
  nlohmann::json Press(const ScriptStep& step);
  nlohmann::json Pref(const ScriptStep& step);
  nlohmann::json Screenshot(const ScriptStep& step);
  bool Restart();
  // Everything written is on the disk (one more try first), and no restart lost any of it.
  bool Saved();

  ScriptSetup setup_;
  std::unique_ptr<fl::Engine> engine_;
  int64_t startTicks_ = 0;      // universal ticks of the wall clock when the script began
  double elapsedSeconds_ = 0;   // frame time played since, over every start
  bool lostAtRestart_ = false;  // a restart ended a game that still owed writes
};
