#include "state/AutoQuality.h"

#include <algorithm>
#include <vector>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "state/GameSession.h"

using DrawingQuality::Level;

namespace {

Level Lower(Level level) {
  return level == Level::High ? Level::Medium : Level::Low;
}

Level Higher(Level level) {
  return level == Level::Low ? Level::Medium : Level::High;
}

}  // namespace

void QualityGovernor::Reset() {
  level_ = Level::High;
  samples_.clear();
  since_ = -1e300;
  pending_ = -1;
}

void QualityGovernor::Change(Level to, double now) {
  level_ = to;
  // What the frames cost at the old level says little about the new one.
  samples_.clear();
  since_ = now;
  pending_ = -1;
}

Level QualityGovernor::AddFrame(double now, double seconds, double budget, double burstAge) {
  const bool inBurst = burstAge < steps_.burstGuardSeconds;
  samples_.push_back({now, seconds, inBurst});
  const double keep =
      std::max({steps_.downWindowSeconds, steps_.upAfterSeconds, steps_.backToBackSeconds});
  while (!samples_.empty() && samples_.front().at < now - keep) samples_.pop_front();
  if (now - since_ < steps_.holdSeconds) return level_;
  const double first = samples_.front().at;

  // Down: too many of the last second's frames were late, bursts' first seconds aside unless
  // they were most of the frames lately.
  int young = 0, lately = 0;
  for (auto it = samples_.rbegin();
       it != samples_.rend() && it->at > now - steps_.backToBackSeconds; ++it) {
    ++lately;
    young += it->inBurst;
  }
  const bool backToBack = young > steps_.backToBackShare * lately;
  int counted = 0, missed = 0, farOver = 0;
  for (auto it = samples_.rbegin();
       it != samples_.rend() && it->at > now - steps_.downWindowSeconds; ++it) {
    if (it->inBurst && !backToBack) continue;
    ++counted;
    missed += it->seconds > budget;
    farOver += it->seconds > steps_.farOver * budget;
  }
  const bool slow = level_ != Level::Low && first <= now - steps_.downWindowSeconds * 0.9 &&
                    counted >= 10 && missed >= steps_.downMissShare * counted;
  if (slow && pending_ < 0) pending_ = now;
  if (!slow) pending_ = -1;
  if (pending_ >= 0 &&
      (!inBurst || (backToBack && now - pending_ >= steps_.backToBackWaitSeconds) ||
       now - pending_ >= steps_.burstGuardSeconds)) {
    // Most frames far over the budget: one level down would still miss it; both at once.
    Change(2 * farOver > counted ? Level::Low : Lower(level_), now);
    return level_;
  }
  // Up: a long stretch at this level, nearly every frame well inside the budget.
  if (level_ != Level::High && !inBurst && first <= now - steps_.upAfterSeconds * 0.95) {
    std::vector<double> times;
    for (const Sample& s : samples_) times.push_back(s.seconds);
    const size_t at95 = std::min(times.size() - 1, times.size() * 95 / 100);
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(at95), times.end());
    if (times[at95] <= steps_.upMargin * budget) Change(Higher(level_), now);
  }
  return level_;
}

void AutoQuality::FrameShown(fl::Engine& engine, double seconds, double budget) {
  if (DrawingQuality::Stored(engine.Prefs()) != Level::Auto) {
    following_ = false;
    return;
  }
  if (!following_) {
    // Auto was chosen just now (or the run began with it): it starts again from high.
    following_ = true;
    governor_.Reset();
  }
  const fl::Time& time = engine.GetTime();
  const Level before = governor_.Current();
  const Level now = governor_.AddFrame(time.unscaledTime, seconds, budget,
                                       time.time - Session(engine).lastBurstAt);
  if (now == before) return;
  DrawingQuality::Apply(engine, now);
  changes_.push_back({time.frameCount, now});
  fl::Log::Info(std::string("drawing quality: auto steps to ") + DrawingQuality::Name(now) +
                " at frame " + std::to_string(time.frameCount));
}
