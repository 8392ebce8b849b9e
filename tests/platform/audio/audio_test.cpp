// Clips by name, audio sources over frames, the listener switch and channel use. Playback
// runs twice: on the device backend's real SDL_mixer output (dummy audio driver), and on the
// null backend without one; what the game can see must be the same in both.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundOutput.h"
#include "platform/audio/Synth.h"
#include "platform/device/SdlBackend.h"
#include "tests/support/TestWorld.h"

namespace {

using fl::AudioClip;
using fl::AudioSource;
using fl::AudioSystem;
using fl::LogLevel;

// The asset folder of the source tree, compiled in as a path, so the shipped recipes are tested
// and not copies.
const std::string kRealAssets = FL_SOURCE_ASSET_DIR;

// Exactly representable frame times and clip lengths, so "playing while t < t0 + L" is
// checked at the boundary without rounding getting in the way.
constexpr float kDt = 0.125f;

// A clip of constant samples, since these tests care about length and not about sound. The frame
// count is cut to a whole number before it is multiplied by the channels, so a stereo clip never
// ends in half a frame. Zero seconds gives a clip without samples.
AudioClip Tone(double seconds, int channels = 1, std::string name = "tone") {
  fl::PcmClip pcm;
  pcm.channels = channels;
  pcm.samples.assign(static_cast<size_t>(seconds * pcm.sampleRate) * channels, 0.25f);
  return AudioClip::FromPcm(std::move(name), std::move(pcm));
}

const nlohmann::json kBeepRecipe = {{"duration", 0.25},
                                    {"layers", {{{"source", {{"type", "sine"}, {"freq", 440}}}}}}};

// ------------------------------------------------------------------ clips by name

class AudioClips : public fltest::TestWorld {
 protected:
  void UseRealAssets() {
    // The old engine must go first. Assigning over it would build the new one while the old one
    // was still alive, with both using the same data directory.
    engine.reset();
    fl::EngineOptions options = fl::PlatformOptions();
    options.dataDir = data.Path();
    options.assetRoot = kRealAssets;
    engine = std::make_unique<fl::Engine>(options);
  }
};

TEST_F(AudioClips, EveryShippedRecipeLoadsByNameWithTheLengthOfItsSamples) {
  UseRealAssets();
  fltest::LogCapture log;
  auto files = fl::FindRecipeFiles(kRealAssets + "/sounds");
  // Without this check an empty or misplaced folder would skip the loop and the test would pass
  // without testing anything.
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    std::string name = "sounds/" + fl::RecipeName(file);
    AudioClip clip = AudioClip::Load(*engine, name);
    std::string error;
    // Renders the recipe a second time, apart from the clip loader, so the sample comparison also
    // requires that rendering gives the same result each time.
    auto expected = fl::SynthesizeRecipeFile(file, error);
    ASSERT_TRUE(expected) << error;
    EXPECT_TRUE(clip.Usable()) << name;
    EXPECT_EQ(clip.Name(), name);
    EXPECT_EQ(clip.Asset()->File(), kRealAssets + "/" + name + ".json");
    EXPECT_EQ(clip.Asset()->Pcm()->samples, expected->samples) << name;
    // The exact length is frames divided by sample rate in double precision; Length gives the
    // float version, which is checked separately below.
    EXPECT_DOUBLE_EQ(clip.LengthExact(),
                     static_cast<double>(expected->FrameCount()) / expected->sampleRate)
        << name;
    EXPECT_FLOAT_EQ(clip.Length(), expected->LengthSeconds()) << name;
    EXPECT_EQ(AudioClip::Load(*engine, name), clip) << "one handle per name";
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AudioClips, SamplesAreRenderedOncePerProcessAndAnEditedRecipeAnew) {
  WriteAsset("sounds/beep.json", kBeepRecipe);
  AudioClip first = AudioClip::Load(*engine, "sounds/beep");
  ASSERT_TRUE(first.Usable());

  // Handles belong to an engine, so the clip differs, while the sample data behind both is the
  // same object.
  MakeEngine();  // a new engine over the same files shares the rendered samples
  AudioClip again = AudioClip::Load(*engine, "sounds/beep");
  EXPECT_NE(again, first);
  EXPECT_EQ(again.Asset()->Pcm(), first.Asset()->Pcm());

  nlohmann::json longer = kBeepRecipe;
  longer["duration"] = 0.5;
  // Same name and path with new content: the shared samples must not be found by name alone.
  // Doubling the duration from 0.25 to 0.5 makes the change visible in the length.
  WriteAsset("sounds/beep.json", longer);
  MakeEngine();
  AudioClip edited = AudioClip::Load(*engine, "sounds/beep");
  EXPECT_NE(edited.Asset()->Pcm(), first.Asset()->Pcm());
  EXPECT_NEAR(edited.Length(), 2 * first.Length(), 1e-3);
}

TEST_F(AudioClips, AnUnusableRecipeIsOneErrorAndSilenceOfLengthZero) {
  // Three kinds of failure are covered: a missing file, JSON that breaks off, and valid JSON with
  // a wrong value, for which the message names the field.
  WriteText("sounds/garbled.json", "{ \"duration\": ");
  WriteAsset("sounds/wrongfield.json", {{"duration", 0.2}, {"layers", {{{"source", 3}}}}});
  struct Case {
    std::string name;
    std::string mentions;  // besides the clip name
  };
  // The last two names do not have the form sounds/<recipe>, so the message states the form
  // instead of a file path. The one with ".." is refused although it starts with "sounds/".
  const std::vector<Case> cases = {
      {"sounds/absent", assets.Path() + "/sounds/absent.json"},
      {"sounds/garbled", assets.Path() + "/sounds/garbled.json"},
      {"sounds/wrongfield", "layers[0].source"},
      {"absent", "sounds/<recipe>"},
      {"sounds/../secret", "sounds/<recipe>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so the counts below start from 0.
    fltest::LogCapture log;
    AudioClip clip = AudioClip::Load(*engine, c.name);
    EXPECT_TRUE(clip) << "a broken clip is still a clip, so callers go on";
    EXPECT_FALSE(clip.Usable());
    EXPECT_EQ(clip.Length(), 0.0f);
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Has(LogLevel::Error, "clip '" + c.name + "'"));
    EXPECT_TRUE(log.Has(LogLevel::Error, c.mentions)) << log.lines[0].text;
    AudioClip::Load(*engine, c.name);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "reported once per engine";
  }
}

TEST_F(AudioClips, ADocumentWithABrokenClipLoadsAndNamesWhereTheClipWasAsked) {
  fltest::LogCapture log;
  auto doc =
      Doc({{"name", "Speaker"},
           {"components", {{{"type", "AudioSource"}, {"clip", "sounds/nope"}, {"volume", 0.5}}}}},
          "prefabs/speaker.json");
  fl::Object* speaker = engine->Instantiate(doc);
  ASSERT_NE(speaker, nullptr);
  // One error only, and that line must hold all four parts: the document, the object, the field
  // and the missing file.
  ASSERT_EQ(log.Count(LogLevel::Error), 1u);
  const std::string& line = log.lines[0].text;
  for (std::string part :
       {"prefabs/speaker.json", "Speaker", "AudioSource.clip", "sounds/nope.json"})
    EXPECT_NE(line.find(part), std::string::npos) << part << " missing from: " << line;

  auto* source = speaker->GetComponent<AudioSource>();
  // Playing a broken clip is allowed and does nothing: no channel is taken.
  source->Play();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(source->Channel(), -1);
  Frames(1);
}

TEST_F(AudioClips, ADocumentSetsEveryFieldAndClampsTheVolume) {
  WriteAsset("sounds/beep.json", kBeepRecipe);
  // The fields come by value because the type is added to them here.
  auto speakerWith = [&](nlohmann::json source) {
    source["type"] = "AudioSource";
    nlohmann::json node = {{"name", "Speaker"}};
    // json::array makes a list of one component. Bare braces around a single json value can be
    // read as a copy of that value instead.
    node["components"] = nlohmann::json::array({source});
    return engine->Instantiate(Doc(node));
  };
  struct Case {
    nlohmann::json volume;
    float expected;
  };
  // Volumes are held within 0 to 1: 3 becomes 1 and -0.5 becomes 0. Whole numbers are accepted as
  // well as fractions.
  for (const Case& c : std::vector<Case>{{0.8, 0.8f}, {3, 1.0f}, {-0.5, 0.0f}, {0, 0.0f}}) {
    fl::Object* speaker = speakerWith(
        {{"clip", "sounds/beep"}, {"volume", c.volume}, {"loop", true}, {"playOnAwake", true}});
    ASSERT_NE(speaker, nullptr);
    auto* source = speaker->GetComponent<AudioSource>();
    EXPECT_FLOAT_EQ(source->Volume(), c.expected) << c.volume;
    EXPECT_EQ(source->clip.Name(), "sounds/beep");
    EXPECT_TRUE(source->loop);
    EXPECT_TRUE(source->IsPlaying()) << "playOnAwake plays as the object appears";
  }
  fl::Object* plain = speakerWith({{"clip", "sounds/beep"}});
  EXPECT_FALSE(plain->GetComponent<AudioSource>()->IsPlaying()) << "no play at creation";
  EXPECT_EQ(plain->GetComponent<AudioSource>()->Volume(), 1.0f);

  fltest::LogCapture log;
  // A value of the wrong type stops the whole object from being built, whereas a clip that cannot
  // be found only logs an error and leaves a silent source.
  EXPECT_EQ(speakerWith({{"clip", 7}}), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "AudioSource.clip"));
}

