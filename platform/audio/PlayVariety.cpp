/*
 * Gives each play of a clip its own take, pitch and gain. Next draws from the seeded stream in a
 * fixed order, take first, then pitch, then gain, and hands the last two to Repitched, which
 * resamples the chosen take into a new buffer of equal length. The last take is remembered per
 * asset, so results depend on the order of calls.
 */
#include "platform/audio/PlayVariety.h"

#include <algorithm>
#include <cmath>

namespace fl {

PlayVariety::PlayVariety(Random stream) : random_(stream) {}

AudioClip PlayVariety::Next(const AudioClip& clip) {
  const auto& asset = clip.Asset();
  if (!asset || !clip.Usable()) return clip;
  const int takes = static_cast<int>(asset->Takes().size());
  if (takes == 1 && asset->PlayPitch() <= 0.0f && asset->PlayGain() <= 0.0f) return clip;

  int take = 0;
  if (takes > 1) {
    // Uniform over the takes other than the last one.
    auto it = lastTake_.find(asset);
    const int last = it != lastTake_.end() ? it->second : -1;
    const int choices = last >= 0 ? takes - 1 : takes;
    // The min keeps the index in range should the product round up to choices.
    take =
        std::min(static_cast<int>(random_.Fraction() * static_cast<float>(choices)), choices - 1);
    // Skips over the last take: with 3 takes and last 1, draws 0 and 1 become takes 0 and 2.
    if (last >= 0 && take >= last) ++take;
    lastTake_[asset] = take;
  }
  // Pitch swings both ways but gain only lowers. Both draws happen even when a range is zero,
  // keeping the stream in step.
  const float semitones = asset->PlayPitch() * (2.0f * random_.Fraction() - 1.0f);
  const float gainDb = -asset->PlayGain() * random_.Fraction();
  const std::shared_ptr<const PcmClip>& pcm = asset->Takes()[static_cast<size_t>(take)];
  // Samples not there yet: the same draws, a silent play (see AudioClip.h).
  if (!asset->Ready()) return AudioClip(AudioClipAsset::Variant(asset, pcm));
  if (semitones == 0.0f && gainDb == 0.0f)
    return take == 0 ? clip : AudioClip(AudioClipAsset::Variant(asset, pcm));
  return AudioClip(AudioClipAsset::Variant(
      asset, std::make_shared<const PcmClip>(Repitched(*pcm, std::pow(2.0, semitones / 12.0),
                                                       std::pow(10.0f, gainDb / 20.0f)))));
}

PcmClip Repitched(const PcmClip& pcm, double ratio, float gain) {
  PcmClip out;
  out.sampleRate = pcm.sampleRate;
  out.channels = pcm.channels;
  const int channels = std::max(1, pcm.channels);
  const int64_t frames = pcm.FrameCount();
  out.samples.assign(pcm.samples.size(), 0.0f);
  auto at = [&](int64_t f, int c) {
    f = std::clamp<int64_t>(f, 0, frames - 1);
    return pcm.samples[static_cast<size_t>(f * channels + c)];
  };
  // Four-point Hermite interpolation: clean enough for a shift of a semitone or two.
  int64_t end = frames;
  for (int64_t f = 0; f < frames; ++f) {
    const double x = static_cast<double>(f) * ratio;
    const int64_t i = static_cast<int64_t>(x);
    // Interpolation needs a frame after i. At ratio 2, 100 frames stop at f = 50, and the rest
    // stays zero.
    if (i >= frames - 1) {
      end = f;
      break;
    }
    const float t = static_cast<float>(x - static_cast<double>(i));
    for (int c = 0; c < channels; ++c) {
      const float y0 = at(i - 1, c), y1 = at(i, c), y2 = at(i + 1, c), y3 = at(i + 2, c);
      const float c1 = 0.5f * (y2 - y0);
      const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
      const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
      out.samples[static_cast<size_t>(f * channels + c)] =
          gain * (((c3 * t + c2) * t + c1) * t + y1);
    }
  }
  // A lower play runs past the clip's end: fade its last 10 ms rather than cut it.
  const int64_t fade = std::min<int64_t>(end, pcm.sampleRate / 100);
  // Runs backwards from the last written frame, which gets gain 0. With no frames, fade is 0 and
  // nothing is divided.
  for (int64_t k = 0; k < fade; ++k) {
    const float g = static_cast<float>(k) / static_cast<float>(fade);
    for (int c = 0; c < channels; ++c)
      out.samples[static_cast<size_t>((end - 1 - k) * channels + c)] *= g;
  }
  return out;
}

}  // namespace fl
