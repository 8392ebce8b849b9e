#pragma once
// The last step of every mix: a fixed make-up gain that brings a turn to a handheld's level, a
// slow leveller that keeps a volley of bangs from summing far over a single cracker's turn, and
// a look-ahead peak limiter, so that however many effects sound at once the output never
// clips. A steady mix at a turn's level passes with only the make-up gain (delayed by the
// look-ahead); a peak over the ceiling has the gain lowered smoothly before it arrives and
// restored over a release time. Peaks between samples are looked for too, so the output's
// true peak stays under the ceiling as well as its samples.
//
// It works on interleaved stereo floats in place, buffer by buffer, and keeps its state from
// one buffer to the next: the device's post-mix step and the offline mixdown run the same one.

#include <cstddef>
#include <vector>

namespace fl {

class MasterBus {
 public:
  // Highest sample or inter-sample peak out. The estimate at quarter frames reads a steep
  // crack up to half a dB under a true-peak meter, and a turn must stay under -1 dBTP on that
  // meter: the ceiling keeps a dB of room.
  static constexpr float kCeilingDb = -2.0f;
  static constexpr float kLookAheadSeconds = 0.002f;
  static constexpr float kReleaseSeconds = 0.12f;
  // A handheld's speaker is small and its player often somewhere noisy: the whole mix is
  // lifted by this much, and the limiter takes the cracks' peaks that then stand over the
  // ceiling. A few milliseconds of a crack lose a few dB; the tails and shows around them
  // come up by all of it.
  static constexpr float kMakeUpDb = 7.5f;
  // A show that stacks bang on bang (a battery's volley) would sum far louder than a single
  // cracker: over this slow level the leveller turns the mix down, by (1 - 1/kRatio) of the
  // excess, following it over about kLevelSeconds so that a crack passes before it reacts.
  static constexpr float kLevelThresholdDb = -21.0f;
  static constexpr float kRatio = 4.0f;
  static constexpr float kLevelSeconds = 0.4f;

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
  void Level(float* frame);

  int look_;
  float ceiling_;
  float release_;
  float makeUp_;
  float levelCoef_;
  double threshold_;
  double level_ = 0.0;  // slow mean square of the lifted mix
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
