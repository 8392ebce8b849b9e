// The preset driver: every request is kept with its preset and time, logged verbosely, and
// turned into a run of the backend's motor when it has one.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/audio/SoundOutput.h"
#include "platform/device/SdlBackend.h"
#include "platform/sdk/HapticsDriver.h"
#include "platform/sdk/Rumble.h"
#include "tests/support/TestWorld.h"

namespace {

using fl::HapticPreset;
using fl::HapticStep;
using fl::LogLevel;

class Haptics : public fltest::TestWorld {
 protected:
  // The driver goes on an object of the current engine, so a test that wants another backend calls
  // MakeEngine first and this afterwards.
  fl::HapticsDriver* MakeDriver() {
    return engine->CreateObject("Haptics")->AddComponent<fl::HapticsDriver>();
  }
};

TEST_F(Haptics, EachPresetIsRecordedWithThePulseItStandsFor) {
  struct Case {
    HapticPreset preset;
    bool waveform;
    std::vector<HapticStep> steps;
    int rumbleMs;
    int rumbleStrength;  // of 0xFFFF
    std::string logged;
  };
  // Rumble strength is the peak amplitude times 257, which maps 255 exactly onto 0xFFFF: 40 gives
  // 10280 and 120 gives 30840. The leading {0, 0} step of a waveform adds nothing to the length or
  // to the peak.
  const std::vector<Case> cases = {
      // clang-format off
      {HapticPreset::Selection,    false, {{20, 40}},          20, 10280,
       "Selection (one-shot 20 ms at 40)"},
      {HapticPreset::RigidImpact,  true,  {{0, 0}, {20, 255}}, 20, 0xFFFF,
       "RigidImpact (waveform 0 ms off, 20 ms at 255)"},
      {HapticPreset::LightImpact,  true,  {{0, 0}, {20, 40}},  20, 10280,
       "LightImpact (waveform 0 ms off, 20 ms at 40)"},
      {HapticPreset::MediumImpact, true,  {{0, 0}, {40, 120}}, 40, 30840,
       "MediumImpact (waveform 0 ms off, 40 ms at 120)"},
      // clang-format on
  };
  fl::HapticsDriver* driver = MakeDriver();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    const fl::HapticPattern& pattern = fl::PatternOf(c.preset);
    EXPECT_EQ(pattern.waveform, c.waveform);
    EXPECT_EQ(pattern.steps, c.steps);
    EXPECT_EQ(pattern.TotalMs(), c.rumbleMs);
    EXPECT_EQ(pattern.RumbleStrength(), c.rumbleStrength);

    // Moves the clock on before each case, so a stamp left over from the previous request would
    // not match. The log capture starts after these frames and therefore counts just what Play
    // writes.
    Frames(3);
    fltest::LogCapture log;
    driver->Play(c.preset);
    // Fatal on purpose: back() on an empty list is undefined.
    ASSERT_FALSE(driver->Recent().empty());
    const fl::HapticRequest& r = driver->Recent().back();
    EXPECT_EQ(r.preset, c.preset);
    // No frame runs between Play and these checks, so the engine's clock still reads what the
    // request should have stored.
    EXPECT_EQ(r.frame, engine->GetTime().frameCount);
    EXPECT_DOUBLE_EQ(r.unscaledTime, engine->GetTime().unscaledTime);
    EXPECT_FALSE(r.rumbled) << "the null backend has no motor";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, LogLevel::Verbose);
    EXPECT_EQ(log.lines[0].text, "haptics: " + c.logged + ", recorded");
  }
  EXPECT_EQ(driver->RequestCount(), 4);
}

