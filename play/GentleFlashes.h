#pragma once
// What the player's "Reduce flashes" (state/ReduceFlashes.h) does to every picture the game
// draws: bursts keep their colours and their motion, but what lights
// a large part of the screen at once comes on more slowly, less brightly and goes more
// slowly, and what blinks (strobe stars) only twinkles. With it on every turn passes
// flash_check; with it off nothing here changes a frame.
//
// The frame system looks at what is shown just before each picture is drawn, so an effect
// shown during the frame is softened before it is first seen:
//   - an animated picture whose animator controller X has a gentle twin "XGentle" among
//     the animator resources plays the twin instead (the designer's own gentler bloom);
//   - a particle effect of a few huge short-lived glows (a bang's flash, a shell's bloom)
//     fades in and out over twice its time at a third of its brightness;
//   - blinking particles keep at most a soft twinkle.
// PlayAreaLight softens the yard light itself.

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/particles/Emitter.h"

class GentleFlashes : public fl::FrameSystem {
 public:
  // What a particle effect becomes under the setting; `changed` says whether it differs.
  static fl::EmitterSettings Soften(const fl::EmitterSettings& settings, bool& changed);

  void AfterFrame(fl::Engine& engine) override;

 private:
  bool HasTwin(fl::Engine& engine, const std::string& controller);
  std::unordered_map<std::string, bool> twins_;  // controller name -> a gentle twin exists
  std::unordered_map<const void*, std::weak_ptr<char>> seen_;  // particle effects looked at
};
