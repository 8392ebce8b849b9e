#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/RenderedSoundStore.h"
#include "platform/audio/Synth.h"
#include "platform/base/AsyncTask.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/FieldCodec.h"

namespace fl {

namespace {

constexpr std::string_view kPrefix = "sounds/";

std::shared_ptr<const PcmClip> Silence() {
  static const auto silence = std::make_shared<const PcmClip>();
  return silence;
}

using Takes = std::vector<std::shared_ptr<const PcmClip>>;

// Rendered samples by recipe text. Tests make a fresh engine (and often a fresh asset
// folder) per case; keying by text instead of path means a reused temporary folder name can
// never hand out another test's sound, and the real recipes are rendered only once per run.
// Any thread: the background renderer fills it from its worker.
class RenderedCache {
 public:
  static RenderedCache& Instance() {
    static RenderedCache cache;
    return cache;
  }

  std::shared_ptr<const Takes> Find(const std::string& text) {
    std::lock_guard lock(mutex_);
    auto it = byText_.find(text);
    return it != byText_.end() ? it->second : nullptr;
  }
  // The takes kept for `text`: these, or the ones another engine kept first.
  std::shared_ptr<const Takes> Keep(const std::string& text, std::shared_ptr<const Takes> takes) {
    std::lock_guard lock(mutex_);
    return byText_.emplace(text, std::move(takes)).first->second;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Takes>> byText_;
};

// One recipe to render, with everything the worker needs and nothing of the game's.
struct RenderJob {
  std::string name;  // the recipe's, without "sounds/"
  std::string text;
  std::shared_ptr<const Document> recipe;
  SoundOutline outline;
  std::shared_ptr<AudioClipAsset> asset;  // touched on the main thread only
};

struct Rendered {
  std::shared_ptr<const Takes> takes;
  bool fromStore = false;
  double synthSeconds = 0.0;  // spent synthesizing, when it was not stored
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// From the process's cache, else the store, else the synthesizer (keeping the result in
// both). Any thread.
Rendered Render(const RenderJob& job, const std::optional<RenderedSoundStore>& store) {
  Rendered out;
  if ((out.takes = RenderedCache::Instance().Find(job.text))) return out;
  const uint64_t key = RenderedSoundStore::Key(job.text);
  std::optional<std::vector<PcmClip>> takes;
  if (store) takes = store->Read(job.name, key, job.outline);
  out.fromStore = takes.has_value();
  if (!takes) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    // The outline has checked the recipe as rendering does, so this cannot fail.
    std::optional<SynthesizedSound> sound =
        SynthesizeSound(job.recipe->Root(), job.recipe->file, error);
    out.synthSeconds = Seconds(start);
    takes.emplace();
    if (sound) *takes = std::move(sound->takes);
    if (sound && store) store->Write(job.name, key, *takes);
  }
  auto shared = std::make_shared<Takes>();
  for (PcmClip& take : *takes) shared->push_back(std::make_shared<const PcmClip>(std::move(take)));
  out.takes = RenderedCache::Instance().Keep(job.text, std::move(shared));
  return out;
}

// The clips one engine has asked for, by name, so that a broken recipe is reported once per
// engine and every user of a name shares one handle. In the background it also renders: jobs
// gather during a frame and go to one worker at the frame's end, cheapest first.
class ClipRegistry : public FrameSystem {
 public:
  explicit ClipRegistry(Engine& engine)
      : engine_(engine),
        root_(engine.GetResources().Root()),
        alive_(std::make_shared<bool>(true)),
        cancelled_(std::make_shared<std::atomic<bool>>(false)) {
    if (!engine.Options().dataDir.empty()) store_.emplace(engine.Options().dataDir + "/sounds");
  }
  ~ClipRegistry() override { cancelled_->store(true); }

  void SetRendering(ClipRendering how) { rendering_ = how; }
  bool AllReady() const { return waiting_.empty() && !running_; }

  AudioClip Get(std::string_view name, std::string_view where) {
    if (name.empty()) return AudioClip();
    std::string key(name);
    if (auto it = byName_.find(key); it != byName_.end()) return AudioClip(it->second);
    std::string error;
    std::string file;
    std::shared_ptr<AudioClipAsset> asset;
    if (name.substr(0, kPrefix.size()) != kPrefix || !Resources::IsSafePath(name)) {
      error = "not a valid clip name (expected \"sounds/<recipe>\", like \"sounds/duck_1\")";
    } else {
      file = root_ + "/" + key + ".json";
      asset = Make(key, file, error);
    }
    if (!asset) {
      std::string prefix = where.empty() ? std::string() : std::string(where) + ": ";
      Log::Error(prefix + "clip '" + key + "': " + error + "; it plays as silence");
      asset = std::make_shared<AudioClipAsset>(key, file, Silence());
    }
    AudioClip clip(asset);
    byName_.emplace(std::move(key), clip.Asset());
    // Clips are loaded with their scene; converting them for the device now keeps that work
    // out of the frame in which each is first heard.
    if (asset->Ready())
      if (auto* audio = engine_.GetSystem<AudioSystem>()) audio->Prepare(clip);
    return clip;
  }

