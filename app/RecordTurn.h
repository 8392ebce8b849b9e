#pragma once
// Plays one turn on an engine of its own (headless, the mixdown sound backend, the software
// canvas at the asked size) and writes it as a clip. It shares nothing with a running game,
// so a worker thread can record while the game plays on.
//
// The turn runs at 60 frames a second; the clip shows 30. At normal speed every other frame is
// drawn; slowed twice, every frame; four times, every frame twice. The sound is slowed with its
// pitch, as a tape played slower: the turn's mix is resampled, so a bang comes deeper and longer.
// A clip is written whole or not at all: a full disk, a folder that cannot be written or an
// encoder missing from the codec library is an error with its reason and leaves no file.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fl {
class Engine;
}

// Plays the turn on `engine`, calling `afterFrame` after every frame it runs; false when the
// turn could not be played.
using PlayTurn =
    std::function<bool(fl::Engine& engine, const std::function<void(int64_t frame)>& afterFrame)>;

struct RecordOptions {
  std::string path;  // FILE.webm, or FILE.gif for the looping picture alone
  int width = 540, height = 960;
  float slow = 1.0f;        // 1, 2 or 4: the clip is that many times longer
  bool alsoPicture = true;  // with a .webm, also write the small looping picture beside it
  std::function<void(float share)> progress;  // 0..1, called from the recording thread
  const std::atomic<bool>* cancel = nullptr;
  uint32_t seed = 1;           // of the recording engine
  int64_t expectedFrames = 0;  // the turn's length, for the progress; 0: not known
  std::string videoEncoder;    // tests only: another encoder's name than VP9's
};

struct RecordResult {
  bool ok = false;
  std::string error;               // why not, in words for the player
  std::vector<std::string> files;  // what was written
};

RecordResult RecordTurn(const PlayTurn& play, const RecordOptions& options);

// XDG videos dir (xdg-user-dir / user-dirs.dirs), else ~/Videos, + "/Fuselight".
std::string PlayerVideosFolder();

// The turn `--autoplay N` plays, on cracker `cracker`.
PlayTurn AutoplayedTurn(int32_t cracker, int64_t maxFrames = 4000);
