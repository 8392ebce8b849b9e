// Renders every sound recipe of a folder to WAV files for listening and measuring, one file
// per take (<name>.wav, <name>.2.wav, ...):
//   render_sounds <recipes_dir> <out_dir>
// or mixes a whole autoplayed turn on cracker N, as a player hears it at the default volumes,
// into one stereo WAV and prints its length, loudness, true peak and clamped samples:
//   render_sounds --mix-turn N <out.wav>
// Prints one line per clip: name, length, sample peak in dBFS, integrated loudness in LUFS, the
// same through a phone speaker's band (500 Hz-8 kHz), true peak in dBTP, the synthesis time of
// the whole recipe (all its takes), and its shape (platform/audio/SoundShape.h): the loudest
// momentary loudness, full range and on a phone; the crack's first 10 ms over the loudest
// later 10 ms in dB; the energy shares below 150 Hz, 150-500 Hz, 500 Hz-4 kHz and above 4 kHz
// in percent; and the tail's strongest ring, its third-octave over its neighbours in dB and
// its centre in Hz.
// Stops with exit code 1 and the recipe's error line at the first bad recipe.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/MixTurn.h"
#include "platform/audio/Loudness.h"
#include "platform/audio/SoundShape.h"
#include "platform/audio/Synth.h"

namespace {

int MixTurn(int cracker, const std::string& out) {
  const TurnMix turn = MixAutoplayedTurn(cracker);
  if (!turn.finished) {
    std::fprintf(stderr, "cracker %d: the autoplayed turn did not finish\n", cracker);
    return 1;
  }
  if (!fl::WriteWav16(out, turn.mix)) {
    std::fprintf(stderr, "%s: cannot write\n", out.c_str());
    return 1;
  }
  size_t clamped = 0;
  for (float s : turn.mix.samples) clamped += std::fabs(s) >= 1.0f;
  const fl::SoundShape shape = fl::MeasureShape(turn.mix);
  std::printf(
      "cracker %d: %.1f s, %.1f LUFS, phone %.1f LUFS, true peak %.1f dBTP, %zu clamped, "
      "loudest moment %.1f LUFS (phone %.1f)\n",
      cracker, turn.mix.LengthSeconds(), fl::IntegratedLoudness(turn.mix),
      fl::PhoneBandLoudness(turn.mix), fl::TruePeakDb(turn.mix), clamped, shape.momentaryMax,
      shape.phoneMomentaryMax);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--mix-turn")
    return MixTurn(std::atoi(argv[2]), argv[3]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <recipes_dir> <out_dir>\n       %s --mix-turn N <out.wav>\n",
                 argv[0], argv[0]);
    return 2;
  }
  const std::string outDir = argv[2];
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  const auto files = fl::FindRecipeFiles(argv[1]);
  if (files.empty()) {
    std::fprintf(stderr, "%s: no recipes (*.json) found\n", argv[1]);
    return 1;
  }
  double totalMs = 0.0;
  double totalSeconds = 0.0;
  std::printf("%-28s %7s %6s %6s %6s %6s %6s %6s %6s %6s %4s %4s %4s %4s %5s %6s\n", "name",
              "length", "peak", "LUFS", "phone", "truepk", "ms", "maxM", "phoneM", "crack", "<150",
              "-500", "-4k", ">4k", "ring", "at");
  size_t clips = 0;
  for (const std::string& file : files) {
    std::string error;
    const auto begin = std::chrono::steady_clock::now();
    const auto sound = fl::SynthesizeSoundFile(file, error);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (!sound) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    totalMs += ms;
    for (size_t take = 0; take < sound->takes.size(); ++take) {
      const fl::PcmClip& clip = sound->takes[take];
      // Takes after the first are "<name>.2", "<name>.3", ...
      const std::string name =
          fl::RecipeName(file) + (take == 0 ? std::string() : "." + std::to_string(take + 1));
      const std::string out = outDir + "/" + name + ".wav";
      if (!fl::WriteWav16(out, clip)) {
        std::fprintf(stderr, "%s: cannot write\n", out.c_str());
        return 1;
      }
      totalSeconds += clip.LengthSeconds();
      ++clips;
      const fl::SoundShape shape = fl::MeasureShape(clip);
      std::printf("%-28s %6.3fs %6.1f %6.1f %6.1f %6.1f", name.c_str(), clip.LengthSeconds(),
                  fl::ToDbfs(clip.Peak()), fl::IntegratedLoudness(clip),
                  fl::PhoneBandLoudness(clip), fl::TruePeakDb(clip));
      if (take == 0)
        std::printf(" %6.1f", ms);
      else
        std::printf(" %6s", "");
      std::printf(" %6.1f %6.1f %6.1f %4.0f %4.0f %4.0f %4.0f %5.1f %6.0f\n", shape.momentaryMax,
                  shape.phoneMomentaryMax, shape.crackOverBodyDb, 100 * shape.bandShare[0],
                  100 * shape.bandShare[1], 100 * shape.bandShare[2], 100 * shape.bandShare[3],
                  shape.ringDb, shape.ringHz);
    }
  }
  std::printf("%zu recipes, %zu clips, %.1f s of audio, synthesized in %.1f ms\n", files.size(),
              clips, totalSeconds, totalMs);
  return 0;
}
