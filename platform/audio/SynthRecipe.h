#pragma once
// A sound recipe as the synthesizer renders it, and the reader that builds one from its JSON
// document (the format is described in Synth.h). Internal to the synthesizer.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/SynthMath.h"
#include "platform/documents/DocError.h"

namespace fl::synth {

// ---------------------------------------------------------------------------------------------
// The parsed recipe.

// A parameter that may move over the life of a voice.
struct Sweep {
  std::vector<float> times;   // ascending; fractions of the voice when `relative`
  std::vector<float> values;  // log2 of the values when `exp`
  bool exp = false;
  bool relative = false;

  static Sweep Constant(float v) {
    Sweep s;
    s.times = {0.0f};
    s.values = {v};
    return s;
  }
  float At(float t, float voiceLength) const {
    if (values.size() == 1) return exp ? Exp2(values[0]) : values[0];
    const float x = relative ? (voiceLength > 0.0f ? t / voiceLength : 1.0f) : t;
    float r = 0.0f;
    if (x <= times.front()) {
      r = values.front();
    } else if (x >= times.back()) {
      r = values.back();
    } else {
      size_t i = 0;
      while (i + 2 < times.size() && x >= times[i + 1]) ++i;
      const float span = times[i + 1] - times[i];
      const float f = span > 0.0f ? (x - times[i]) / span : 1.0f;
      r = values[i] + (values[i + 1] - values[i]) * f;
    }
    return exp ? Exp2(r) : r;
  }
};

struct Lfo {
  float rate = 0.0f;
  float depth = 0.0f;
  bool random = false;
  bool Active() const { return rate > 0.0f && depth > 0.0f; }
  // -1..1; a random LFO is smoothed value noise keyed by the voice's own seed.
  float At(float t, uint64_t seed) const {
    const float x = rate * t;
    if (!random) return SinTurns(x);
    const float k = Floor(x);
    const float f = x - k;
    const int64_t ki = static_cast<int64_t>(k);
    const float a = HashBipolar(seed, ki);
    const float b = HashBipolar(seed, ki + 1);
    const float w = f * f * (3.0f - 2.0f * f);
    return a + (b - a) * w;
  }
};

struct Envelope {
  float attack = 0.005f;
  float hold = 0.0f;
  float decay = 0.0f;
  float sustain = 1.0f;
  float release = 0.01f;
  float curve = 0.0f;
  float attackCurve = 0.0f;

