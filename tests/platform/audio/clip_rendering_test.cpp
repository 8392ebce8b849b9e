// Clips whose samples are made in the background or read from the rendered-sound store:
// what the game sees never waits for them, a play before they arrive is silent, a loop still
// wanted when they arrive is heard, and the store is keyed by everything that changes a clip
// and survives damage. Real files in temporary folders, the real worker thread, and the
// mixdown output (which mixes what it is told, as a device does) to hear the result.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixdown.h"
#include "platform/audio/RenderedSoundStore.h"
#include "platform/audio/Synth.h"
#include "tests/support/TestWorld.h"

namespace {

using fl::AudioClip;
using fl::AudioSource;
using fl::ClipRendering;
using fl::LogLevel;

// A recipe no other test renders: the process keeps samples by recipe text, and a clip
// found there would be ready at once.
nlohmann::json FreshRecipe(double seconds, bool loop = false) {
  static int made = 0;
  nlohmann::json recipe = {
      {"duration", seconds},
      {"about", "clip rendering test " + std::to_string(made++) + " " +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())},
      {"layers", {{{"source", {{"type", "sine"}, {"freq", 440}}}}}}};
  if (loop) recipe["loop"] = {{"mode", "crossfade"}, {"time", 0.05}};
  return recipe;
}

float Peak(const fl::PcmClip& pcm, size_t fromFrame) {
  float peak = 0.0f;
  for (size_t i = fromFrame * pcm.channels; i < pcm.samples.size(); ++i)
    peak = std::max(peak, std::fabs(pcm.samples[i]));
  return peak;
}

class ClipRenderingWorld : public fltest::TestWorld {
 protected:
  // An engine on the mixdown output, clips rendered as asked.
  void MakeHearingEngine(ClipRendering how) {
    auto backend = std::make_shared<fl::MixdownBackend>();
    fl::EngineOptions options = fl::PlatformOptions();
    options.backend = backend;
    MakeEngine(options);
    // The engine itself, not the test's pointer to it: the output is asked while the engine
    // goes away.
    backend->SetClock([e = engine.get()] { return e->GetTime().unscaledTime; });
    output = backend->Output();
    fl::SetClipRendering(*engine, how);
  }

  AudioSource* Speaker(const AudioClip& clip, bool loop) {
    fl::Object* object = engine->CreateObject("Speaker");
    auto* source = object->AddComponent<AudioSource>();
    source->clip = clip;
    source->loop = loop;
    return source;
  }

  // Frames until every clip has arrived (the worker is real; a few seconds is far more than
  // a short clip takes), then the given number more.
  void FramesUntilReady(int more = 0) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fl::AllClipsReady(*engine) && std::chrono::steady_clock::now() < limit) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(fl::AllClipsReady(*engine)) << "the clips never arrived";
    Frames(more);
  }

  size_t MixFrames() { return output->Mix().samples.size() / 2; }

  fl::MixdownOutput* output = nullptr;
};

// ------------------------------------------------------------------ the game never waits

TEST_F(ClipRenderingWorld, AClipWithoutItsSamplesIsTimedAsTheRenderedOneAndSilent) {
  const nlohmann::json recipe = FreshRecipe(0.5);
  WriteAsset("sounds/tone.json", recipe);
  std::string error;
  auto rendered = fl::SynthesizeSound(recipe, "tone", error);
  ASSERT_TRUE(rendered) << error;

  MakeHearingEngine(ClipRendering::Withheld);
  AudioClip clip = AudioClip::Load(*engine, "sounds/tone");
  ASSERT_TRUE(clip.Usable());
  EXPECT_FALSE(clip.Asset()->Ready());
  EXPECT_DOUBLE_EQ(clip.LengthExact(), static_cast<double>(rendered->takes[0].FrameCount()) /
                                           rendered->takes[0].sampleRate);

  AudioSource* source = Speaker(clip, false);
  source->Play();
  int playing = 0;
  for (int i = 0; i < 60; ++i, Frames(1, 0.0625f)) playing += source->IsPlaying();
  EXPECT_EQ(playing, 8) << "0.5 s at 1/16 s a frame, whether or not anything is heard";
  EXPECT_EQ(Peak(output->Mix(), 0), 0.0f);
  EXPECT_FALSE(fl::AllClipsReady(*engine));
}

