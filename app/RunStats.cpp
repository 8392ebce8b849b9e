/*
 * Gathers a run's timings and turns them into one JSON line. A loop reports through AddFrame with
 * measured phases, or through FrameRan, which measures the gap between calls and passes it to
 * AddFrame as update time. JsonLine only reads what has gathered, so it can be called at any
 * point.
 */
#include "app/RunStats.h"

#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/particles/ParticleSystems.h"

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {
// Set before main runs, so it counts everything the program itself does.
const double kProgramStart = SteadySeconds();
}  // namespace

void RunStats::Presented() {
  // Negative means not yet presented, so later calls leave the first time alone.
  if (firstPresented_ < 0) firstPresented_ = SteadySeconds() - kProgramStart;
}

void RunStats::QualityChanged(int64_t frame, const std::string& level) {
  qualityChanges_.emplace_back(frame, level);
}

void RunStats::AddFrame(int64_t frame, double update, double draw, double present, int drawCalls) {
  lastFrameAt_ = SteadySeconds();
  // Taken as the first frame is reported, so the span for fps leaves out that frame's own time.
  if (firstFrameAt_ < 0) firstFrameAt_ = lastFrameAt_;
  stats_.AddFrame(frame, update, draw, present);
  auto* particles = engine_.GetSystem<fl::ParticleSystems>();
  stats_.NoteLoad(particles ? static_cast<int>(particles->LiveParticles()) : 0, drawCalls);
}

void RunStats::FrameRan(int64_t frame) {
  double now = SteadySeconds();
  // The first call only sets the starting point: three calls record two frames.
  if (last_ >= 0) AddFrame(frame, now - last_, 0, 0, 0);
  last_ = now;
}

std::string RunStats::JsonLine() const {
  // Rounds to three decimals and converts no unit: 16.66667 becomes 16.667.
  auto ms = [](double v) { return std::round(v * 1000.0) / 1000.0; };
  auto json = [&](fl::FrameStats::Phase phase) {
    fl::Percentiles p = stats_.Of(phase);
    return nlohmann::ordered_json{
        {"p50", ms(p.p50)}, {"p95", ms(p.p95)}, {"p99", ms(p.p99)}, {"max", ms(p.max)}};
  };
  using Phase = fl::FrameStats::Phase;
  nlohmann::ordered_json line = {
      {"frames", stats_.Frames()},
      {"update", json(Phase::Update)},
      {"draw", json(Phase::Draw)},
      {"present", json(Phase::Present)},
      {"total", json(Phase::Total)},
      {"slowestFrame", stats_.SlowestFrame()},
      {"peakParticles", stats_.PeakParticles()},
      {"peakDrawCalls", stats_.PeakDrawCalls()},
      {"peakResidentMB", std::round(static_cast<double>(fl::PeakResidentBytes()) / 1e5) / 10.0},
      {"firstFrameMs", firstPresented_ < 0
                           ? nlohmann::ordered_json()
                           : nlohmann::ordered_json(std::round(firstPresented_ * 1e4) / 10.0)},
  };
  const double span = lastFrameAt_ - firstFrameAt_;
  // N frames have N - 1 gaps between them: 601 frames over 10 seconds give 60.0. With fewer than
  // two frames or no span it is null, which also avoids dividing by zero.
  line["fps"] = stats_.Frames() > 1 && span > 0
                    ? nlohmann::ordered_json(
                          std::round(10.0 * static_cast<double>(stats_.Frames() - 1) / span) / 10.0)
                    : nlohmann::ordered_json();
  // Made an array outright, so a run without changes prints [] and not null.
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  for (const auto& [frame, level] : qualityChanges_)
    changes.push_back({{"frame", frame}, {"to", level}});
  line["qualityChanges"] = changes;
  return line.dump();
}
