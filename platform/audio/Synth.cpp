#include "platform/audio/Synth.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "platform/audio/Loudness.h"
#include "platform/audio/SynthEffects.h"
#include "platform/audio/SynthMath.h"
#include "platform/audio/SynthRecipe.h"
#include "platform/audio/SynthSignal.h"
#include "platform/documents/Document.h"

namespace fl {
namespace synth {
namespace {

// ---------------------------------------------------------------------------------------------
// Rendering: voices into layers, layers into the clip.

class VoiceRenderer {
 public:
  VoiceRenderer(const Layer& layer, const Trigger& trigger, uint64_t seed, float fs)
      : layer_(layer), src_(layer.source), trig_(trigger), seed_(seed), fs_(fs), rng_(seed) {}

  void Render(std::vector<float>& buf) {
    const int start = static_cast<int>(std::floor((layer_.start + trig_.time) * fs_ + 0.5f));
    const int bufLen = static_cast<int>(buf.size());
    if (start >= bufLen) return;
    const Envelope& env = layer_.envelope;
    gate_ = trig_.gate >= 0.0f     ? trig_.gate
            : layer_.length > 0.0f ? layer_.length
            : env.sustain > 0.0f   ? (bufLen - start) / fs_
                                   : env.NaturalEnd();
    voiceLength_ = env.End(gate_);
    const int n = std::min(static_cast<int>(std::ceil(voiceLength_ * fs_)), bufLen - start);
    if (n <= 0) return;
    Setup();
    float block[kBlock];
    const float invFs = 1.0f / fs_;
    const float g = layer_.gain * trig_.gain;
    // Controls are evaluated at block edges; each edge serves the block before and after it.
    Control c0 = ControlAt(0.0f);
    for (int b = 0; b < n; b += kBlock) {
      const int m = std::min(kBlock, n - b);
      const float t0 = b * invFs;
      const Control c1 = ControlAt((b + m) * invFs);
      // Every stage runs over the full block (fixed trip counts vectorise); only the write
      // stops at the voice's end.
      std::fill(block, block + kBlock, 0.0f);
      Source(block, kBlock, t0, c0, c1);
      const float de = (c1.level - c0.level) / m;
      for (int i = 0; i < kBlock; ++i) block[i] *= c0.level + de * static_cast<float>(i);
      Filters(block, kBlock, t0);
      if (layer_.drive > 1.0f) {
        for (int i = 0; i < kBlock; ++i) block[i] = SoftClip(block[i] * layer_.drive);
      }
      float* out = buf.data() + start + b;
      if (m == kBlock) {
        for (int i = 0; i < kBlock; ++i) out[i] += block[i] * g;
      } else {
        for (int i = 0; i < m; ++i) out[i] += block[i] * g;
      }
      c0 = c1;
    }
  }

 private:
  struct Control {
    float level = 0.0f;  // envelope times tremolo
    float inc = 0.0f;    // phase increment per sample
    float index = 0.0f;  // FM index in turns
  };

  Control ControlAt(float t) const {
    Control c;
    c.level = layer_.envelope.Level(t, gate_);
    if (layer_.tremolo.Active()) c.level *= Tremolo(t);
    if (src_.type != SourceType::Noise && src_.type != SourceType::Crackle) c.inc = Pitch(t) / fs_;
    if (src_.type == SourceType::Fm)
      c.index = src_.index.At(t, voiceLength_) * (1.0f / 6.28318530717958f);
    return c;
  }

  void Setup() {
    std::vector<Partial> partials = src_.partials;
    if (partials.empty()) partials.push_back(Partial{});
    const int voices = src_.unison;
    const float norm = 1.0f / std::sqrt(static_cast<float>(voices));
    for (int v = 0; v < voices; ++v) {
      const float cents =
          voices == 1 ? 0.0f : src_.detune * (static_cast<float>(v) / (voices - 1) - 0.5f);
      const float detune = Exp2(cents / 1200.0f);
      for (const Partial& p : partials) {
        OscEntry e;
        e.ratio = p.ratio * detune;
        e.amp = p.gain * norm;
        e.decayBlock = p.decay > 0.0f
                           ? static_cast<float>(Exp2d(-3.0 * kLog2Of10 * kBlock / (p.decay * fs_)))
                           : 1.0f;
        e.phase = voices == 1 ? src_.phase : rng_.Uniform();
        osc_.push_back(e);
      }
    }
    filterState_ = MakeFilterStates(layer_.filters);
    popMul_ = static_cast<float>(Exp2d(-3.0 * kLog2Of10 / (src_.pop * fs_)));
  }

