#pragma once
// How much a device draws: the knobs a slow machine turns down. Set by the game (it
// stores the player's choice); read by the particle systems and the renderer. The
// defaults draw everything as authored.

namespace fl {

struct Quality {
  float particles = 1.0f;  // share of each effect's particles that are born (0..1]
  float halos = 1.0f;      // share of particles that carry their halo (0: none)
  float textures = 1.0f;   // pictures are rasterised at this share of their on-screen size
                           // (text stays sharp)
  bool operator==(const Quality&) const = default;
};

}  // namespace fl
