#include "app/RecordTurn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/Autoplay.h"
#include "app/GameComponents.h"
#include "platform/audio/Mixdown.h"
#include "platform/core/Engine.h"
#include "platform/device/Renderer.h"
#include "platform/device/Screenshot.h"
#include "platform/store/PrefStore.h"
#include "platform/video/ClipWriter.h"
#include "platform/video/LoopingPicture.h"
#include "state/GameState.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTurnFps = 60;
constexpr int kClipFps = 30;
constexpr int kLoopFps = 15;  // of the turn's own time: the looping picture of a slow clip is slow

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The looping picture's name beside a clip: "show.webm" -> "show.gif".
std::string PictureBeside(const std::string& clip) {
  return fs::path(clip).replace_extension(".gif").string();
}

}  // namespace

RecordResult RecordTurn(const PlayTurn& play, const RecordOptions& options) {
  RecordResult result;
  auto fail = [&](const std::string& why) {
    result.ok = false;
    result.error = why;
    result.files.clear();
    return result;
  };
  const int slow = static_cast<int>(options.slow);
  if (options.slow != static_cast<float>(slow) || (slow != 1 && slow != 2 && slow != 4))
    return fail("a clip is slowed 1, 2 or 4 times, not " + std::to_string(options.slow));
  const bool video = EndsWith(options.path, ".webm");
  const bool picture = EndsWith(options.path, ".gif") || (video && options.alsoPicture);
  if (!video && !picture) return fail("a clip is a .webm or a .gif file, not " + options.path);
  std::error_code ec;
  const fs::path folder = fs::path(options.path).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec))
    return fail("there is no folder " + folder.string());

  fl::ClipFormat clipFormat;
  clipFormat.width = options.width;
  clipFormat.height = options.height;
  clipFormat.fps = kClipFps;
  // Slowed with its pitch: the mix, told it was made at a lower rate, plays longer and deeper.
  clipFormat.soundRate = fl::MixdownOutput::kRate / slow;
  if (!options.videoEncoder.empty()) clipFormat.videoEncoder = options.videoEncoder;
  std::unique_ptr<fl::ClipWriter> clip;
  if (video) {
    clip = std::make_unique<fl::ClipWriter>(clipFormat);
    if (!clip->Ok()) return fail(clip->Error());
  }
  // The picture samples the turn at kLoopFps of its own time whatever the slowing, so its
  // size does not grow with it.
  fl::LoopFormat loopFormat;
  loopFormat.width = std::max(2, options.width / 2 / 2 * 2);
  loopFormat.height = std::max(2, options.height / 2 / 2 * 2);
  loopFormat.fps = static_cast<double>(kLoopFps) / slow;
  std::unique_ptr<fl::LoopingPictureWriter> loop;
  if (picture) {
    loop = std::make_unique<fl::LoopingPictureWriter>(loopFormat);
    if (!loop->Ok()) return fail(loop->Error());
  }

  auto backend = std::make_shared<fl::MixdownBackend>();
  fl::EngineOptions engineOptions = GameOptions();
  engineOptions.backend = backend;
  engineOptions.seed = options.seed;
  fl::Engine engine(engineOptions);
  backend->SetClock([&engine] { return engine.GetTime().unscaledTime; });
  // The volumes a fresh install plays at, so that every clip sounds alike whatever the
  // player's sliders.
  GameState::WriteFirstRunDefaults(engine.Prefs());
  engine.Prefs().SetFloat(keys::SoundPrefValue, 0.8f);

  fl::Screenshot shot(options.width, options.height);
  if (!shot.Ok()) return fail("cannot draw the clip: " + shot.Error());
  shot.GetRenderer().SetSteady(true);
  int64_t turnFrames = 0, clipFrames = 0;
  std::string failure;
  auto cancelled = [&] { return options.cancel && options.cancel->load(); };
  const bool played = play(engine, [&](int64_t) {
    ++turnFrames;
    if (!failure.empty() || cancelled()) return;
    // Clip frames due by the end of this turn frame: half a clip frame a turn frame, times
    // the slowing.
    const int64_t due = turnFrames * slow * kClipFps / kTurnFps;
    const bool forLoop = picture && (turnFrames - 1) % (kTurnFps / kLoopFps) == 0;
    if (due == clipFrames && !forLoop) return;
    shot.Render(engine);
    // Pictures are rasterised ahead as on a player's screen, a few a frame.
    shot.Prepare(engine, 8);
    const fl::Pixels frame = shot.Picture();
    for (; clipFrames < due; ++clipFrames)
      if (clip && !clip->AddFrame(frame)) failure = clip->Error();
    if (forLoop && !loop->AddFrame(frame)) failure = loop->Error();
    if (options.progress && options.expectedFrames > 0)
      options.progress(0.95f * std::min(1.0f, static_cast<float>(turnFrames) /
                                                  static_cast<float>(options.expectedFrames)));
  });
  if (cancelled()) return fail("the recording was cancelled");
  if (!failure.empty()) return fail(failure);
  if (!played) return fail("the turn could not be played");

  if (clip) {
    fl::PcmClip mix;
    if (fl::MixdownOutput* output = backend->Output()) mix = output->Mix();
    // Exactly as long as the pictures: the mix runs on a little while the last frame shows.
    mix.samples.resize(static_cast<size_t>(turnFrames * fl::MixdownOutput::kRate / kTurnFps) * 2,
                       0.0f);
    if (!clip->AddSound(mix.samples) || !clip->Finish(options.path)) return fail(clip->Error());
    result.files.push_back(options.path);
  }
  if (loop) {
    const std::string path = video ? PictureBeside(options.path) : options.path;
    if (!loop->Finish(path)) {
      for (const std::string& written : result.files) fs::remove(written, ec);
      return fail(loop->Error());
    }
    result.files.push_back(path);
  }
  if (options.progress) options.progress(1.0f);
  result.ok = true;
  return result;
}

std::string PlayerVideosFolder() {
  const char* home = std::getenv("HOME");
  const std::string homeDir = home && *home ? home : ".";
  std::string videos;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string dirs =
      (config && *config ? std::string(config) : homeDir + "/.config") + "/user-dirs.dirs";
  // Lines of the form XDG_VIDEOS_DIR="$HOME/Films", as the desktop's own tool writes them.
  std::ifstream in(dirs);
  for (std::string line; std::getline(in, line);) {
    const std::string key = "XDG_VIDEOS_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = homeDir + value.substr(5);
    // Only an absolute folder counts, and the home folder itself means "none".
    auto folderOf = [](const std::string& p) { return (fs::path(p) / "").lexically_normal(); };
    if (!value.empty() && value.front() == '/' && folderOf(value) != folderOf(homeDir))
      videos = value;
  }
  if (videos.empty()) videos = homeDir + "/Videos";
  return (fs::path(videos) / "Fuselight").string();
}

PlayTurn AutoplayedTurn(int32_t cracker, int64_t maxFrames) {
  return [cracker, maxFrames](fl::Engine& engine, const std::function<void(int64_t)>& afterFrame) {
    return Autoplay(engine, cracker, maxFrames, 1.0f / kTurnFps, afterFrame).finished;
  };
}
