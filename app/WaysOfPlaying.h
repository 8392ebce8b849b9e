#pragma once
// How a player plays each kind of cracker, for the headless autoplayer: which fuses the
// lighter's flame goes to and in which order, or what is pressed or clicked instead; and
// how to tell that the player's action has taken and that the fuse has burnt.

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/core/Component.h"

namespace fl {
class Collider2D;
class Engine;
class Object;
}  // namespace fl

struct WayOfPlaying {
  enum class How {
    Flame,  // drag the lighter's flame onto each fuse in turn, hold it on the last
    Hold,   // press the cracker and keep pressing
    Click,  // press and release a button
    Watch,  // nothing to do but watch it play
  };
  fl::Ref<fl::Component> behaviour;  // the component that plays the cracker; names its kind
  How how = How::Flame;
  std::vector<fl::Ref<fl::Collider2D>> fuses;  // Flame
  fl::Ref<fl::Object> press;                   // Hold, Click
  std::function<bool()> lit;                   // the player's action has taken
  std::function<bool()> burnt;                 // the fuse has burnt; unset: no fuse
  std::function<bool(size_t)> taken;           // fuse i has been lit

  // Whether the cracker can be played now; lit crackers wait for the lighter.
  bool Ready(bool lighterPresent) const;
  bool Taken(size_t fuse) const { return taken && taken(fuse); }
};

// The way to play the cracker under "CrackerParent"; no behaviour when there is none.
WayOfPlaying FindWayOfPlaying(fl::Engine& engine);
