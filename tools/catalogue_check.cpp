// catalogue_check: tells whether every cracker there is can be told apart from every other,
// by its picture at the height of its show and by its turn's sound.
//
//   catalogue_check [--pictures DIR] [--all-pairs] [N...]
//
// plays the crackers N (default: every one with an asset), pictures each as the gallery does
// (or reads DIR/<N>.png that `fuselight --gallery DIR` wrote) and mixes its turn as
// `render_sounds --mix-turn` does, then prints every pair of near-copy pictures and every
// pair of turns that give the same sound or sound alike, closest first, with the measure.
// Exit 1 when there are near-copy pictures or the same sound; turns that only sound alike
// are named to be listened to. --all-pairs prints every pair's measures too, for setting a
// threshold.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Gallery.h"
#include "app/GameComponents.h"
#include "app/MixTurn.h"
#include "platform/base/Log.h"
#include "platform/device/Png.h"
#include "platform/documents/Resources.h"
#include "tools/CatalogueCheck.h"

using namespace catalogue_check;

int main(int argc, char** argv) {
  std::string picturesDir;
  bool allPairs = false;
  std::vector<int32_t> numbers;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--pictures" && i + 1 < argc) {
      picturesDir = argv[++i];
    } else if (a == "--all-pairs") {
      allPairs = true;
    } else if (int n = std::atoi(a.c_str()); n >= 1 && n <= 78) {
      numbers.push_back(n);
    } else {
      std::fprintf(stderr, "usage: catalogue_check [--pictures DIR] [--all-pairs] [N...]\n");
      return 2;
    }
  }
  if (numbers.empty()) numbers = CrackersWithAssets(fl::Resources::DefaultRoot());
  GalleryOptions gallery;
  gallery.engine = GameOptions();
  std::vector<Thumb> thumbs;
  std::vector<SoundPrint> sounds;
  for (int32_t n : numbers) {
    fl::Pixels picture;
    if (!picturesDir.empty()) {
      std::string error;
      picture = fl::LoadPng(picturesDir + "/" + std::to_string(n) + ".png", error);
      if (picture.Empty()) fl::Log::Error("catalogue_check: " + error);
    } else {
      picture = PictureOf(n, gallery).picture;
    }
    thumbs.push_back(MakeThumb(picture));
    TurnMix mix = MixAutoplayedTurn(n);
    if (!mix.finished)
      fl::Log::Error("catalogue_check: cracker " + std::to_string(n) + "'s turn did not finish");
    sounds.push_back(MakeSoundPrint(mix.mix));
  }
  const Thumb backdrop = Backdrop(thumbs);
  const std::function<double(size_t, size_t)> pictureDistance = [&](size_t i, size_t j) {
    return PictureDifference(thumbs[i], thumbs[j], backdrop);
  };
  const std::function<double(size_t, size_t)> soundDistance = [&](size_t i, size_t j) {
    return SoundDifference(sounds[i], sounds[j]);
  };
  if (allPairs)
    for (size_t i = 0; i < numbers.size(); ++i)
      for (size_t j = i + 1; j < numbers.size(); ++j)
        std::printf("pair %d %d: pictures %.4f, sounds %.3f\n", numbers[i], numbers[j],
                    pictureDistance(i, j), soundDistance(i, j));
  int offending = 0;
  for (const Pair& p : Closer(numbers, pictureDistance, kNearCopyPictures)) {
    std::printf("pictures of %d and %d are near-copies: %.1f%% of what they show differs\n", p.a,
                p.b, 100.0 * p.measure);
    ++offending;
  }
  // A different take or pitch of one recipe is another sound, though it may measure alike:
  // alike turns are named to be listened to, and only the same sound counts against.
  int alike = 0;
  for (const Pair& p : Closer(numbers, soundDistance, kAlikeSounds)) {
    if (p.measure == 0) {
      std::printf("turns of %d and %d give the same sound\n", p.a, p.b);
      ++offending;
    } else {
      std::printf("turns of %d and %d sound alike: %.2f apart (listen to both)\n", p.a, p.b,
                  p.measure);
      ++alike;
    }
  }
  std::printf("%zu crackers checked, %d pairs too alike, %d pairs to listen to\n", numbers.size(),
              offending, alike);
  return offending ? 1 : 0;
}