  float Tremolo(float t) const {
    const Lfo& l = layer_.tremolo;
    return 1.0f - l.depth * (0.5f + 0.5f * l.At(t, seed_ ^ 0x7E30));
  }

  float Pitch(float t) const {
    float f = src_.freq.At(t, voiceLength_) * trig_.ratio;
    if (src_.vibrato.Active())
      f *= Exp2(src_.vibrato.depth / 12.0f * src_.vibrato.At(t, seed_ ^ 0x71B));
    return std::min(f, fs_ * 0.49f);
  }

  void Source(float* out, int m, float t0, const Control& c0, const Control& c1) {
    switch (src_.type) {
      case SourceType::Sine:
      case SourceType::Triangle:
      case SourceType::Saw:
      case SourceType::Square: {
        const float inc0 = c0.inc;
        const float inc1 = c1.inc;
        const float dinc = (inc1 - inc0) / m;
        for (OscEntry& e : osc_) {
          // A partial that has decayed below -100 dB never comes back: stop computing it.
          if (e.decayBlock < 1.0f && e.amp < 1e-5f) continue;
          if (std::max(inc0, inc1) * e.ratio >= 0.45f) {
            // Above the band: keep the phase running silently so it is in place if the
            // sweep comes back down.
            e.phase += (inc0 + inc1) * 0.5f * e.ratio * m;
            e.phase -= Floor(e.phase);
            continue;
          }
          switch (src_.type) {
            case SourceType::Sine:
              RunOscillator<SourceType::Sine>(e, out, inc0, dinc, src_.duty);
              break;
            case SourceType::Triangle:
              RunOscillator<SourceType::Triangle>(e, out, inc0, dinc, src_.duty);
              break;
            case SourceType::Saw:
              RunOscillator<SourceType::Saw>(e, out, inc0, dinc, src_.duty);
              break;
            default:
              RunOscillator<SourceType::Square>(e, out, inc0, dinc, src_.duty);
              break;
          }
        }
        return;
      }
      case SourceType::Noise:
        Noise(out, m);
        return;
      case SourceType::Crackle: {
        const float p = src_.density.At(t0, voiceLength_) / fs_;
        for (int i = 0; i < m; ++i) {
          if (rng_.Uniform() < p) {
            const float u = rng_.Uniform();
            const float a = u > 0.0f ? Exp2(src_.spread * static_cast<float>(Log2d(u))) : 0.0f;
            popEnv_ = std::max(popEnv_, a);
          }
          out[i] = popEnv_ * rng_.Bipolar();
          popEnv_ *= popMul_;
        }
        return;
      }
      case SourceType::Fm: {
        const float inc0 = c0.inc;
        const float dinc = (c1.inc - inc0) / m;
        const float i0 = c0.index;
        const float di = (c1.index - i0) / m;
        for (int i = 0; i < m; ++i) {
          const float inc = inc0 + dinc * i;
          const float mod = SinTurns(fmMod_) * (i0 + di * i);
          out[i] = SinTurns(fmCarrier_ + mod);
          fmCarrier_ += inc;
          fmMod_ += inc * src_.ratio;
          fmCarrier_ -= Floor(fmCarrier_);
          fmMod_ -= Floor(fmMod_);
        }
        return;
      }
    }
  }

