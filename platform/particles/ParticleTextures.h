#pragma once
// Procedural pictures for particles: a soft glow dot, a spark streak, a four-point star
// and a smoke puff. White with the shape in the alpha channel, so a particle's vertex
// colour tints it, and smooth to the edge, so additive light builds up without seams.
// Rasterised at whatever size the renderer asks for (anti-aliased by supersampling),
// which keeps glow soft at every scale where a vector file would band.

#include <memory>

#include "platform/particles/Emitter.h"
#include "platform/render/DrawList.h"

namespace fl {

class ParticleTextures {
 public:
  // One shared source per kind for the whole process; keys "particle:glow", ... .
  static const std::shared_ptr<const TextureSource>& Get(ParticleTexture kind);
  // Coverage 0..1 of the picture at (u, v) in 0..1 across it (v down): what a raster of
  // any size samples, exposed so tests can check the shapes without pixels.
  static float Coverage(ParticleTexture kind, float u, float v);
};

}  // namespace fl