TEST_F(Haptics, RequestsAreNeitherMergedNorDroppedAndTheNewestAreKept) {
  fl::HapticsDriver* driver = MakeDriver();
  const HapticPreset order[] = {HapticPreset::Selection, HapticPreset::RigidImpact,
                                HapticPreset::LightImpact, HapticPreset::MediumImpact};
  const int total = 41;
  // Neighbouring presets differ, so a merged request or a list shifted by one breaks the
  // comparison below. The last call has i = 40, and 40 % 4 = 0 makes it Selection.
  for (int i = 0; i < total; ++i) driver->Play(order[i % 4]);  // all in one frame
  EXPECT_EQ(driver->RequestCount(), total);
  ASSERT_EQ(driver->Recent().size(), fl::HapticsDriver::kRecentLimit);
  // Index of the oldest request still kept; entry k of the list must then be request first + k.
  const int first = total - static_cast<int>(fl::HapticsDriver::kRecentLimit);
  for (size_t k = 0; k < driver->Recent().size(); ++k)
    EXPECT_EQ(driver->Recent()[k].preset, order[(first + static_cast<int>(k)) % 4]) << k;
  driver->ClearRecent();
  EXPECT_TRUE(driver->Recent().empty());
  // Clearing empties the list but leaves the running total alone.
  EXPECT_EQ(driver->RequestCount(), total);
}

// A game controller cannot be plugged in here: a motor that writes down what it was asked,
// and can be told it is unplugged.
struct MotorLog {
  std::vector<std::pair<int, int>> runs;  // (strength, milliseconds)
  bool attached = true;
};

// Writes to a log owned by the test, which can therefore read the runs and unplug the motor after
// the unique_ptr has been handed over.
class LoggedMotor final : public fl::Rumble {
 public:
  explicit LoggedMotor(MotorLog& log) : log_(log) {}
  bool Run(uint16_t strength, int milliseconds) override {
    // A refused run leaves no entry, so runs lists just the accepted ones.
    if (!log_.attached) return false;
    log_.runs.emplace_back(strength, milliseconds);
    return true;
  }

 private:
  MotorLog& log_;
};

class MotorBackend final : public fl::Backend {
 public:
  explicit MotorBackend(MotorLog& log) : log_(log) {}
  std::unique_ptr<fl::SoundOutput> OpenSound(int, std::string&) override { return nullptr; }
  std::unique_ptr<fl::Rumble> OpenRumble() override { return std::make_unique<LoggedMotor>(log_); }

 private:
  MotorLog& log_;
};

TEST_F(Haptics, WithAMotorEachRequestRunsItAtThePatternsPeakForItsLength) {
  MotorLog motor;
  fl::EngineOptions options = fl::PlatformOptions();
  options.backend = std::make_shared<MotorBackend>(motor);
  // Must come before MakeDriver, or the driver would belong to an engine without this motor.
  MakeEngine(options);
  fl::HapticsDriver* driver = MakeDriver();
  driver->Play(HapticPreset::MediumImpact);
  driver->Play(HapticPreset::Selection);
  EXPECT_TRUE(driver->HasMotor());
  // Both requests fall in one frame and still give two runs, in call order.
  EXPECT_EQ(motor.runs, (std::vector<std::pair<int, int>>{{30840, 40}, {10280, 20}}));
  EXPECT_TRUE(driver->Recent().back().rumbled);
  motor.attached = false;  // unplugged: recorded all the same
  driver->Play(HapticPreset::RigidImpact);
  EXPECT_FALSE(driver->Recent().back().rumbled);
  // The refused request counts as well.
  EXPECT_EQ(driver->RequestCount(), 3);
}

TEST_F(Haptics, OnTheDeviceBackendARequestWithoutAControllerIsRecorded) {
  fl::EngineOptions options = fl::PlatformOptions();
  options.backend = std::make_shared<fl::SdlBackend>();
  MakeEngine(options);
  fl::HapticsDriver* driver = MakeDriver();
  driver->Play(HapticPreset::MediumImpact);
  ASSERT_EQ(driver->Recent().size(), 1u);
  // True with no controller attached: it tells that the backend supplied a Rumble, not that a run
  // would succeed.
  EXPECT_TRUE(driver->HasMotor());
  // The driver pointer must not be used from here on; the extra frame runs the engine once with
  // the object destroyed.
  engine->Destroy(&driver->Owner());
  Frames(1);
}

}  // namespace