  void AfterFrame(Engine&) override {
    // Not before the first frame has been shown: a start puts its loading screen up first.
    if (rendering_ == ClipRendering::Background && !running_ && !waiting_.empty() &&
        engine_.GetTime().frameCount >= 2)
      StartBatch();
  }

 private:
  // Null with `error` set when the file cannot be read or the recipe is broken.
  std::shared_ptr<AudioClipAsset> Make(const std::string& name, const std::string& file,
                                       std::string& error) {
    RenderJob job;
    job.name = name.substr(kPrefix.size());
    {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        error = file + ": no such recipe (the file is missing or cannot be read)";
        return nullptr;
      }
      std::stringstream text;
      text << in.rdbuf();
      job.text = text.str();
    }
    DocErrors errors;
    job.recipe = ReadDocument(file, errors);
    if (!job.recipe) {
      error = ErrorText(errors);
      return nullptr;
    }
    std::optional<SoundOutline> outline = OutlineSound(job.recipe->Root(), file, error);
    if (!outline) return nullptr;
    job.outline = *outline;
    // Samples this process has made already are there at once, except for a test that
    // withholds them.
    if (rendering_ == ClipRendering::Now ||
        (rendering_ == ClipRendering::Background && RenderedCache::Instance().Find(job.text))) {
      Rendered rendered = Render(job, store_);
      return std::make_shared<AudioClipAsset>(name, file, *rendered.takes, outline->playPitch,
                                              outline->playGain);
    }
    job.asset = std::make_shared<AudioClipAsset>(name, file, outline->takes, outline->Seconds(),
                                                 outline->playPitch, outline->playGain);
    waiting_.push_back(job);
    return job.asset;
  }

  struct Summary {
    int clips = 0;
    int fromStore = 0;
    double synthSeconds = 0.0;
  };

  void StartBatch() {
    std::vector<RenderJob> jobs = std::move(waiting_);
    waiting_.clear();
    // Many short clips ready soon matter more than one long one: the music comes last.
    std::stable_sort(jobs.begin(), jobs.end(), [](const RenderJob& a, const RenderJob& b) {
      return a.outline.frames * a.outline.takes < b.outline.frames * b.outline.takes;
    });
    running_ = true;
    if (rendering_ == ClipRendering::Withheld) return;
    std::vector<RenderJob> work = jobs;
    for (RenderJob& job : work) job.asset.reset();  // the worker never touches a clip
    MainThreadQueue& queue = engine_.MainQueue();
    std::weak_ptr<bool> alive = alive_;
    // The device's conversion is done here too, so that the main thread only hands it over.
    auto* audio = engine_.GetSystem<AudioSystem>();
    std::function<PcmClip(const PcmClip&)> convert = audio ? audio->Converter() : nullptr;
    auto task = RunAsync(queue, [&queue, self = this, work = std::move(work), jobs, alive,
                                 cancelled = cancelled_, store = store_, convert]() {
      Summary summary;
      for (size_t i = 0; i < work.size() && !cancelled->load(); ++i) {
        Rendered rendered = Render(work[i], store);
        ++summary.clips;
        summary.fromStore += rendered.fromStore;
        summary.synthSeconds += rendered.synthSeconds;
        // Each clip is handed over as soon as it is made; the asset rides along untouched.
        std::shared_ptr<PcmClip> converted;
        if (convert && !rendered.takes->empty())
          converted = std::make_shared<PcmClip>(convert(*rendered.takes->front()));
        queue.Post([alive, self, asset = jobs[i].asset, takes = rendered.takes, converted] {
          if (alive.expired()) return;
          asset->Arrive(*takes);
          if (auto* audio = self->engine_.GetSystem<AudioSystem>()) {
            if (converted)
              audio->Prepare(AudioClip(asset), std::move(*converted));
            else
              audio->Prepare(AudioClip(asset));
            audio->Arrived(AudioClip(asset));
          }
        });
      }
      return summary;
    });
    task.Then([this, alive](const Summary& s) {
      if (alive.expired()) return;
      running_ = false;
      Log::Verbose("every sound is ready: " + std::to_string(s.clips) + " clips, " +
                   std::to_string(s.fromStore) + " from the store, the others synthesized in " +
                   std::to_string(static_cast<int>(s.synthSeconds * 1000.0 + 0.5)) +
                   " ms on a worker thread");
    });
  }

