#pragma once
// The light a bang throws on the play area. For a moment the ground around the burst
// glows in the bang's colour, the backdrop behind it brightens and the whole scene takes
// a little of the light; then all of it fades, flickering, within the flash's duration.
// One lives in the play-area scene, drawn just above the backdrop and under the cracker,
// and any number of flashes add up (a string of bangs lights the yard again and again).
//
// Crackers ask for a flash by putting a BurstLight on the effect object their burst
// shows, or from code with Flash().
//
// Under the player's "Reduce flashes" (GentleFlashes) the light is a glow instead: it swells
// over a fifth of a second, never flickers, gives the yard a third of its strength and
// fades over twice its time, the whole scene takes none of it, and however many bangs add
// up the yard is never lit more than one bang's gentle light.

#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/render/Sprite.h"

struct LightFlash {
  fl::Vec2 at{};  // world point of the burst
  fl::Color color = fl::Color::White();
  float intensity = 1.0f;  // 1: a ground cracker's bang
  float reach = 650.0f;    // canvas units the light carries
  float duration = 0.8f;   // seconds until it has gone
};

class PlayAreaLight : public fl::Component {
  FL_COMPONENT(PlayAreaLight)
 public:
  fl::Sprite pool;          // soft round light, stretched into the pools
  float groundY = -590.0f;  // world y of the ground the crackers stand on
  float sceneWash = 0.10f;  // share of a flash that lights the whole scene

  void Flash(const LightFlash& flash);
  // How bright the scene is lit now (the sum of the live flashes' strengths); 0 when dark.
  float Brightness() const;
  size_t LiveFlashes() const { return flashes_.size(); }

  void Update() override;
  void Draw(fl::DrawList& list) override;

 private:
  struct Live {
    LightFlash flash;
    float age = 0.0f;
    float phase = 0.0f;
  };
  float Strength(const Live& live) const;
  float Lifetime(const LightFlash& flash) const;
  // How much of each flash's light is drawn: under the cap, all of it.
  float Share() const;
  std::vector<Live> flashes_;
  bool gentle_ = false;  // the player's "Reduce flashes", as it was this frame
  int serial_ = 0;
};
