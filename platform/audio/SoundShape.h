#pragma once
// What makes a bang sound like a bang, in numbers a tool can print and a test can bound:
// how far its crack stands over everything after it, where its energy lies, whether its tail
// rings at one pitch, how loud its loudest moment is, and how alike two takes of it are.
//
// Every measure reads a mono clip (a stereo one is folded to mono first) and is deterministic.

#include <array>
#include <vector>

#include "platform/audio/Wav.h"

namespace fl {

// The bands a bang's energy is shared among: the thump only a full-range speaker plays, the
// low body a phone loses, the crack and body every speaker plays, and the hiss above.
inline constexpr std::array<double, 3> kShapeBandEdgesHz = {150.0, 500.0, 4000.0};

struct SoundShape {
  // The first 10 ms from the onset (the first sample within 40 dB of the peak) over the
  // loudest 10 ms window after it (windows 1 ms apart), in dB; +inf when nothing follows.
  double crackOverBodyDb = 0.0;
  // Shares of the energy below 150 Hz, 150-500 Hz, 500 Hz-4 kHz and above 4 kHz (sum 1).
  std::array<double, 4> bandShare = {};
  // The tail (from 150 ms after the onset to the end): the third-octave band standing most
  // above the mean of its two neighbours, its centre in Hz and its excess in dB. Bands more
  // than 50 dB under the tail's loudest are not judged (there is nothing to hear).
  double ringHz = 0.0;
  double ringDb = 0.0;
  // The loudest momentary (400 ms) loudness in LUFS, full range and through the phone band.
  double momentaryMax = 0.0;
  double phoneMomentaryMax = 0.0;
};

SoundShape MeasureShape(const PcmClip& clip);

// The energy of the clip in each third-octave band from 25 Hz to 16 kHz (centres 10^(n/10)
// Hz), in dB, measured over `fromSeconds` to the end.
std::vector<double> ThirdOctaveLevels(const PcmClip& clip, double fromSeconds = 0.0);
// The centre of band `index` of ThirdOctaveLevels.
double ThirdOctaveCentre(size_t index);

// How alike two takes sound over time: the correlation of their 10 ms level envelopes in dB
// (each floored 50 dB under its loudest window), over the shorter one. 1 = the same shape.
double EnvelopeCorrelation(const PcmClip& a, const PcmClip& b);
// How apart two takes are in colour: the root mean square of the differences of their
// third-octave levels (each normalised to its total, bands within 40 dB of the louder's
// loudest), in dB.
double SpectralDistanceDb(const PcmClip& a, const PcmClip& b);

}  // namespace fl