// ------------------------------------------------------------------ playback

struct Output {
  bool device;
  const char* name;
};
// GoogleTest finds this by argument lookup and prints the name in messages; it must therefore stay
// in the same namespace as Output.
void PrintTo(const Output& b, std::ostream* os) {
  *os << b.name;
}

class AudioPlayback : public fltest::TestWorld, public ::testing::WithParamInterface<Output> {
 protected:
  void SetUp() override {
    // With overwrite at 0, a driver already chosen in the environment stays in force.
    setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0);
    fl::EngineOptions options = fl::PlatformOptions();
    // Only the device run sets a backend; the other keeps what the platform options give.
    if (GetParam().device) options.backend = std::make_shared<fl::SdlBackend>();
    MakeEngine(options);
    audio = engine->GetSystem<AudioSystem>();
    ASSERT_NE(audio, nullptr);
    // Fails early if the device did not open. Otherwise the checks behind Device() would be
    // skipped and the mixer run would pass without looking at the mixer.
    ASSERT_EQ(audio->HasDevice(), GetParam().device) << "the dummy audio driver must open";
  }

  // Makes a source on its own object and does not start it. The clip and loop flag take effect at
  // the next Play.
  AudioSource* Source(const AudioClip& clip, bool loop = false, fl::Object* parent = nullptr) {
    fl::Object* o = engine->CreateObject("Voice", parent);
    auto* s = o->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    return s;
  }

  bool Device() const { return audio->HasDevice(); }
  // The output's own view of a channel; only meaningful with a device. The mixer keeps
  // gains in steps of 1/128.
  float MixerGain(int channel) const { return audio->Output()->Gain(channel); }
  bool MixerPlaying(int channel) const { return audio->Output()->Busy(channel); }
  // A volume between two steps is rounded to one of them, so comparisons allow half a step. Gains
  // of 0 and 1 fall on steps and are compared exactly.
  static constexpr float kGainStep = 1.0f / 128;

  // Belongs to the engine, so it must be fetched again after the engine is replaced.
  AudioSystem* audio = nullptr;
};

