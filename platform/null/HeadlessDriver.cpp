/*
 * Steps the engine at a fixed frame time: each turn posts the scripted pointer events that are
 * due, calls the hook, then runs one frame.
 */
#include "platform/null/HeadlessDriver.h"

#include <algorithm>

namespace fl {

HeadlessDriver::HeadlessDriver(Engine& engine, float frameSeconds)
    : engine_(engine), frameSeconds_(frameSeconds) {}

void HeadlessDriver::SetScript(std::vector<ScriptedPointer> script) {
  // Stable, so a Down and an Up given for the same frame keep their script order.
  std::stable_sort(
      script.begin(), script.end(),
      [](const ScriptedPointer& a, const ScriptedPointer& b) { return a.frame < b.frame; });
  script_ = std::move(script);
  next_ = 0;
}

void HeadlessDriver::SetBeforeFrame(std::function<void(Engine&, int64_t)> hook) {
  beforeFrame_ = std::move(hook);
}

int64_t HeadlessDriver::Run(int64_t frames, const std::function<bool()>& stop) {
  int64_t ran = 0;
  while (ran < frames && !engine_.QuitRequested()) {
    int64_t frame = engine_.GetTime().frameCount + 1;
    // With <=, an event whose frame has already passed is posted now instead of blocking those
    // behind it.
    while (next_ < script_.size() && script_[next_].frame <= frame) {
      const ScriptedPointer& p = script_[next_++];
      engine_.PostPointer(p.action, engine_.MainCamera().WorldToScreen(p.world), p.pointerId);
    }
    if (beforeFrame_) beforeFrame_(engine_, frame);
    engine_.Frame(frameSeconds_);
    ++ran;
    if (stop && stop()) break;
  }
  return ran;
}

}  // namespace fl