  void Noise(float* out, int m) {
    switch (src_.color) {
      case NoiseColor::White:
        for (int i = 0; i < m; ++i) out[i] = rng_.Bipolar();
        return;
      case NoiseColor::Pink:
        // Sum of one-pole filters approximating a -3 dB/octave slope across the audio band.
        for (int i = 0; i < m; ++i) {
          const float w = rng_.Bipolar();
          float* b = pink_;
          b[0] = 0.99886f * b[0] + w * 0.0555179f;
          b[1] = 0.99332f * b[1] + w * 0.0750759f;
          b[2] = 0.96900f * b[2] + w * 0.1538520f;
          b[3] = 0.86650f * b[3] + w * 0.3104856f;
          b[4] = 0.55000f * b[4] + w * 0.5329522f;
          b[5] = -0.7616f * b[5] - w * 0.0168980f;
          out[i] = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362f) * 0.2f;
          b[6] = w * 0.115926f;
        }
        return;
      case NoiseColor::Brown:
        for (int i = 0; i < m; ++i) {
          brown_ = (brown_ + 0.02f * rng_.Bipolar()) * (1.0f / 1.02f);
          out[i] = brown_ * 3.5f;
        }
        return;
    }
  }

  void Filters(float* x, int m, float t) {
    RunFilters(layer_.filters, filterState_, x, m, t, voiceLength_, seed_, fs_);
  }

