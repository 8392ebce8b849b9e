#pragma once
// What every lit cracker shares: recognising the lighter's flame, telling that lighter to
// fade, and burning a fuse gauge down one frame at a time.

#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/base/Random.h"

#include "platform/base/Math.h"

namespace fl {
class Engine;
class Collider2D;
class Image;
class Object;
}  // namespace fl

namespace ignition {

// The flame is the lighter's first child, tagged exactly "LighterTorch".
bool IsFlame(const fl::Collider2D& other);

// Asks the lighter the flame belongs to (the flame's parent) to fade out.
void FadeLighter(const fl::Collider2D& flame);

// Tells the play area that the player has set the cracker going (lit a fuse, fired, or
// launched it): from then on the turn runs to its end and there is no way back.
void TellLit(fl::Engine& engine);

// One burning frame. The gauge's fill drops by `step` and lands exactly on 0 once it is
// within a step (in 32-bit floats a full gauge at 0.005 is a tiny remainder after 200
// frames and 0 on the 201st); the burn marker slides to fill x its authored place.
// Returns true once the marker sits on the origin.
bool BurnStep(fl::Image& gauge, fl::Object& marker, fl::Vec2 authored, float step = 0.005f);

// A cracker with a dormant star (a direct child named "Star") lights it: the star's own
// picture goes off and its first child, the lit star, shows.
void LightStar(fl::Object& fuseObject);

// A burst clip drawn from entries 1 to count - 1 (entry 0 is the star's ignition sound).
// A list too short for that gives its only clip, or none, and one warning.
fl::AudioClip BurstClip(const std::vector<fl::AudioClip>& clips, fl::Random& random);

}  // namespace ignition