TEST_P(AudioPlayback, AOneShotPlaysForExactlyItsLengthOfUnscaledTime) {
  AudioSource* s = Source(Tone(0.5));
  EXPECT_FALSE(s->IsPlaying()) << "nothing plays at creation";
  Frames(2, kDt);
  s->Play();  // t0 = 0.25
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_GE(s->Channel(), 0);
  engine->SetTimeScale(0.0f);  // an ad pause stops game time, not sound
  Frames(3, kDt);              // 0.625
  EXPECT_TRUE(s->IsPlaying());
  // Three frames of 0.125 s have passed since Play, although game time stood still.
  EXPECT_FLOAT_EQ(s->Time(), 0.375f);
  Frames(1, kDt);  // 0.75 = t0 + L
  // The end is judged by time alone and comes on the frame that reaches it exactly. The channel is
  // not checked until two frames later, because it may be held a little longer than the clip.
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(s->Time(), 0.0f);
  Frames(2, kDt);  // past the grace time: the channel is free with or without a device
  EXPECT_EQ(s->Channel(), -1);
  EXPECT_EQ(audio->HeldChannels(), 0);
}

TEST_P(AudioPlayback, ALoopPlaysUntilStoppedAndItsTimeStartsOverEveryLength) {
  AudioSource* s = Source(Tone(0.5), /*loop=*/true);
  s->Play();
  int channel = s->Channel();
  Frames(21, kDt);  // 2.625 s: five lengths and a quarter
  EXPECT_TRUE(s->IsPlaying());
  // 2.625 s less five lengths of 0.5 s leaves 0.125 s.
  EXPECT_FLOAT_EQ(s->Time(), 0.125f);
  EXPECT_EQ(s->Channel(), channel);
  if (Device()) {
    EXPECT_TRUE(MixerPlaying(channel));
  }
  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  // Stop gives the channel back at once, with no frame in between, unlike a clip that runs out.
  EXPECT_EQ(s->Channel(), -1);
  EXPECT_EQ(audio->HeldChannels(), 0);
  if (Device()) {
    EXPECT_FALSE(MixerPlaying(channel));
  }
  s->Stop();  // stopping a stopped source is harmless
  Frames(1, kDt);
}

