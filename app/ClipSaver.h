#pragma once
// "Save clip": a panel over the game that records a turn into the player's videos folder on a
// worker thread while the game plays on, shows how far the encoding is with the house's
// loading bar, and then names the file with a button that opens its folder on the desktop, or
// says why the clip could not be saved. The replay starts it with SaveClip and a PlayTurn that
// plays the turn again; closing the panel (or leaving the game) stops a recording under way.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/RecordTurn.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

namespace fl {
class Engine;
}

struct ClipSaveOptions {
  std::string folder;               // empty: PlayerVideosFolder()
  std::string name = "clip";        // the file's name before a number and the extension
  float slow = 1.0f;                // 1, 2 or 4
  int64_t expectedFrames = 0;       // the turn's length, for the bar; 0: not known
  uint32_t seed = 1;                // the turn's
  std::string opener = "xdg-open";  // the desktop's program that opens a folder
  std::string videoEncoder;         // tests only, as RecordOptions::videoEncoder
};

class ClipSaver : public fl::Component {
  FL_COMPONENT(ClipSaver)
 public:
  enum class Stage { Saving, Saved, Failed };

  Stage GetStage() const { return stage_; }
  // How far the recording is, 0..1.
  float Share() const { return share_.load(); }
  // The finished recording (its files, or why not); empty while saving.
  const RecordResult& Result() const { return result_; }
  const std::string& Folder() const { return folder_; }

  // The panel's buttons.
  void OpenFolder();
  void Close();

  ~ClipSaver() override;
  void Update() override;
  void OnDestroy() override;

  // Starts recording `play` on a worker, the panel showing over everything.
  void Begin(PlayTurn play, const ClipSaveOptions& options);

 private:
  void Show(Stage stage);
  void SetLabel(const std::string& path, const std::string& text);

  Stage stage_ = Stage::Saving;
  ClipSaveOptions options_;
  std::string folder_;
  std::thread worker_;
  std::atomic<float> share_{0.0f};
  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};  // the worker has written result_
  RecordResult result_;
  int shownPercent_ = -1;
};

// The panel over the game, recording `play`; null, with a log line, when it cannot be made.
ClipSaver* SaveClip(fl::Engine& engine, PlayTurn play, const ClipSaveOptions& options = {});

// The first of "<name>.webm", "<name> 2.webm", ... in `folder` that is not there yet, with no
// looping picture of that name beside it either.
std::string FreeClipName(const std::string& folder, const std::string& name);
