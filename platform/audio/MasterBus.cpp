#include "platform/audio/MasterBus.h"

#include <algorithm>
#include <cmath>

namespace fl {

MasterBus::MasterBus(int sampleRate)
    : look_(std::max(1, static_cast<int>(kLookAheadSeconds * static_cast<float>(sampleRate)))),
      ceiling_(std::pow(10.0f, kCeilingDb / 20.0f)),
      release_(1.0f - std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(sampleRate)))),
      makeUp_(std::pow(10.0f, kMakeUpDb / 20.0f)),
      levelCoef_(1.0f - std::exp(-1.0f / (kLevelSeconds * static_cast<float>(sampleRate)))),
      threshold_(std::pow(10.0, kLevelThresholdDb / 10.0)),
      need_(static_cast<size_t>(look_ + kReach), 1.0f),
      queue_(static_cast<size_t>(look_ + kReach + 1), 0),
      mins_(static_cast<size_t>(look_), 1.0f),
      delay_(static_cast<size_t>(2 * Latency()), 0.0f) {
  boxSum_ = static_cast<double>(look_);
  // Lanczos kernel (a = 4) over the eight frames around the gap between frames 3 and 4.
  auto sinc = [](double x) {
    return x == 0.0 ? 1.0 : std::sin(3.14159265358979323846 * x) / (3.14159265358979323846 * x);
  };
  for (int p = 0; p < 3; ++p) {
    const double t = 0.25 * (p + 1);
    for (int i = 0; i < 8; ++i) {
      const double x = t - (i - 3);
      weights_[p][i] = static_cast<float>(sinc(x) * sinc(x / 4.0));
    }
  }
}

// The gain the newest frame asks for: by its own samples and by the peaks between the two
// frames kReach back, interpolated as a 4x oversampler would see them (a steep crack's true
// peak can lie well above both samples around it).
float MasterBus::Need(float l, float r) {
  float peak = 0.0f;
  const float in[2] = {l, r};
  for (int c = 0; c < 2; ++c) {
    float* h = history_[c];
    for (int i = 0; i < 7; ++i) h[i] = h[i + 1];
    h[7] = in[c];
    peak = std::max(peak, std::fabs(in[c]));
    for (const float* w : weights_) {
      float v = 0.0f;
      for (int i = 0; i < 8; ++i) v += w[i] * h[i];
      peak = std::max(peak, std::fabs(v));
    }
  }
  return peak > ceiling_ ? ceiling_ / peak : 1.0f;
}

// Turns the frame down by the leveller's share of the slow level's excess. The level is
// taken before the cut, so a long volley settles at its ratio instead of chasing itself.
void MasterBus::Level(float* s) {
  const double power = 0.5 * (static_cast<double>(s[0]) * s[0] + static_cast<double>(s[1]) * s[1]);
  level_ += levelCoef_ * (power - level_);
  if (level_ <= threshold_) return;
  const auto cut = static_cast<float>(std::pow(level_ / threshold_, -0.5 * (1.0 - 1.0 / kRatio)));
  s[0] *= cut;
  s[1] *= cut;
}

// A frame's peaks are all known kReach frames after it. The window minimum reaches
// look_ + kReach - 1 frames back and the audio is held Latency() frames: every window in the
// smoothing box then covers the leaving frame and every need that carries its peaks.
void MasterBus::Process(float* samples, size_t frames) {
  const size_t window = need_.size();  // look_ + kReach
  for (size_t f = 0; f < frames; ++f, ++n_) {
    float* s = samples + 2 * f;
    s[0] *= makeUp_;
    s[1] *= makeUp_;
    Level(s);
    // Sliding minimum of the needs over the window.
    const size_t slot = static_cast<size_t>(n_ % static_cast<long long>(window));
    need_[slot] = Need(s[0], s[1]);
    const size_t cap = queue_.size();
    while (qTail_ != qHead_) {
      const long long back = queue_[(qTail_ + cap - 1) % cap];
      if (need_[static_cast<size_t>(back % static_cast<long long>(window))] < need_[slot]) break;
      qTail_ = (qTail_ + cap - 1) % cap;
    }
    queue_[qTail_] = n_;
    qTail_ = (qTail_ + 1) % cap;
    if (queue_[qHead_] <= n_ - static_cast<long long>(window)) qHead_ = (qHead_ + 1) % cap;
    const float windowMin =
        need_[static_cast<size_t>(queue_[qHead_] % static_cast<long long>(window))];
    // The gain for the frame leaving the delay: the mean of the last look_ window minima,
    // each of which covers that frame's needs, so it never exceeds what the frame needs.
    const size_t m = static_cast<size_t>(n_ % look_);
    boxSum_ += static_cast<double>(windowMin) - mins_[m];
    mins_[m] = windowMin;
    const float target = static_cast<float>(boxSum_ / look_);
    gain_ = std::min(target, gain_ + (1.0f - gain_) * release_);
    // Hold the audio back by Latency() frames and apply the gain.
    float* d = delay_.data() + 2 * static_cast<size_t>(n_ % Latency());
    // A sample right at its need lands on the ceiling, or a float's rounding over it.
    const float outL = std::clamp(d[0] * gain_, -ceiling_, ceiling_);
    const float outR = std::clamp(d[1] * gain_, -ceiling_, ceiling_);
    d[0] = s[0];
    d[1] = s[1];
    s[0] = outL;
    s[1] = outR;
  }
}

}  // namespace fl