TEST_P(AudioPlayback, PlayAgainRestartsOnTheSameChannelWithTheClipAndLoopOfThatMoment) {
  AudioSource* s = Source(Tone(0.5));
  s->Play();
  int channel = s->Channel();
  Frames(3, kDt);
  s->clip = Tone(0.25);
  s->loop = true;
  EXPECT_FLOAT_EQ(s->Time(), 0.375f) << "changes wait for the next Play";
  s->Play();
  EXPECT_EQ(s->Channel(), channel);
  EXPECT_EQ(s->Time(), 0.0f);
  // 1.125 s is far beyond the new clip's 0.25 s, so the source can only still be playing if the
  // new loop flag was taken up.
  Frames(9, kDt);
  EXPECT_TRUE(s->IsPlaying()) << "now looping";
  // Restarting reuses the channel, so no second one is held.
  EXPECT_EQ(audio->HeldChannels(), 1);
}

TEST_P(AudioPlayback, PlayDoesNothingWithoutAUsableClipOrWhileDisabled) {
  AudioSource* none = Source(AudioClip());
  // A loop of length zero has no period to wrap by, so it must be refused rather than started.
  AudioSource* empty = Source(Tone(0.0), /*loop=*/true);
  AudioSource* hidden = Source(Tone(0.5));
  // The two ways to be off are tested apart: this one hides the whole object, the next one
  // disables only the source.
  hidden->Owner().SetActive(false);
  AudioSource* off = Source(Tone(0.5));
  off->SetEnabled(false);
  for (AudioSource* s : {none, empty, hidden, off}) {
    s->Play();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(s->Channel(), -1);
  }
  Frames(1, kDt);
  EXPECT_EQ(audio->HeldChannels(), 0);
}

