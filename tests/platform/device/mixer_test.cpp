// The device's real mixing path: SDL_mixer opened in float, channels summed, the master bus in
// the post-mix step, captured by SDL's file-writing audio driver (which plays faster than real
// time), so what a speaker would get can be measured.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Loudness.h"
#include "platform/audio/Synth.h"
#include "platform/device/MixerDevice.h"
#include "platform/device/SdlBackend.h"
#include "tests/support/TestWorld.h"

namespace {

class Mixer : public fltest::TestWorld {
 protected:
  void SetUp() override {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    oldDriver_ = old ? old : "";
    file_ = data.Path() + "/output.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "4", 1);  // ms per 1024-frame buffer: about six times real time
    fl::EngineOptions options = fl::PlatformOptions();
    options.backend = std::make_shared<fl::SdlBackend>();
    MakeEngine(options);
    audio = engine->GetSystem<fl::AudioSystem>();
    ASSERT_TRUE(audio && audio->HasDevice()) << "SDL's disk audio driver must open";
  }
  void TearDown() override {
    engine.reset();
    if (oldDriver_.empty())
      unsetenv("SDL_AUDIODRIVER");
    else
      setenv("SDL_AUDIODRIVER", oldDriver_.c_str(), 1);
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
  }

  fl::AudioSource* Play(const fl::AudioClip& clip, float volume, float pan = 0.0f) {
    auto* s = engine->CreateObject("Voice")->AddComponent<fl::AudioSource>();
    s->clip = clip;
    s->SetVolume(volume);
    s->SetPanStereo(pan);
    s->Play();
    return s;
  }

  // Call just before starting what is to be heard: the driver has been writing silence since
  // the device opened.
  void MarkStart() {
    std::error_code ec;
    startBytes_ = std::filesystem::file_size(file_, ec);
  }

  // Waits until the driver has written `seconds` of sound since MarkStart (it runs on its own
  // thread, slower on a busy machine), closes the device and reads what it wrote.
  fl::PcmClip Capture(double seconds) {
    const auto wanted =
        startBytes_ + static_cast<std::uintmax_t>(seconds * 44100 * 2 * sizeof(float));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ec;
    while (std::filesystem::file_size(file_, ec) < wanted &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto* device = dynamic_cast<const fl::MixerDevice*>(audio->Output());
    peakIntoLimiter = device ? device->PeakIntoLimiter() : 0.0f;
    engine.reset();
    fl::PcmClip out;
    out.sampleRate = 44100;
    out.channels = 2;
    std::ifstream in(file_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    out.samples.resize(bytes.size() / sizeof(float));
    std::memcpy(out.samples.data(), bytes.data(), out.samples.size() * sizeof(float));
    return out;
  }

  // A sine at `hz`, half of full scale.
  static fl::PcmClip Tone(double hz, int rate, double seconds) {
    fl::PcmClip tone;
    tone.sampleRate = rate;
    for (int i = 0; i < static_cast<int>(seconds * rate); ++i)
      tone.samples.push_back(0.5f * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate)));
    return tone;
  }

  // How long the left side of what the driver wrote sounds, and how often it crosses zero
  // upwards a second while it does.
  struct Heard {
    double seconds = 0.0, hz = 0.0;
  };
  static Heard Listen(const fl::PcmClip& out) {
    size_t first = 0, last = 0;
    for (size_t f = 0; f < out.samples.size() / 2; ++f)
      if (std::fabs(out.samples[2 * f]) > 0.05f) {
        if (!first) first = f;
        last = f;
      }
    if (last <= first) return {};
    int rises = 0;
    for (size_t f = first + 1; f <= last; ++f)
      rises += out.samples[2 * (f - 1)] < 0.0f && out.samples[2 * f] >= 0.0f;
    const double seconds = static_cast<double>(last - first) / 44100.0;
    return {seconds, rises / seconds};
  }

  static fl::AudioClip Recipe(const std::string& name) {
    std::string error;
    auto pcm = fl::SynthesizeRecipeFile(
        std::string(FL_SOURCE_ASSET_DIR "/sounds/") + name + ".json", error);
    EXPECT_TRUE(pcm) << error;
    return fl::AudioClip::FromPcm("sounds/" + name, pcm ? *pcm : fl::PcmClip{});
  }

  fl::AudioSystem* audio = nullptr;
  float peakIntoLimiter = 0.0f;

