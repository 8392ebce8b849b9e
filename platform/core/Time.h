#pragma once
// Frame clock. Game time follows the time scale (an ad pause sets it to 0 and so freezes
// delayed calls and timed sequences); unscaled time always runs.

#include <cstdint>

namespace fl {

struct Time {
  float deltaTime = 0.0f;          // scaled seconds of this frame
  float unscaledDeltaTime = 0.0f;  // real (or fixed, headless) seconds of this frame
  float timeScale = 1.0f;
  double time = 0.0;  // scaled seconds since start
  double unscaledTime = 0.0;
  // Scaled seconds since the current scene was built: what a scene's own looks run on, so
  // that the scene plays alike whenever it is opened (a turn replayed later in the game).
  double sceneTime = 0.0;
  int64_t frameCount = 0;    // frames begun so far; the first frame is 1
  int targetFrameRate = 60;  // the windowed loop paces itself to this

  void Advance(float unscaledDt) {
    unscaledDeltaTime = unscaledDt;
    deltaTime = unscaledDt * timeScale;
    time += static_cast<double>(deltaTime);
    sceneTime += static_cast<double>(deltaTime);
    unscaledTime += static_cast<double>(unscaledDt);
    ++frameCount;
  }
};

}  // namespace fl