TEST_P(AudioPlayback, VolumeIsClampedAndReachesThePlayingChannelAtOnce) {
  AudioSource* s = Source(Tone(0.5), true);
  s->Play();
  struct Case {
    float set, expected;
  };
  // NaN needs its own row, because comparisons with it are false and a plain clamp would let it
  // through; here it must become 0. The source plays throughout, so each value has to reach the
  // running channel without a new Play.
  for (const Case& c : std::vector<Case>{{0.5f, 0.5f},
                                         {2.0f, 1.0f},
                                         {-1.0f, 0.0f},
                                         {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                         {0.25f, 0.25f}}) {
    s->SetVolume(c.set);
    EXPECT_EQ(s->Volume(), c.expected) << c.set;
    if (Device()) {
      EXPECT_NEAR(MixerGain(s->Channel()), c.expected, kGainStep / 2) << c.set;
    }
  }
}

TEST_P(AudioPlayback, TheListenerSwitchSilencesEverySourceWhileTheyPlayOn) {
  AudioSource* a = Source(Tone(2.0), true);
  AudioSource* b = Source(Tone(2.0));
  a->SetVolume(0.5f);
  a->Play();
  b->Play();
  audio->SetListenerOn(false);
  EXPECT_FALSE(audio->Audible());
  AudioSource* late = Source(Tone(2.0));
  late->Play();  // started during the pause: silent too
  Frames(4, kDt);
  // Silence is only a matter of gain: all three keep playing and keep their channels, so they are
  // heard again from where they have got to.
  for (AudioSource* s : {a, b, late}) {
    EXPECT_TRUE(s->IsPlaying());
    if (Device()) {
      EXPECT_EQ(MixerGain(s->Channel()), 0.0f);
    }
  }
  a->SetVolume(0.75f);  // a volume change during the pause is kept, not heard
  if (Device()) {
    EXPECT_EQ(MixerGain(a->Channel()), 0.0f);
  }
  audio->SetListenerOn(true);
  EXPECT_TRUE(audio->Audible());
  if (Device()) {
    // The value set during the silence comes into force now, not the 0.5 from before.
    EXPECT_NEAR(MixerGain(a->Channel()), 0.75f, kGainStep / 2);
    EXPECT_EQ(MixerGain(b->Channel()), 1.0f);
    EXPECT_EQ(MixerGain(late->Channel()), 1.0f);
  }
}

TEST_P(AudioPlayback, TheCameraListenerComponentIsTheSwitchWhileThereIsOne) {
  AudioSource* s = Source(Tone(2.0), true);
  s->Play();
  fl::Object* camera = engine->CreateObject("Main Camera");
  auto* ears = camera->AddComponent<fl::AudioListener>();
  fl::Object* spare = engine->CreateObject("Spare Camera");
  // Hidden before the listener is added, so that listener is never active. If it counted, the
  // steps below that disable or hide the main camera would give other results.
  spare->SetActive(false);
  spare->AddComponent<fl::AudioListener>();  // never shown: does not count
  Frames(1, kDt);
  EXPECT_TRUE(audio->Audible());

  struct Step {
    const char* what;
    std::function<void()> act;
    bool audible;
  };
  // The steps run in order and build on each other. The last one leaves no listener that counts,
  // and sound is then on: a disabled listener silences the game, a missing one does not.
  const std::vector<Step> steps = {
      {"listener disabled (ad pause)", [&] { ears->SetEnabled(false); }, false},
      {"listener enabled again", [&] { ears->SetEnabled(true); }, true},
      {"camera hidden", [&] { camera->SetActive(false); }, false},
      {"camera shown", [&] { camera->SetActive(true); }, true},
      {"application in the background", [&] { engine->SetApplicationPaused(true); }, false},
      {"application back", [&] { engine->SetApplicationPaused(false); }, true},
      {"listener disabled, then its camera removed",
       [&] {
         ears->SetEnabled(false);
         engine->Destroy(camera);
       },
       true},
  };
  for (const Step& step : steps) {
    step.act();
    // One frame lets the change arrive, including the removal of the camera, which waits for the
    // end of the frame.
    Frames(1, kDt);
    EXPECT_EQ(audio->Audible(), step.audible) << step.what;
    EXPECT_TRUE(s->IsPlaying()) << step.what;
    if (Device()) {
      EXPECT_EQ(MixerGain(s->Channel()), step.audible ? 1.0f : 0.0f);
    }
  }
}

TEST_P(AudioPlayback, DozensOfOverlappingVoicesEachGetTheirOwnChannel) {
  const AudioClip clip = Tone(1.0);
  // The second round needs far more channels than the first, so the pool has to grow while the
  // test runs.
  for (int count : {60, 250}) {
    SCOPED_TRACE(count);
    std::vector<AudioSource*> voices;
    for (int i = 0; i < count; ++i) {
      voices.push_back(Source(clip));
      voices.back()->Play();
    }
    // A set drops repeats, so its size equals the number of voices only if no two share a channel.
    std::set<int> channels;
    for (AudioSource* v : voices) {
      EXPECT_TRUE(v->IsPlaying());
      channels.insert(v->Channel());
      if (Device()) {
        EXPECT_TRUE(MixerPlaying(v->Channel()));
      }
    }
    EXPECT_EQ(channels.size(), static_cast<size_t>(count));
    EXPECT_EQ(channels.count(-1), 0u);
    // An exact count, so in the second round it also shows that the first left nothing held.
    EXPECT_EQ(audio->HeldChannels(), count);
    EXPECT_GE(audio->ChannelCount(), count);
    if (Device()) {
      // The system and the mixer each keep a channel count; after growing, the two must still
      // agree.
      EXPECT_EQ(audio->Output()->ChannelCount(), audio->ChannelCount());
    }
    for (AudioSource* v : voices) engine->Destroy(&v->Owner());
    Frames(1, kDt);
    EXPECT_EQ(audio->HeldChannels(), 0);
  }
  EXPECT_GE(audio->ChannelCount(), AudioSystem::kInitialChannels);
}

TEST_P(AudioPlayback, HidingOrRemovingAPlayingObjectStopsItAndFreesItsChannel) {
  fl::Object* manager = engine->CreateObject("Manager");
  AudioSource* hidden = Source(Tone(2.0), true);
  AudioSource* child = Source(Tone(2.0), true, manager);
  AudioSource* grandchild = Source(Tone(2.0), false, &child->Owner());
  AudioSource* survivor = Source(Tone(2.0), true);
  for (AudioSource* s : {hidden, child, grandchild, survivor}) s->Play();
  const int survivorChannel = survivor->Channel();
  // Noted before anything stops, because a stopped source reports -1 and the mixer could no longer
  // be asked about its old channel.
  const std::vector<int> doomed = {hidden->Channel(), child->Channel(), grandchild->Channel()};

  // Hiding stops the sound at once, so it is checked without running a frame. Destroy works at the
  // end of the frame, so its effect is checked after one.
  hidden->Owner().SetActive(false);
  EXPECT_FALSE(hidden->IsPlaying());
  EXPECT_EQ(hidden->Channel(), -1);
  engine->Destroy(manager);  // a playing subtree, removed at the end of the frame
  Frames(1, kDt);
  EXPECT_EQ(audio->HeldChannels(), 1);
  EXPECT_EQ(survivor->Channel(), survivorChannel);
  if (Device()) {
    for (int ch : doomed) EXPECT_FALSE(MixerPlaying(ch)) << ch;
    EXPECT_TRUE(MixerPlaying(survivorChannel));
  }
  hidden->Owner().SetActive(true);
  EXPECT_FALSE(hidden->IsPlaying()) << "showing it again does not resume without playOnAwake";

  AudioSource* next = Source(Tone(2.0));
  next->Play();
  // The hidden source was the first to play, so its channel is the lowest of those freed.
  EXPECT_EQ(next->Channel(), doomed.front()) << "the lowest freed channel is reused";
  engine->Destroy(&next->Owner(), 0.5f);  // removal after a delay, mid-play
  // 0.625 s passes the delay of 0.5 s but not the clip's 2 s, so the channel is free because of
  // the removal and not because the sound ended.
  Frames(5, kDt);
  EXPECT_EQ(audio->HeldChannels(), 1);
}

TEST_P(AudioPlayback, AWorldTornDownMidPlayLeavesNoChannelPlaying) {
  // Loops and one-shots alternate, and all are still playing when the engine goes.
  for (int i = 0; i < 10; ++i) Source(Tone(1.0), i % 2 == 0)->Play();
  Frames(1, kDt);
  engine.reset();
  // Without a device there is no mixer to look at; that run only has to get through the teardown.
  if (!GetParam().device) return;
  // The device is closed with the engine; a new one opens cleanly and starts empty.
  fl::EngineOptions options = fl::PlatformOptions();
  options.backend = std::make_shared<fl::SdlBackend>();
  MakeEngine(options);
  // The old pointer went with the old engine.
  audio = engine->GetSystem<AudioSystem>();
  ASSERT_TRUE(audio->HasDevice());
  EXPECT_EQ(audio->HeldChannels(), 0);
  for (int ch = 0; ch < audio->ChannelCount(); ++ch) EXPECT_FALSE(MixerPlaying(ch));
}

// Runs each playback test once per output. The last argument turns the parameter's name into the
// test's suffix, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Backends, AudioPlayback,
                         ::testing::Values(Output{true, "Mixer"}, Output{false, "NoDevice"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ device trouble

class AudioDevice : public fltest::TestWorld {};

TEST_F(AudioDevice, AFailedDeviceIsOneWarningAndTheGamePlaysOnSilently) {
  const char* was = std::getenv("SDL_AUDIODRIVER");
  // Copied at once, since setenv may invalidate the text that getenv returned.
  std::string saved = was ? was : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // Must exist before the engine is made, because the warning is logged while the device is being
  // opened.
  fltest::LogCapture log;
  fl::EngineOptions options = fl::PlatformOptions();
  options.backend = std::make_shared<fl::SdlBackend>();
  MakeEngine(options);
  // Put back before any check runs. The variable belongs to the whole process, and later tests
  // would otherwise try to open the missing driver.
  if (was)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");

  auto* audio = engine->GetSystem<AudioSystem>();
  EXPECT_FALSE(audio->HasDevice());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "without sound"));
  auto* s = engine->CreateObject("Voice")->AddComponent<AudioSource>();
  s->clip = Tone(0.5);
  s->Play();
  // Timing does not need a device: after 0.375 s the clip of 0.5 s still plays, and the next frame
  // ends it.
  Frames(3, kDt);
  EXPECT_TRUE(s->IsPlaying());
  Frames(1, kDt);
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioDevice, ASecondEngineWhileTheFirstHoldsTheDeviceRunsSilent) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  fl::EngineOptions options = fl::PlatformOptions();
  options.backend = std::make_shared<fl::SdlBackend>();
  MakeEngine(options);
  ASSERT_TRUE(engine->GetSystem<AudioSystem>()->HasDevice());
  fltest::LogCapture log;
  {
    fltest::TempDir otherData;
    // The copy shares the backend object with the first engine, so both ask the same backend for
    // its device. A data directory of its own keeps their stored data apart.
    fl::EngineOptions second = options;
    second.dataDir = otherData.Path();
    // Lives only until the end of this block. Its destruction must not close the device that the
    // first engine holds, which the check after the block confirms.
    fl::Engine nested(second);
    EXPECT_FALSE(nested.GetSystem<AudioSystem>()->HasDevice());
    EXPECT_TRUE(log.Has(LogLevel::Warning, "another engine"));
  }
  auto* s = engine->CreateObject("Voice")->AddComponent<AudioSource>();
  s->clip = Tone(0.5);
  s->Play();
  // Asks the mixer itself, since IsPlaying would be true even without a device.
  EXPECT_TRUE(engine->GetSystem<AudioSystem>()->Output()->Busy(s->Channel()))
      << "the first engine still has its device";
}

}  // namespace
