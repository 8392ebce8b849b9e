#pragma once
// How loud a clip is as a listener hears it, measured by the EBU R 128 method (libebur128):
// the clip's integrated loudness in LUFS, the same through the band a phone's speaker
// reproduces, and its true (inter-sample) peak. The synthesizer normalises clips by the
// first; the sound tools and tests report all three.
//
// A mono clip is measured as one channel. R 128 integrates over 400 ms blocks, so a clip
// shorter than that is measured as if followed by silence up to 400 ms: a tap and a bang are
// then judged over the same stretch of time, which is roughly how long the ear sums a click.

#include "platform/audio/Wav.h"

namespace fl {

// Where a phone's speaker stops reproducing: little below 500 Hz, nothing useful above 8 kHz.
inline constexpr double kPhoneBandLowHz = 500.0;
inline constexpr double kPhoneBandHighHz = 8000.0;

// Integrated loudness in LUFS; -inf for silence (or a clip with no samples).
double IntegratedLoudness(const PcmClip& clip);
// Integrated loudness of the clip after a 500 Hz-8 kHz band-pass (fourth-order Butterworth on
// each side), in LUFS.
double PhoneBandLoudness(const PcmClip& clip);
// True peak in dBTP (4x oversampled, as R 128 prescribes); -inf for silence.
double TruePeakDb(const PcmClip& clip);

// The clip through the phone band, same rate and channels.
PcmClip PhoneBand(const PcmClip& clip);
// The clip through a band: fourth-order Butterworth high-pass at `lowHz` (none when 0) and
// low-pass at `highHz` (none at or above half the sample rate).
PcmClip Band(const PcmClip& clip, double lowHz, double highHz);

}  // namespace fl
