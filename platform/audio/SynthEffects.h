#pragma once
// The synthesizer's effects on a whole buffer: echo, reverberation and the look-ahead peak
// limiter. Internal to the synthesizer.

#include <vector>

#include "platform/audio/SynthRecipe.h"

namespace fl::synth {

// One-pole low-pass coefficient: y += (x - y) * a.
float OnePoleCoef(double cutoff, double fs);

// A feedback echo whose repeats come back darker each time.
void ApplyDelay(std::vector<float>& x, const DelaySpec& d, float fs);

// Adds a reverberant tail: parallel damped combs into allpasses, run at half rate.
void ApplyReverb(std::vector<float>& x, const ReverbSpec& r, float fs);

// Scales by `drive`, limits to 1.0, then scales by `level` and clamps into -level..level
// (against rounding). The limiter looks ahead: its gain is the running minimum of the gain
// needed over the look-ahead window, smoothed by a box of the same width (so it is never
// above what any sample in reach needs), and it recovers with a one-pole release. For loops
// the gain is computed around the seam so it is continuous there too.
void Limit(std::vector<float>& x, float drive, float level, float fs, float release, bool circular);

}  // namespace fl::synth