  Engine& engine_;
  std::string root_;
  std::optional<RenderedSoundStore> store_;
  ClipRendering rendering_ = ClipRendering::Now;
  std::unordered_map<std::string, std::shared_ptr<const AudioClipAsset>> byName_;
  std::vector<RenderJob> waiting_;  // loaded since the last batch began
  bool running_ = false;            // a batch is on the worker (or withheld)
  std::shared_ptr<bool> alive_;     // routines posted by the worker check it
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace

void AddClipRegistry(Engine& engine) {
  engine.AddSystem<ClipRegistry>(engine);
}

void SetClipRendering(Engine& engine, ClipRendering how) {
  if (auto* registry = engine.GetSystem<ClipRegistry>()) registry->SetRendering(how);
}

bool AllClipsReady(Engine& engine) {
  auto* registry = engine.GetSystem<ClipRegistry>();
  return !registry || registry->AllReady();
}

AudioClipAsset::AudioClipAsset(std::string name, std::string file,
                               std::shared_ptr<const PcmClip> pcm)
    : AudioClipAsset(std::move(name), std::move(file),
                     std::vector<std::shared_ptr<const PcmClip>>{std::move(pcm)}, 0.0f, 0.0f) {}

AudioClipAsset::AudioClipAsset(std::string name, std::string file,
                               std::vector<std::shared_ptr<const PcmClip>> takes, float playPitch,
                               float playGain)
    : name_(std::move(name)),
      file_(std::move(file)),
      takes_(std::move(takes)),
      playPitch_(playPitch),
      playGain_(playGain) {
  if (takes_.empty() || !takes_.front()) takes_ = {Silence()};
  const PcmClip& first = *takes_.front();
  if (first.sampleRate > 0 && first.channels > 0)
    length_ = static_cast<double>(first.FrameCount()) / first.sampleRate;
}

AudioClipAsset::AudioClipAsset(std::string name, std::string file, int takes, double length,
                               float playPitch, float playGain)
    : name_(std::move(name)),
      file_(std::move(file)),
      takes_(static_cast<size_t>(std::max(1, takes)), Silence()),
      playPitch_(playPitch),
      playGain_(playGain),
      length_(length),
      ready_(false) {}

void AudioClipAsset::Arrive(std::vector<std::shared_ptr<const PcmClip>> takes) {
  if (ready_) return;
  ready_ = true;
  if (takes.size() == takes_.size()) takes_ = std::move(takes);
}

std::shared_ptr<const AudioClipAsset> AudioClipAsset::Variant(
    const std::shared_ptr<const AudioClipAsset>& origin, std::shared_ptr<const PcmClip> pcm) {
  auto variant = std::make_shared<AudioClipAsset>(origin->Name(), origin->File(), std::move(pcm));
  variant->origin_ = origin->origin_ ? origin->origin_ : origin;
  // A play made before the samples arrived is silent, and lasts as long as any other play.
  variant->length_ = origin->length_;
  variant->ready_ = origin->ready_;
  return variant;
}

const std::string& AudioClip::Name() const {
  static const std::string kNone;
  return asset_ ? asset_->Name() : kNone;
}

AudioClip AudioClip::Load(std::string_view name, std::string_view where) {
  return Load(CurrentEngine(), name, where);
}

AudioClip AudioClip::Load(Engine& engine, std::string_view name, std::string_view where) {
  auto* registry = engine.GetSystem<ClipRegistry>();
  if (!registry) return AudioClip();  // an engine made without the audio part
  return registry->Get(name, where);
}

AudioClip AudioClip::FromPcm(std::string name, PcmClip pcm) {
  return AudioClip(std::make_shared<const AudioClipAsset>(
      std::move(name), std::string(), std::make_shared<const PcmClip>(std::move(pcm))));
}

void FieldCodec<AudioClip>::Read(const nlohmann::json& v, AudioClip& out, FieldContext& ctx) {
  if (v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty())) {
    out = AudioClip();
    return;
  }
  if (!v.is_string())
    return ctx.Fail(std::string("expected the name of a clip (like \"sounds/duck_1\"), got ") +
                    JsonTypeName(v));
  Engine* engine = ctx.GetEngine();
  if (!engine) return ctx.Fail("clips can only be read for an engine");
  out = AudioClip::Load(*engine, v.get<std::string>(), ctx.Where());
}

}  // namespace fl
