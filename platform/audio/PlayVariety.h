#pragma once
// How one play of a clip sounds, so that a sound heard again and again does not sound
// mechanical: which of the clip's takes (never the one this chooser gave the last time for
// the same clip, when there are others), and a small pitch and gain of its own within what
// the clip's recipe allows.
//
// The gain is in the play's samples, not in the volume of the source that plays it, so a
// source's volume still reads what its owner set. A pitched play keeps the clip's length (a higher
// one ends in silence, a lower one is faded out at the clip's end), so whatever is timed by the
// clip's length stays as it is. The numbers come from the chooser's own seeded stream: the same
// seed and the same plays give the same sounds, and drawing them never moves any other random
// numbers of the game.

#include <cstdint>
#include <map>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/base/Random.h"

namespace fl {

class PlayVariety {
 public:
  explicit PlayVariety(Random stream);

  // The take to play, pitched and at its gain; the given clip itself when nothing varies.
  AudioClip Next(const AudioClip& clip);

 private:
  Random random_;
  // The take each clip played last; keyed by ownership so a dead clip's entry never matches.
  std::map<std::weak_ptr<const AudioClipAsset>, int, std::owner_less<>> lastTake_;
};

// `pcm` played `ratio` times faster (ratio > 1 is higher) and scaled by `gain`, with its frame
// count unchanged.
PcmClip Repitched(const PcmClip& pcm, double ratio, float gain = 1.0f);

}  // namespace fl
