#pragma once
// The game ships no recorded audio: every effect and the music are built at start-up from
// "sound recipes", small JSON documents in assets/sounds/ (file name = clip name). A recipe
// describes a clip as a stack of layers; the synthesizer renders them, mixes, removes DC,
// makes loops seamless and limits the result so no sample exceeds the requested peak.
//
// Rendering is deterministic: the same recipe gives bit-identical samples on every machine
// (own seeded random generator, own sin/exp/log approximations, no library distributions).
//
// Recipe format. Every object is checked: an unknown field, a wrong type or a value out of
// range is an error that names the file and the field path ("layers[2].filter.cutoff: ...").
// Times are in seconds, frequencies in Hz, gains in dB unless said otherwise; defaults follow
// the field names.
//
//   clip:      duration (required, > 0, at most 60)  seed (int, 1)  sampleRate (int, 44100;
//              8000..48000)  about (text). All of it together, every voice of every layer in
//              every take, renders at most 3000 s of single voices (at 44.1 kHz, each
//              unison voice and each partial counted, the shortest voice as a block of 32
//              samples), so that no recipe holds up the start.
//              loop     { mode: "crossfade" | "wrap", time }   absent = one-shot. The clip is
//                         rendered `time` longer; crossfade fades that overhang into the start
//                         (for steady noise), wrap adds it onto the start (for event streams
//                         such as music: exact when the events repeat).
//              master   { gain 0 (drive into the limiter after normalising the mix to 0 dBFS),
//                         or loudness (LUFS: normalise the mix to this integrated loudness,
//                         measured by EBU R 128, limiting what would rise above the peak),
//                         peak -1 (dBFS of the final peak), lowCut 20, fade 0.005 (one-shot
//                         end fade), release 0.06 (limiter), delay, reverb (on the whole mix) }
//              takes    { count (1..8), spread 0 (semitones), decay 0, tone 0 (semitones),
//                         balance 0 (dB) }: several renderings, each seeded anew; after the
//                         first, their pitches and cutoffs spread evenly over +-spread, their
//                         envelopes' decays, releases, gates and tails stretched over
//                         +-decay (a fraction), their cutoffs alone moved over +-tone, each in
//                         its own order of the takes, and each layer's gain moved by up to
//                         +-balance, so that takes differ in shape and colour, not only in noise
//              vary     { pitch 0 (+- semitones), gain 0 (dB quieter at most) }: how much a
//                         player may vary each play (the synthesizer only passes it on)
//              layers   [ layer, ... ] (at least one)
//   layer:     source (required)  envelope  filter (object or array, applied in order, per
//              voice)  drive (>= 1, tanh-like saturation)  gain 0  start 0  length (gate;
//              default: the envelope's natural end, or the clip end when it sustains)  tremolo
//              busFilter (like filter, but once on the sum of the layer's voices, its sweeps
//              timed from the layer start: far cheaper for many voices)  delay  reverb  about
//              and at most one retrigger: at [t, ...] | scatter {...} | notes {...}; without
//              one the layer sounds once, at `start`.
//              Signal path: source * envelope * tremolo -> filter -> drive -> gain, voices
//              summed -> busFilter -> delay -> reverb -> mix.
//   source:    type sine|triangle|saw|square: freq (sweep)  duty 0.5 (square)  phase 0
//                   unison { voices, detune (cents, outermost apart) }
//                   partials [[ratio, gain, decay?], ...] (decay: extra fall to -60 dB)
//                   vibrato { rate, depth (semitones), shape sine|random }
//              type noise: color white|pink|brown
//              type crackle: density (sweep, pops/s)  pop 0.003 (fall of one pop to -60 dB)
//                   spread 2 (higher = more small pops per big one)
//              type fm: freq (sweep)  ratio 1 (modulator/carrier)  index (sweep)  vibrato
//   sweep:     a number | { from, to, time?, delay 0, curve "exp"|"lin" } |
//              { points [[t, v], ...], curve }; without `time` a sweep spans the voice.
//              Frequencies and cutoffs default to "exp", everything else to "lin".
//   envelope:  attack 0.005  hold 0  decay 0  sustain 1  release 0.01  curve 0 (decay/release
//              bend; > 0 falls fast then slow)  attackCurve 0 (> 0 rises fast then slow)
//   filter:    type lowpass|highpass|bandpass|notch: cutoff (sweep)  q 0.707  order 2|4
//                   lfo { rate, depth (octaves), shape }
//              type formant: vowel "a" | ["e", "a", ...] (a, e, i, o, u, ae; a list morphs
//                   over `morph` seconds, default the voice) or formants [[freq, q, gain], ...]
//                   (up to 8); shift (sweep, ratio on every formant) 1
//   tremolo:   { rate, depth 0..1, shape sine|random }
//   delay:     { time, feedback 0.3, wet 0.5, damp 6000 (low-pass in the echo path) }
//   reverb:    { decay (to -60 dB), size 1, damp 5000, wet 0.3 (1 = as much energy as the
//              dry sound), predelay 0, lowCut 250 (Hz, 12 dB an octave: lows would hang on
//              in the tail as a hum) }
//   scatter:   { count, from 0, to duration, bias 1 (> 1 crowds the start), pitch 0 (+- semis),
//              gain 0 (up to this many dB quieter), seed (layers sharing one get the same
//              moments, pitches and gains) }
//   notes:     { step, seq "A4 C5+E5 - . x | ...", gate 0.9 }: one token per step; "." rest,
//              "-" holds the previous note one more step, "|" is a bar line, "x" the source's
//              own pitch, "+" joins a chord. A note is held `gate` of its steps. Note pitches
//              scale the source freq taken as A4 (freq 440 = concert pitch).
//
// The parts: SynthRecipe reads a recipe, SynthSignal holds the filters and oscillators,
// SynthEffects the echo, reverb and limiter, Synth.cpp renders voices, layers and the clip.
//
// Cost: the whole shipped set (about 70 s of audio) renders in roughly 0.2 s on one desktop
// core; the bench binary measures it.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Wav.h"

