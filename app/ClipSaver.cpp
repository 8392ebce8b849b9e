#include "app/ClipSaver.h"

#include <filesystem>

#include "audio/SoundManager.h"
#include "platform/base/Log.h"
#include "platform/base/Threads.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/device/DesktopLinks.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "platform/render/Overlay.h"
#include "platform/render/Text.h"

namespace fs = std::filesystem;

FL_COMPONENT_TYPE(ClipSaver) {
  type.Op("OpenFolder", &ClipSaver::OpenFolder).Op("Close", &ClipSaver::Close);
}

namespace {

constexpr const char* kPanel = "Clip/SavePanel";

// A name a file system takes: the player's words without the characters that part folders
// or that a desktop's file manager shows badly.
std::string FileNameOf(const std::string& name) {
  std::string out;
  for (char c : name)
    out += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) ? '-' : c;
  return out.empty() || out == "." || out == ".." ? "clip" : out;
}

}  // namespace

std::string FreeClipName(const std::string& folder, const std::string& name) {
  const std::string stem = FileNameOf(name);
  std::error_code ec;
  for (int n = 1;; ++n) {
    const std::string base = n == 1 ? stem : stem + " " + std::to_string(n);
    const fs::path clip = fs::path(folder) / (base + ".webm");
    if (!fs::exists(clip, ec) && !fs::exists(fs::path(folder) / (base + ".gif"), ec))
      return clip.string();
  }
}

void ClipSaver::Begin(PlayTurn play, const ClipSaveOptions& options) {
  options_ = options;
  folder_ = options.folder.empty() ? PlayerVideosFolder() : options.folder;
  Show(Stage::Saving);
  if constexpr (!fl::kThreadsAvailable) {
    // A build without threads cannot record while the game plays on: the panel says so.
    result_.error = "clips are not made in the browser build";
    finished_.store(true);
    return;
  }
  worker_ = std::thread([this, play = std::move(play)] {
    RecordResult result;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (!fs::is_directory(folder_)) {
      result.error = "cannot make the folder " + folder_ + (ec ? ": " + ec.message() : "");
    } else {
      RecordOptions record;
      record.path = FreeClipName(folder_, options_.name);
      record.slow = options_.slow;
      record.seed = options_.seed;
      record.expectedFrames = options_.expectedFrames;
      record.videoEncoder = options_.videoEncoder;
      record.cancel = &cancel_;
      record.progress = [this](float share) { share_.store(share); };
      result = RecordTurn(play, record);
    }
    result_ = std::move(result);
    finished_.store(true);
  });
}

void ClipSaver::SetLabel(const std::string& path, const std::string& text) {
  if (fl::Text* label = fl::OverlayText(Owner(), path)) label->SetText(text);
}

void ClipSaver::Show(Stage stage) {
  stage_ = stage;
  auto show = [&](const char* path, bool on) {
    if (fl::Object* o = Owner().FindPath(path)) o->SetActive(on);
  };
  show("Panel/Bar", stage == Stage::Saving);
  show("Panel/Cancel", stage == Stage::Saving);
  show("Panel/OpenFolder", stage == Stage::Saved);
  show("Panel/Close", stage != Stage::Saving);
  if (stage == Stage::Saving) {
    SetLabel("Panel/Ribbon/Title", "Saving clip");
    SetLabel("Panel/Message", "Your show is being made into a video.");
  } else if (stage == Stage::Saved) {
    SetLabel("Panel/Ribbon/Title", "Clip saved");
    std::string names;
    for (const std::string& file : result_.files)
      names += (names.empty() ? "" : "\n") + fs::path(file).filename().string();
    SetLabel("Panel/Message", names + "\nin " + folder_);
  } else {
    SetLabel("Panel/Ribbon/Title", "Not saved");
    SetLabel("Panel/Message", "Can't save the clip: " + result_.error);
  }
}

void ClipSaver::Update() {
  if (stage_ != Stage::Saving) return;
  if (finished_.load()) {
    if (worker_.joinable()) worker_.join();
    if (!result_.ok) fl::Log::Warning("clip: not saved: " + result_.error);
    Show(result_.ok ? Stage::Saved : Stage::Failed);
    return;
  }
  const float share = share_.load();
  if (fl::Object* fill = Owner().FindPath("Panel/Bar/Fill"))
    if (auto* image = fill->GetComponent<fl::Image>()) image->SetFillAmount(share);
  const int percent = static_cast<int>(share * 100.0f);
  if (percent != shownPercent_) {
    shownPercent_ = percent;
    SetLabel("Panel/Bar/Caption", std::to_string(percent) + "%");
  }
}

void ClipSaver::OpenFolder() {
  if (SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnButtonTap();
  if (stage_ != Stage::Saved) return;
  // The folder goes to the opener as its one argument, never through a shell: a player's
  // videos folder may hold any character.
  if (!fl::OpenWithDesktop(folder_, GetEngine().MainQueue().GetLink(), {}, options_.opener))
    fl::Log::Warning("clip: cannot start " + options_.opener + " to open " + folder_);
}

void ClipSaver::Close() {
  if (SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnButtonTap();
  cancel_.store(true);
  GetEngine().Destroy(&Owner());
}

void ClipSaver::OnDestroy() {
  cancel_.store(true);
  if (worker_.joinable()) worker_.join();
}

// An engine that ends with the panel up (the game closing) may not say OnDestroy first; the
// worker writes into this object, so it must be done before the object goes.
ClipSaver::~ClipSaver() {
  OnDestroy();
}

ClipSaver* SaveClip(fl::Engine& engine, PlayTurn play, const ClipSaveOptions& options) {
  fl::Object* root = engine.InstantiateResource(kPanel);
  if (!root) {
    fl::Log::Error(std::string("clip: cannot build ") + kPanel);
    return nullptr;
  }
  // Above whatever scene comes, and kept when the player leaves the play area meanwhile.
  engine.DontDestroyOnLoad(root);
  root->AddComponent<fl::KeepOnTop>();
  ClipSaver* saver = root->GetComponent<ClipSaver>();
  if (!saver) saver = root->AddComponent<ClipSaver>();
  saver->Begin(std::move(play), options);
  return saver;
}
