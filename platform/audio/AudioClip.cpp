#include "platform/audio/AudioClip.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/Synth.h"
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

// Rendered samples by recipe text. Tests make a fresh engine (and often a fresh asset
// folder) per case; keying by text instead of path means a reused temporary folder name can
// never hand out another test's sound, and the real recipes are rendered only once per run.
class RenderedCache {
 public:
  static RenderedCache& Instance() {
    static RenderedCache cache;
    return cache;
  }

  struct Rendered {
    std::vector<std::shared_ptr<const PcmClip>> takes;
    float playPitch = 0.0f;
    float playGain = 0.0f;
  };

  // Null with `error` set when the file cannot be read or the recipe is broken.
  std::shared_ptr<const Rendered> Get(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      error = file + ": no such recipe (the file is missing or cannot be read)";
      return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string key = text.str();
    std::lock_guard lock(mutex_);
    if (auto it = byText_.find(key); it != byText_.end()) return it->second;
    auto sound = SynthesizeSoundFile(file, error);
    if (!sound) return nullptr;
    auto rendered = std::make_shared<Rendered>();
    for (PcmClip& take : sound->takes)
      rendered->takes.push_back(std::make_shared<const PcmClip>(std::move(take)));
    rendered->playPitch = sound->playPitch;
    rendered->playGain = sound->playGain;
    byText_.emplace(std::move(key), rendered);
    return rendered;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Rendered>> byText_;
};

// The clips one engine has asked for, by name, so that a broken recipe is reported once per
// engine and every user of a name shares one handle.
class ClipRegistry : public FrameSystem {
 public:
  explicit ClipRegistry(Engine& engine) : engine_(engine), root_(engine.GetResources().Root()) {}

  AudioClip Get(std::string_view name, std::string_view where) {
    if (name.empty()) return AudioClip();
    std::string key(name);
    if (auto it = byName_.find(key); it != byName_.end()) return AudioClip(it->second);
    std::string error;
    std::string file;
    std::shared_ptr<const RenderedCache::Rendered> rendered;
    if (name.substr(0, kPrefix.size()) != kPrefix || !Resources::IsSafePath(name)) {
      error = "not a valid clip name (expected \"sounds/<recipe>\", like \"sounds/duck_1\")";
    } else {
      file = root_ + "/" + key + ".json";
      rendered = RenderedCache::Instance().Get(file, error);
    }
    if (!rendered) {
      std::string prefix = where.empty() ? std::string() : std::string(where) + ": ";
      Log::Error(prefix + "clip '" + key + "': " + error + "; it plays as silence");
    }
    AudioClip clip(rendered
                       ? std::make_shared<const AudioClipAsset>(
                             key, file, rendered->takes, rendered->playPitch, rendered->playGain)
                       : std::make_shared<const AudioClipAsset>(key, file, Silence()));
    byName_.emplace(std::move(key), clip.Asset());
    // Clips are loaded with their scene; converting them for the device now keeps that work
    // out of the frame in which each is first heard.
    if (auto* audio = engine_.GetSystem<AudioSystem>()) audio->Prepare(clip);
    return clip;
  }

 private:
  Engine& engine_;
  std::string root_;
  std::unordered_map<std::string, std::shared_ptr<const AudioClipAsset>> byName_;
};

}  // namespace

void AddClipRegistry(Engine& engine) {
  engine.AddSystem<ClipRegistry>(engine);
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

std::shared_ptr<const AudioClipAsset> AudioClipAsset::Variant(
    const std::shared_ptr<const AudioClipAsset>& origin, std::shared_ptr<const PcmClip> pcm) {
  auto variant = std::make_shared<AudioClipAsset>(origin->Name(), origin->File(), std::move(pcm));
  variant->origin_ = origin->origin_ ? origin->origin_ : origin;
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