  const Layer& layer_;
  const SourceSpec& src_;
  const Trigger& trig_;
  uint64_t seed_;
  float fs_;
  Rng rng_;
  float gate_ = 0.0f;
  float voiceLength_ = 0.0f;
  std::vector<OscEntry> osc_;
  std::vector<FilterState> filterState_;
  float pink_[7] = {};
  float brown_ = 0.0f;
  float popEnv_ = 0.0f;
  float popMul_ = 1.0f;
  float fmCarrier_ = 0.0f;
  float fmMod_ = 0.0f;
};

// Brings the clip to `target` LUFS with its peaks limited under `level`. Limiting takes a
// little loudness off a sound with sharp peaks, so the gain is measured again after it and
// corrected. The gains are rounded to 0.01 dB: the measurement runs on the C library's
// maths, and the rounding keeps a last-bit difference between libraries out of the samples.
void NormaliseLoudness(PcmClip& clip, float target, float level, float release, bool circular) {
  const double measured = IntegratedLoudness(clip);
  if (!std::isfinite(measured)) return;
  const std::vector<float> dry = clip.samples;
  const double levelDb = 20.0 * Log2d(level) / kLog2Of10;
  double gainDb = target - measured - levelDb;
  float peak = 0.0f;
  for (float v : dry) peak = std::max(peak, std::fabs(v));
  if (peak * DbToGain(std::round(gainDb * 100.0) / 100.0) <= 1.0) {
    // Nothing reaches the ceiling: the gain alone meets the target, unless the quiet end of a
    // sound that is nearly all crack sinks under the measure's absolute gate (-70 LUFS) and
    // stops counting, which leaves the rest louder than the target.
    Limit(clip.samples, static_cast<float>(DbToGain(std::round(gainDb * 100.0) / 100.0)), level,
          static_cast<float>(clip.sampleRate), release, circular);
    const double error = target - IntegratedLoudness(clip);
    if (!std::isfinite(error) || std::fabs(error) < 0.25) return;
    gainDb += error;
  }
  // Each dB of drive gains a dB of loudness until the limiter bites, then less, and a sound
  // that is nearly all one sharp crack gains next to nothing: the next gain follows the slope
  // seen between the last two tries, within the gains already found too soft and too loud,
  // and the best try is kept.
  double slope = 1.0;
  double lastGain = 0.0;
  double lastLoudness = 0.0;
  double soft = -1e9, loud = 1e9;  // gains known to fall short of and to pass the target
  double bestGain = gainDb, bestError = 1e9;
  for (int pass = 0; pass < 10; ++pass) {
    gainDb = std::round(gainDb * 100.0) / 100.0;
    clip.samples = dry;
    Limit(clip.samples, static_cast<float>(DbToGain(gainDb)), level,
          static_cast<float>(clip.sampleRate), release, circular);
    const double loudness = IntegratedLoudness(clip);
    const double error = target - loudness;
    if (!std::isfinite(error)) break;
    if (std::fabs(error) < std::fabs(bestError)) bestGain = gainDb, bestError = error;
    if (std::fabs(error) < 0.25) return;
    (error > 0 ? soft : loud) = gainDb;
    if (pass > 0 && gainDb != lastGain)
      slope = std::clamp((loudness - lastLoudness) / (gainDb - lastGain), 0.1, 1.0);
    lastGain = gainDb;
    lastLoudness = loudness;
    gainDb += std::clamp(error / slope, -24.0, 24.0);
    if (gainDb <= soft || gainDb >= loud)
      gainDb = soft > -1e9 && loud < 1e9 ? 0.5 * (soft + loud) : gainDb;
  }
  clip.samples = dry;
  Limit(clip.samples, static_cast<float>(DbToGain(bestGain)), level,
        static_cast<float>(clip.sampleRate), release, circular);
}

size_t FramesOf(const Recipe& r) {
  return static_cast<size_t>(std::floor(r.duration * static_cast<float>(r.sampleRate) + 0.5f));
}

PcmClip Render(const Recipe& r) {
  const float fs = static_cast<float>(r.sampleRate);
  const size_t n = FramesOf(r);
  const size_t overhang =
      r.loop == LoopMode::None
          ? 0
          : std::min(n, static_cast<size_t>(std::floor(r.loopTime * fs + 0.5f)));
  const size_t total = n + overhang;
  std::vector<float> mix(total, 0.0f);
  std::vector<float> layerBuf;
  for (size_t li = 0; li < r.layers.size(); ++li) {
    const Layer& layer = r.layers[li];
    // Only a layer with effects of its own needs a buffer of its own; the others add their
    // voices straight into the mix, which saves two passes over the clip per layer.
    const bool own = !layer.busFilters.empty() || layer.delay.on || layer.reverb.on;
    if (own) layerBuf.assign(total, 0.0f);
    std::vector<float>& target = own ? layerBuf : mix;
    const uint64_t layerSeed = Hash(r.seed, li + 1);
    for (size_t ti = 0; ti < layer.triggers.size(); ++ti) {
      VoiceRenderer v(layer, layer.triggers[ti], Hash(layerSeed, ti), fs);
      v.Render(target);
    }
    if (!own) continue;
    if (!layer.busFilters.empty()) {
      // Shared by all voices, so its sweeps run from the layer's start, not each voice's.
      std::vector<FilterState> states = MakeFilterStates(layer.busFilters);
      const float span = r.duration - layer.start;
      for (size_t i = 0; i < total; i += kBlock) {
        const int m = static_cast<int>(std::min<size_t>(kBlock, total - i));
        const float t = static_cast<float>(i) / fs - layer.start;
        RunFilters(layer.busFilters, states, layerBuf.data() + i, m, t, span, layerSeed, fs);
      }
    }
    if (layer.delay.on) ApplyDelay(layerBuf, layer.delay, fs);
    if (layer.reverb.on) ApplyReverb(layerBuf, layer.reverb, fs);
    for (size_t i = 0; i < total; ++i) mix[i] += layerBuf[i];
  }
  layerBuf = {};
  if (r.delay.on) ApplyDelay(mix, r.delay, fs);
  if (r.reverb.on) ApplyReverb(mix, r.reverb, fs);
  if (r.lowCut > 0.0f) {
    Svf dc;
    const SvfCoef c = MakeSvf(r.lowCut, 0.707, fs);
    for (size_t i = 0; i < total; i += kBlock) {
      const int m = static_cast<int>(std::min<size_t>(kBlock, total - i));
      dc.Run(mix.data() + i, m, c, FilterType::Highpass);
    }
  }
  if (r.loop == LoopMode::Crossfade) {
    // Equal-power fade of the overhang (what would follow the end) into the start: at the seam
    // the loop carries on exactly as the rendering did past its end.
    for (size_t k = 0; k < overhang; ++k) {
      const float w = static_cast<float>(k) / overhang;
      mix[k] = mix[k] * SinTurns(w * 0.25f) + mix[n + k] * SinTurns(w * 0.25f + 0.25f);
    }
  } else if (r.loop == LoopMode::Wrap) {
    for (size_t k = 0; k < overhang; ++k) mix[k] += mix[n + k];
  }
  mix.resize(n);
  PcmClip clip;
  clip.sampleRate = r.sampleRate;
  clip.channels = 1;
  clip.samples = std::move(mix);
  std::vector<float>& out = clip.samples;
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  const float level = static_cast<float>(DbToGain(r.peak));
  const bool circular = r.loop != LoopMode::None;
  if (peak > 0.0f && r.byLoudness) {
    NormaliseLoudness(clip, r.loudness, level, r.release, circular);
  } else if (peak > 0.0f) {
    // Normalise to 0 dBFS, push by the master gain, limit back under 0 dBFS, then settle at
    // the requested peak level.
    const float drive = static_cast<float>(DbToGain(r.masterGain)) / peak;
    Limit(out, drive, level, fs, r.release, circular);
  }
  if (r.loop == LoopMode::None && r.fade > 0.0f) {
    const size_t f = std::min(n, static_cast<size_t>(r.fade * fs));
    for (size_t k = 0; k < f; ++k) out[n - 1 - k] *= static_cast<float>(k) / f;
  }
  return clip;
}

}  // namespace
}  // namespace synth