TEST_F(ClipRenderingWorld, SamplesArriveBetweenFramesAndLoopsStillWantedStartThen) {
  WriteAsset("sounds/hum.json", FreshRecipe(0.5, /*loop=*/true));
  WriteAsset("sounds/gone.json", FreshRecipe(0.5, /*loop=*/true));
  WriteAsset("sounds/shot.json", FreshRecipe(3.0));
  MakeHearingEngine(ClipRendering::Background);
  AudioClip hum = AudioClip::Load(*engine, "sounds/hum");
  AudioClip gone = AudioClip::Load(*engine, "sounds/gone");
  AudioClip shot = AudioClip::Load(*engine, "sounds/shot");
  for (const AudioClip* c : {&hum, &gone, &shot}) EXPECT_FALSE(c->Asset()->Ready());

  // Each on its own engine would be cleaner to hear, but one mix shows the three at once:
  // the wanted loop is heard, the stopped loop and the early one-shot are not.
  AudioSource* wanted = Speaker(hum, true);
  AudioSource* stopped = Speaker(gone, true);
  AudioSource* early = Speaker(shot, false);
  wanted->Play();
  stopped->Play();
  early->Play();
  stopped->Stop();
  const size_t before = MixFrames();
  FramesUntilReady(/*more=*/6);
  EXPECT_TRUE(hum.Asset()->Ready());
  EXPECT_TRUE(early->IsPlaying()) << "the 3 s one-shot is still playing, silently";
  EXPECT_GT(Peak(output->Mix(), before), 0.1f) << "the loop is heard once it arrived";

  wanted->Stop();
  Frames(2);
  const size_t quiet = MixFrames();
  Frames(6);
  EXPECT_EQ(Peak(output->Mix(), quiet), 0.0f)
      << "neither the stopped loop nor the one-shot begun before the samples sounds";

  early->Play();
  const size_t again = MixFrames();
  Frames(6);
  EXPECT_GT(Peak(output->Mix(), again), 0.1f) << "the next play is heard";
}

// ------------------------------------------------------------------ the rendered-sound store

TEST(RenderedSoundStore, TheKeyChangesWithEverythingThatChangesTheClip) {
  const nlohmann::json base = {{"duration", 0.5},
                               {"sampleRate", 44100},
                               {"takes", {{"count", 2}, {"spread", 0.5}}},
                               {"master", {{"loudness", -20}}},
                               {"layers", {{{"source", {{"type", "noise"}}}}}}};
  struct Edit {
    const char* what;
    nlohmann::json::json_pointer field;
    nlohmann::json value;
  };
  const std::vector<Edit> edits = {
      {"takes", nlohmann::json::json_pointer("/takes/count"), 3},
      {"loudness target", nlohmann::json::json_pointer("/master/loudness"), -24},
      {"sample rate", nlohmann::json::json_pointer("/sampleRate"), 22050},
      {"a layer", nlohmann::json::json_pointer("/layers/0/source/type"), "sine"},
      {"the length", nlohmann::json::json_pointer("/duration"), 0.6},
  };
  const uint64_t key = fl::RenderedSoundStore::Key(base.dump());
  EXPECT_EQ(fl::RenderedSoundStore::Key(base.dump()), key);
  std::set<uint64_t> keys = {key};
  for (const Edit& e : edits) {
    nlohmann::json edited = base;
    edited[e.field] = e.value;
    EXPECT_TRUE(keys.insert(fl::RenderedSoundStore::Key(edited.dump())).second) << e.what;
  }
}

class StoredSounds : public fltest::TestWorld {
 protected:
  // The recipe, its outline, and the store of this test's data folder.
  void WriteRecipe(const nlohmann::json& recipe) {
    WriteAsset("sounds/stored.json", recipe);
    std::ifstream in(assets.Path() + "/sounds/stored.json");
    text.assign(std::istreambuf_iterator<char>(in), {});
    std::string error;
    auto o = fl::OutlineSound(recipe, "stored", error);
    ASSERT_TRUE(o) << error;
    outline = *o;
  }
  fl::RenderedSoundStore Store() const { return fl::RenderedSoundStore(data.Path() + "/sounds"); }
  std::string StoredFile() const {
    return Store().PathFor("stored", fl::RenderedSoundStore::Key(text));
  }

  std::string text;
  fl::SoundOutline outline;
};

TEST_F(StoredSounds, ALoadReadsTheStoredSamplesAndAMissWritesThem) {
  WriteRecipe(FreshRecipe(0.25));
  // Samples no synthesizer would make from this recipe show that they came from the store.
  std::vector<fl::PcmClip> takes(1);
  takes[0].samples.assign(static_cast<size_t>(outline.frames), 0.125f);
  ASSERT_TRUE(Store().Write("stored", fl::RenderedSoundStore::Key(text), takes));
  MakeEngine();
  AudioClip clip = AudioClip::Load(*engine, "sounds/stored");
  EXPECT_EQ(clip.Asset()->Pcm()->samples, takes[0].samples);

  const std::string older = StoredFile();
  WriteRecipe(FreshRecipe(0.25));  // an edited recipe: a new key
  MakeEngine();
  AudioClip edited = AudioClip::Load(*engine, "sounds/stored");
  ASSERT_TRUE(std::filesystem::exists(StoredFile()));
  EXPECT_FALSE(std::filesystem::exists(older)) << "the file under the old key is removed";
  auto stored = Store().Read("stored", fl::RenderedSoundStore::Key(text), outline);
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)[0].samples, edited.Asset()->Pcm()->samples) << "stored bit for bit";
  EXPECT_NE((*stored)[0].samples, takes[0].samples);
}

