#pragma once
// The last step of every mix: a look-ahead peak limiter on the summed stereo signal, so that
// however many effects sound at once the output never clips. Below its ceiling it passes the
// signal unchanged (only delayed by the look-ahead); above, it lowers the gain smoothly before
// the peak arrives and lets it recover over a release time. Peaks between samples are looked
// for too, so the output's true peak stays under the ceiling as well as its samples.
//
// It works on interleaved stereo floats in place, buffer by buffer, and keeps its state from
// one buffer to the next: the device's post-mix step and the offline mixdown run the same one.

#include <cstddef>
#include <vector>

namespace fl {

class MasterBus {
 public:
  static constexpr float kCeilingDb = -1.5f;  // highest sample or inter-sample peak out
  static constexpr float kLookAheadSeconds = 0.002f;
  static constexpr float kReleaseSeconds = 0.12f;

  explicit MasterBus(int sampleRate);

  // `frames` stereo frames of `samples` (left, right, left, ...) limited in place.
  void Process(float* samples, size_t frames);
  // The gain applied to the last frame put out, 1 when idle.
  float Gain() const { return gain_; }
  // Frames between a sample going in and coming out.
  int Latency() const { return look_ + kReach - 1; }

 private:
  // The newest frame's peak is known at once; the peaks between two frames are known once
  // kReach frames have followed the first of them (the interpolation looks that far ahead).
  static constexpr int kReach = 4;
  float Need(float l, float r);

  int look_;
  float ceiling_;
  float release_;
  float gain_ = 1.0f;
  // Input history for the inter-sample estimate, and the interpolation weights at a quarter,
  // half and three quarters of the way between two frames.
  float history_[2][8] = {};
  float weights_[3][8] = {};
  // Needed gains over the look-ahead: a ring for the window minimum (kept as a monotonic
  // queue of positions) and a ring of window minima for the smoothing box.
  std::vector<float> need_;
  std::vector<long long> queue_;
  size_t qHead_ = 0, qTail_ = 0;
  std::vector<float> mins_;
  double boxSum_ = 0.0;
  std::vector<float> delay_;  // stereo frames of delayed audio
  long long n_ = 0;           // frames taken in
};

}  // namespace fl