namespace {

// Every take's recipe; empty with `error` set on the first fault.
std::vector<synth::Recipe> ParseTakes(const nlohmann::json& recipe, std::string_view fileForErrors,
                                      std::string& error) {
  std::vector<synth::Recipe> takes(1);
  DocError fault;
  if (!synth::ParseRecipe(recipe, fileForErrors, takes[0], fault)) {
    error = fault.Text();
    return {};
  }
  for (int take = 1; take < takes[0].takes; ++take) {
    synth::Recipe t;
    if (!synth::ParseRecipe(recipe, fileForErrors, t, fault, take)) {
      error = fault.Text();
      return {};
    }
    takes.push_back(std::move(t));
  }
  return takes;
}

}  // namespace

std::optional<SoundOutline> OutlineSound(const nlohmann::json& recipe,
                                         std::string_view fileForErrors, std::string& error) {
  const std::vector<synth::Recipe> takes = ParseTakes(recipe, fileForErrors, error);
  if (takes.empty()) return std::nullopt;
  const synth::Recipe& r = takes.front();
  SoundOutline outline;
  outline.sampleRate = r.sampleRate;
  outline.frames = static_cast<int64_t>(synth::FramesOf(r));
  outline.takes = static_cast<int>(takes.size());
  outline.playPitch = r.playPitch;
  outline.playGain = r.playGain;
  return outline;
}

std::optional<SynthesizedSound> SynthesizeSound(const nlohmann::json& recipe,
                                                std::string_view fileForErrors,
                                                std::string& error) {
  const std::vector<synth::Recipe> takes = ParseTakes(recipe, fileForErrors, error);
  if (takes.empty()) return std::nullopt;
  SynthesizedSound sound;
  sound.playPitch = takes.front().playPitch;
  sound.playGain = takes.front().playGain;
  for (const synth::Recipe& take : takes) sound.takes.push_back(synth::Render(take));
  return sound;
}

std::optional<PcmClip> SynthesizeRecipe(const nlohmann::json& recipe,
                                        std::string_view fileForErrors, std::string& error) {
  synth::Recipe r;
  DocError fault;
  if (!synth::ParseRecipe(recipe, fileForErrors, r, fault)) {
    error = fault.Text();
    return std::nullopt;
  }
  return synth::Render(r);
}

namespace {

// Through the one reader of documents, so that a file is read and its syntax reported the
// same way as every other asset.
std::shared_ptr<const Document> ReadRecipeFile(const std::string& path, std::string& error) {
  DocErrors errors;
  std::shared_ptr<const Document> doc = ReadDocument(path, errors);
  if (!doc) error = ErrorText(errors);
  return doc;
}

}  // namespace

std::optional<SynthesizedSound> SynthesizeSoundFile(const std::string& path, std::string& error) {
  const auto recipe = ReadRecipeFile(path, error);
  if (!recipe) return std::nullopt;
  return SynthesizeSound(recipe->Root(), path, error);
}

std::optional<PcmClip> SynthesizeRecipeFile(const std::string& path, std::string& error) {
  const auto recipe = ReadRecipeFile(path, error);
  if (!recipe) return std::nullopt;
  return SynthesizeRecipe(recipe->Root(), path, error);
}

std::vector<std::string> FindRecipeFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string RecipeName(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

}  // namespace fl