TEST_F(StoredSounds, ADamagedFileIsOneWarningAndTheClipIsRenderedAndStoredAnew) {
  struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
  };
  const std::vector<Damage> damages = {
      {"empty", [](std::string& b) { b.clear(); }},
      {"cut in the header", [](std::string& b) { b.resize(20); }},
      {"cut in the samples", [](std::string& b) { b.resize(b.size() / 2); }},
      {"one sample changed", [](std::string& b) { b[100] = static_cast<char>(b[100] ^ 0x40); }},
      {"bytes after the end", [](std::string& b) { b += "xyz"; }},
      {"another file's header", [](std::string& b) { b[0] = 'X'; }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    const nlohmann::json recipe = FreshRecipe(0.25);
    WriteRecipe(recipe);
    std::string error;
    auto expected = fl::SynthesizeSound(recipe, "stored", error);
    ASSERT_TRUE(expected) << error;
    ASSERT_TRUE(Store().Write("stored", fl::RenderedSoundStore::Key(text), expected->takes));
    std::string bytes;
    {
      std::ifstream in(StoredFile(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    d.apply(bytes);
    std::ofstream(StoredFile(), std::ios::binary | std::ios::trunc) << bytes;

    fltest::LogCapture log;
    MakeEngine();
    AudioClip clip = AudioClip::Load(*engine, "sounds/stored");
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Has(LogLevel::Warning, StoredFile()));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(clip.Asset()->Pcm()->samples, expected->takes[0].samples) << "rendered anew";
    auto stored = Store().Read("stored", fl::RenderedSoundStore::Key(text), outline);
    ASSERT_TRUE(stored) << "and stored whole again";
    EXPECT_EQ((*stored)[0].samples, expected->takes[0].samples);
  }
}

TEST_F(StoredSounds, SomethingElseInAFilesPlaceIsNeverOpenedAndTheWarningSaysWhat) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* warning;
  };
  const Case cases[] = {
      // Opening one waits for a writer: the start would hang.
      {"a named pipe", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
       "a named pipe, not a file"},
      {"a folder", [](const std::string& at) { std::filesystem::create_directories(at + "/x"); },
       "a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const nlohmann::json recipe = FreshRecipe(0.25);
    WriteRecipe(recipe);
    std::filesystem::create_directories(Store().Folder());
    c.make(StoredFile());
    std::string error;
    auto expected = fl::SynthesizeSound(recipe, "stored", error);
    ASSERT_TRUE(expected) << error;

    fltest::LogCapture log;
    MakeEngine();
    AudioClip clip = AudioClip::Load(*engine, "sounds/stored");
    EXPECT_EQ(clip.Asset()->Pcm()->samples, expected->takes[0].samples) << "rendered anew";
    EXPECT_TRUE(log.Has(LogLevel::Warning, StoredFile() + ": " + c.warning));
    for (const auto& line : log.lines) EXPECT_EQ(line.text.find("Success"), std::string::npos);
  }
}

TEST_F(StoredSounds, AFileOfAnotherShapeThanTheRecipeIsNotUsed) {
  WriteRecipe(FreshRecipe(0.25));
  std::vector<fl::PcmClip> takes(1);
  takes[0].samples.assign(static_cast<size_t>(outline.frames) + 1, 0.125f);  // one frame long
  ASSERT_TRUE(Store().Write("stored", fl::RenderedSoundStore::Key(text), takes));
  fltest::LogCapture log;
  EXPECT_FALSE(Store().Read("stored", fl::RenderedSoundStore::Key(text), outline));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "shape"));
}

TEST_F(StoredSounds, WithoutADataFolderNothingIsStored) {
  WriteRecipe(FreshRecipe(0.25));
  fl::EngineOptions options = fl::PlatformOptions();
  options.assetRoot = assets.Path();
  engine = std::make_unique<fl::Engine>(options);  // no data folder
  EXPECT_TRUE(AudioClip::Load(*engine, "sounds/stored").Usable());
  EXPECT_FALSE(std::filesystem::exists(data.Path() + "/sounds"));
}

}  // namespace
