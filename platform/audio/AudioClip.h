#pragma once
// Sounds by name: "sounds/duck_1" is the recipe <assets>/sounds/duck_1.json, rendered by the
// synthesizer. An AudioClip is a cheap shared handle. Rendering is slow next to a frame, so
// the samples of a recipe are made once per process and shared by every engine (the cache is
// keyed by the recipe's text, so an edited or different file is rendered anew).
//
// When the samples are made is the engine's choice (SetClipRendering): as the clip loads, or
// on a worker thread while the game goes on. Either way a clip's length, its takes and how
// much a play may vary come from the recipe at once, so everything the game can see (whether
// a source is playing, when a one-shot voice ends, which take a play picks) is the same
// whether or not the samples have arrived; only what is heard differs. A clip whose samples
// have not arrived is silent for a play started meanwhile; a loop that is still playing when
// they arrive is heard from then on.
//
// A name whose recipe is missing or broken still gives a clip: one error line names the
// recipe file (and the document file, object and field when the name came from a document),
// and the clip is silence of length 0, so an audio source playing it simply is not playing
// and the game goes on. The error is logged once per name and engine.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/audio/Wav.h"

namespace fl {

class Engine;
class FieldContext;

// One rendered clip. Immutable once made. A recipe may render several takes of its sound
// and allow each play a little pitch and gain of its own (see PlayVariety.h); the first take
// is the clip's own samples.
class AudioClipAsset {
 public:
  AudioClipAsset(std::string name, std::string file, std::shared_ptr<const PcmClip> pcm);
  // Takes of equal length; the first is Pcm(). Empty `takes` is a broken recipe.
  AudioClipAsset(std::string name, std::string file,
                 std::vector<std::shared_ptr<const PcmClip>> takes, float playPitch,
                 float playGain);
  // A clip whose samples come later (Arrive): silent takes of the final length until then.
  AudioClipAsset(std::string name, std::string file, int takes, double length, float playPitch,
                 float playGain);

  const std::string& Name() const { return name_; }
  // The recipe file; empty for a clip made from samples.
  const std::string& File() const { return file_; }
  // Never null; empty (no samples) for a broken recipe and while the samples have not arrived.
  const std::shared_ptr<const PcmClip>& Pcm() const { return takes_.front(); }
  // At least one; every take has the clip's length once the samples are there.
  const std::vector<std::shared_ptr<const PcmClip>>& Takes() const { return takes_; }
  // False only while the samples of a clip rendered in the background have not arrived.
  bool Ready() const { return ready_; }
  // Main thread, for the clip registry: the samples of a clip made before them (as many
  // takes as it was made with).
  void Arrive(std::vector<std::shared_ptr<const PcmClip>> takes);
  // One play of `origin` sounding `pcm` (a take, pitched or made quieter): the same clip to
  // everyone who compares clips, with nothing left to vary.
  static std::shared_ptr<const AudioClipAsset> Variant(
      const std::shared_ptr<const AudioClipAsset>& origin, std::shared_ptr<const PcmClip> pcm);
  // The clip a variant was made from; itself otherwise.
  const AudioClipAsset* Origin() const { return origin_ ? origin_.get() : this; }
  // Semitones up or down, and dB quieter, that one play may be at most.
  float PlayPitch() const { return playPitch_; }
  float PlayGain() const { return playGain_; }
  // Seconds, exactly frames / sample rate (the audio sources time their play by this).
  double LengthExact() const { return length_; }
  // False for a missing or broken recipe (and for any clip without samples).
  bool Usable() const { return length_ > 0.0; }

 private:
  std::string name_;
  std::string file_;
  std::vector<std::shared_ptr<const PcmClip>> takes_;
  float playPitch_ = 0.0f;
  float playGain_ = 0.0f;
  double length_ = 0.0;
  bool ready_ = true;
  std::shared_ptr<const AudioClipAsset> origin_;
};

// Gives the engine its clips by name; every engine with the audio part has it.
void AddClipRegistry(Engine& engine);

// When an engine's clips get their samples.
enum class ClipRendering {
  Now,         // as each clip loads (the default: headless runs and tools, where nothing may
               // wait on a worker's timing, and a mixdown must hear every sound)
  Background,  // on one worker thread, shortest clips first (the music, longest, last),
               // handed over between frames; loads return at once
  Withheld,    // as Background, but the samples never arrive: tests of a machine far slower
               // than the game
};
// Main thread; takes effect for clips loaded from then on. With a data folder, rendered
// samples are kept on disk too (RenderedSoundStore.h), so a later start need not render.
void SetClipRendering(Engine& engine, ClipRendering how);
// Whether every clip asked for so far has its samples.
bool AllClipsReady(Engine& engine);

class AudioClip {
 public:
  AudioClip() = default;  // no clip
  explicit AudioClip(std::shared_ptr<const AudioClipAsset> asset) : asset_(std::move(asset)) {}

  // The clip `name` ("sounds/<recipe>") of the current engine (CurrentEngine()). Rendered
  // once per process; a broken recipe is logged once per engine, prefixed by `where` when
  // given. An empty name gives no clip.
  static AudioClip Load(std::string_view name, std::string_view where = {});
  static AudioClip Load(Engine& engine, std::string_view name, std::string_view where = {});
  // A clip of the given samples (tests, generated sounds); not cached by name.
  static AudioClip FromPcm(std::string name, PcmClip pcm);

  explicit operator bool() const { return asset_ != nullptr; }
  // The same clip: one asset, or plays varied from one (see PlayVariety.h).
  bool operator==(const AudioClip& other) const {
    if (!asset_ || !other.asset_) return asset_ == other.asset_;
    return asset_->Origin() == other.asset_->Origin();
  }

  // "" for no clip.
  const std::string& Name() const;
  // Length in seconds; 0 for no clip and for a broken recipe.
  float Length() const { return asset_ ? static_cast<float>(asset_->LengthExact()) : 0.0f; }
  double LengthExact() const { return asset_ ? asset_->LengthExact() : 0.0; }
  // False for no clip and for a broken recipe.
  bool Usable() const { return asset_ && asset_->Usable(); }
  // Null for no clip.
  const std::shared_ptr<const AudioClipAsset>& Asset() const { return asset_; }

 private:
  std::shared_ptr<const AudioClipAsset> asset_;
};

template <class T>
struct FieldCodec;

// A document names a clip by text ("sounds/duck_1"); null or "" is no clip. A recipe that
// cannot be used is logged with the document's file, object and field and becomes silence;
// the document still loads.
template <>
struct FieldCodec<AudioClip> {
  static void Read(const nlohmann::json& v, AudioClip& out, FieldContext& ctx);
};

}  // namespace fl