  float NaturalEnd() const { return attack + hold + decay; }
  // 2^-curve, the end value of the unnormalised fall; set once the curves are known.
  float curveEnd = 1.0f;
  float attackCurveEnd = 1.0f;
  void Prepare() {
    curveEnd = Exp2(-curve);
    attackCurveEnd = Exp2(-attackCurve);
  }
  static float Fall(float x, float c, float end) {
    if (c == 0.0f) return 1.0f - x;
    return (Exp2(-c * x) - end) / (1.0f - end);
  }
  float Held(float t) const {
    if (t < attack) return 1.0f - Fall(t / attack, attackCurve, attackCurveEnd);
    t -= attack;
    if (t < hold) return 1.0f;
    t -= hold;
    if (t < decay) return sustain + (1.0f - sustain) * Fall(t / decay, curve, curveEnd);
    return sustain;
  }
  float Level(float t, float gate) const {
    if (t < gate) return Held(t);
    if (release <= 0.0f) return 0.0f;
    const float x = (t - gate) / release;
    if (x >= 1.0f) return 0.0f;
    return Held(gate) * Fall(x, curve, curveEnd);
  }
  // When the voice falls silent for good, given its gate.
  float End(float gate) const {
    if (gate < NaturalEnd() || sustain > 0.0f) return gate + release;
    return NaturalEnd();
  }
};

enum class SourceType { Sine, Triangle, Saw, Square, Noise, Crackle, Fm };
enum class NoiseColor { White, Pink, Brown };

struct Partial {
  float ratio = 1.0f;
  float gain = 1.0f;   // linear
  float decay = 0.0f;  // extra fall of this partial to -60 dB in seconds; 0 = none
};

struct SourceSpec {
  SourceType type = SourceType::Sine;
  Sweep freq = Sweep::Constant(440.0f);
  float duty = 0.5f;
  float phase = 0.0f;
  int unison = 1;
  float detune = 0.0f;  // cents between the outermost unison voices
  std::vector<Partial> partials;
  Lfo vibrato;  // depth in semitones
  NoiseColor color = NoiseColor::White;
  Sweep density = Sweep::Constant(20.0f);
  float pop = 0.003f;
  float spread = 2.0f;
  float ratio = 1.0f;
  Sweep index = Sweep::Constant(1.0f);
};

enum class FilterType { Lowpass, Highpass, Bandpass, Notch, Formant };

struct Formant {
  Sweep freq;
  Sweep q;
  Sweep gain;  // linear
};

struct FilterSpec {
  FilterType type = FilterType::Lowpass;
  Sweep cutoff = Sweep::Constant(1000.0f);
  float q = 0.707f;
  int order = 2;
  Lfo lfo;  // depth in octaves
  std::vector<Formant> formants;
  Sweep shift = Sweep::Constant(1.0f);
};

struct DelaySpec {
  bool on = false;
  float time = 0.1f;
  float feedback = 0.3f;
  float wet = 0.5f;
  float damp = 6000.0f;
};

struct ReverbSpec {
  bool on = false;
  float decay = 1.0f;
  float size = 1.0f;
  float damp = 5000.0f;
  float wet = 0.3f;
  float predelay = 0.0f;
  float lowCut = 250.0f;  // Hz: what the tail sends back of the lows, 12 dB an octave under it
};

struct Trigger {
  float time = 0.0f;
  float ratio = 1.0f;
  float gain = 1.0f;
  float gate = -1.0f;  // < 0: the layer's own
};

struct Layer {
  SourceSpec source;
  Envelope envelope;
  std::vector<FilterSpec> filters;     // per voice, before the drive
  std::vector<FilterSpec> busFilters;  // on the sum of the layer's voices
  float drive = 1.0f;
  float gain = 1.0f;  // linear
  float start = 0.0f;
  float length = -1.0f;
  Lfo tremolo;
  DelaySpec delay;
  ReverbSpec reverb;
  std::vector<Trigger> triggers;
};

enum class LoopMode { None, Crossfade, Wrap };

struct Recipe {
  float duration = 0.0f;
  uint64_t seed = 1;
  int sampleRate = 44100;
  LoopMode loop = LoopMode::None;
  float loopTime = 0.0f;
  float masterGain = 0.0f;  // dB
  bool byLoudness = false;  // normalise to `loudness` instead of by the peak
  float loudness = -20.0f;  // LUFS, integrated
  float peak = -1.0f;       // dBFS
  float lowCut = 20.0f;
  float fade = 0.005f;
  float release = 0.06f;
  DelaySpec delay;    // on the whole mix, after the layers' own
  ReverbSpec reverb;  // likewise, after the delay
  std::vector<Layer> layers;
  int takes = 1;             // differently seeded renderings of the recipe
  float takeSpread = 0.0f;   // semitones: pitches and cutoffs of the takes spread over +-this
  float takeDecay = 0.0f;    // fraction: every take's envelopes and tails stretched over +-this
  float takeTone = 0.0f;     // semitones: the takes' cutoffs alone spread over +-this
  float takeBalance = 0.0f;  // dB: each layer of a take louder or quieter, at most this
  float playPitch = 0.0f;    // semitones: each play may be up to this much higher or lower
  float playGain = 0.0f;     // dB: each play may be up to this much quieter
};

// Reads a whole recipe. On a fault returns false with the first fault in `error`: the file
// and the field path ("layers[2].filter.cutoff"). `take` picks one of the recipe's takes
// (0 = the first): the others are seeded anew and spread in pitch.
bool ParseRecipe(const nlohmann::json& j, std::string_view fileForErrors, Recipe& out,
                 DocError& error, int take = 0);

}  // namespace fl::synth