namespace fl {

// A rendered recipe: its takes (at least one) and how much each play of it may vary.
struct SynthesizedSound {
  std::vector<PcmClip> takes;
  float playPitch = 0.0f;  // semitones up or down
  float playGain = 0.0f;   // dB quieter at most
};

// What a recipe gives, known without rendering it: as fully checked as rendering checks it, so
// a recipe that outlines renders, into takes of exactly this shape.
struct SoundOutline {
  int sampleRate = 44100;
  int channels = 1;
  int64_t frames = 0;  // of every take
  int takes = 1;
  float playPitch = 0.0f;
  float playGain = 0.0f;
  double Seconds() const { return static_cast<double>(frames) / sampleRate; }
};
std::optional<SoundOutline> OutlineSound(const nlohmann::json& recipe,
                                         std::string_view fileForErrors, std::string& error);

// Builds every take a recipe describes. On a bad recipe returns nullopt and sets error to one
// line naming the file and the field, e.g.
// "assets/sounds/bang.json: layers[2].filter.cutoff: expected a number or a sweep {from, to,
// time}".
std::optional<SynthesizedSound> SynthesizeSound(const nlohmann::json& recipe,
                                                std::string_view fileForErrors, std::string& error);
// Reads and parses the file first; unreadable files and JSON syntax errors are reported the
// same way.
std::optional<SynthesizedSound> SynthesizeSoundFile(const std::string& path, std::string& error);

// The first take only, for the same arguments.
std::optional<PcmClip> SynthesizeRecipe(const nlohmann::json& recipe,
                                        std::string_view fileForErrors, std::string& error);
std::optional<PcmClip> SynthesizeRecipeFile(const std::string& path, std::string& error);

// The recipe files (*.json) of a folder, sorted by name; empty if the folder is missing.
std::vector<std::string> FindRecipeFiles(const std::string& folder);
// "assets/sounds/duck_1.json" -> "duck_1".
std::string RecipeName(const std::string& path);

}  // namespace fl