 private:
  std::string oldDriver_;
  std::string file_;
  std::uintmax_t startBytes_ = 0;
};

TEST_F(Mixer, FiveBangsAtOnceSumInFloatAndLeaveUnderMinusOneDbTruePeak) {
  // Straight on the device, the five started with the mixing held so their cracks coincide
  // whatever else the machine is doing.
  auto* device =
      const_cast<fl::MixerDevice*>(dynamic_cast<const fl::MixerDevice*>(audio->Output()));
  ASSERT_NE(device, nullptr);
  std::vector<std::shared_ptr<const fl::PcmClip>> bangs;
  for (const char* b :
       {"ground_bang_1", "ground_bang_2", "sutli_bomb", "vip_boom_1", "static_bang"}) {
    bangs.push_back(Recipe(b).Asset()->Pcm());
    device->Prepare(bangs.back());
  }
  MarkStart();
  device->Together([&] {
    for (size_t i = 0; i < bangs.size(); ++i)
      device->Start(static_cast<int>(i), bangs[i], false, 0.8f, 0.0f);
  });
  const fl::PcmClip out = Capture(3.0);
  ASSERT_GT(out.LengthSeconds(), 2.0f) << "the driver wrote too little";
  EXPECT_GT(peakIntoLimiter, 1.0f) << "summed past full scale without clipping, in float";
  EXPECT_GT(fl::ToDbfs(out.Peak()), -6.0f) << "the bangs were heard";
  EXPECT_LT(fl::TruePeakDb(out), -1.0);
  int clamped = 0;
  for (float s : out.samples) clamped += std::fabs(s) >= 1.0f;
  EXPECT_EQ(clamped, 0);
}

// Through an audio source, as the game places a sound.
TEST_F(Mixer, ASourcePannedLeftSoundsOnTheLeftOnly) {
  const fl::AudioClip tap = Recipe("button_tap");
  MarkStart();
  Play(tap, 1.0f, -1.0f);
  const fl::PcmClip out = Capture(0.5);
  double left = 0.0, right = 0.0;
  for (size_t i = 0; i + 1 < out.samples.size(); i += 2) {
    left += double(out.samples[i]) * out.samples[i];
    right += double(out.samples[i + 1]) * out.samples[i + 1];
  }
  EXPECT_GT(left, 0.0);
  EXPECT_LT(right, left * 1e-6);
}

// The device's copy of a clip is stereo, twice its own size: past a few megabytes, the copies
// played longest ago go, and a clip let go plays as before when it plays again.
TEST_F(Mixer, CopiesPlayedLongAgoAreLetGoAndPlayAsBeforeWhenPlayedAgain) {
  auto* device =
      const_cast<fl::MixerDevice*>(dynamic_cast<const fl::MixerDevice*>(audio->Output()));
  ASSERT_NE(device, nullptr);
  std::vector<std::shared_ptr<const fl::PcmClip>> clips;
  for (int i = 0; i < 12; ++i) {  // 3 s each: about a megabyte as the device plays it
    clips.push_back(std::make_shared<const fl::PcmClip>(Tone(400.0 + 50.0 * i, 44100, 3.0)));
    device->Prepare(clips.back());
    EXPECT_LE(device->KeptBytes(), fl::MixerDevice::kKeptBytes) << "after clip " << i;
  }
  EXPECT_GT(device->KeptBytes(), fl::MixerDevice::kKeptBytes / 2) << "the newest are kept";
  MarkStart();
  device->Start(0, clips[0], false, 1.0f, 0.0f);  // the oldest: let go of long since
  const Heard heard = Listen(Capture(1.0));
  ASSERT_GT(heard.seconds, 0.0) << "nothing was heard";
  EXPECT_NEAR(heard.hz, 400.0, 10.0);
}

// The music loop is long and rendered at 32 kHz: it is streamed, resampled as it plays, with no
// copy for the device, and sounds at its own pitch, at the volume asked.
TEST_F(Mixer, ALongClipOfAnotherRateStreamsAtItsPitch) {
  const fl::PcmClip tone = Tone(1000.0, 32000, 12.0);
  ASSERT_TRUE(fl::MixerDevice::Streamed(tone));
  auto* device =
      const_cast<fl::MixerDevice*>(dynamic_cast<const fl::MixerDevice*>(audio->Output()));
  ASSERT_NE(device, nullptr);
  auto pcm = std::make_shared<const fl::PcmClip>(tone);
  device->Prepare(pcm);
  MarkStart();
  device->Start(3, pcm, true, 1.0f, 0.0f);
  EXPECT_TRUE(device->Busy(3));
  EXPECT_EQ(device->KeptBytes(), 0u) << "no copy made for the device";
  device->SetGain(3, 0.5f);
  EXPECT_NEAR(device->Gain(3), 0.5f, 0.01f);
  const Heard heard = Listen(Capture(1.5));
  ASSERT_GT(heard.seconds, 0.0) << "nothing was heard";
  EXPECT_NEAR(heard.hz, 1000.0, 20.0) << "played at 44.1 kHz unconverted it would sound at 1378 Hz";
}

// The music is rendered at 32 kHz; its conversion is made on the sound worker and handed over.
TEST_F(Mixer, AClipOfAnotherRateConvertedOnAnotherThreadKeepsItsPitchAndLength) {
  const fl::AudioClip clip = fl::AudioClip::FromPcm("tone", Tone(1000.0, 32000, 1.0));
  auto convert = audio->Converter();
  ASSERT_TRUE(convert);
  fl::PcmClip converted;
  std::thread([&] { converted = convert(*clip.Asset()->Pcm()); }).join();
  EXPECT_EQ(converted.sampleRate, 44100);
  EXPECT_EQ(converted.channels, 2);
  audio->Prepare(clip, std::move(converted));

  MarkStart();
  Play(clip, 1.0f);
  const Heard heard = Listen(Capture(1.5));
  ASSERT_GT(heard.seconds, 0.0);
  EXPECT_NEAR(heard.seconds, 1.0, 0.02) << "played at 44.1 kHz unconverted it would last 0.73 s";
  EXPECT_NEAR(heard.hz, 1000.0, 20.0) << "and sound at 1378 Hz";
}

}  // namespace
