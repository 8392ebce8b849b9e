#include "platform/Platform.h"

#include "platform/animation/AnimationComponents.h"
#include "platform/animation/AnimatorSystem.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioComponents.h"
#include "platform/audio/AudioSystem.h"
#include "platform/device/SdlFonts.h"
#include "platform/device/SdlSvg.h"
#include "platform/null/NullBackend.h"
#include "platform/particles/ParticleComponents.h"
#include "platform/particles/ParticleSystems.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/Sprite.h"
#include "platform/sdk/SdkComponents.h"

namespace fl {

void RegisterPlatformComponents(ComponentRegistry& registry) {
  RegisterRenderComponents(registry);
  RegisterPhysicsComponents(registry);
  RegisterParticleComponents(registry);
  RegisterAnimationComponents(registry);
  RegisterAudioComponents(registry);
  RegisterSdkComponents(registry);
}

void InstallPlatformSystems(Engine& engine) {
  // Letters and vector art are drawn by the device library (SDL_ttf, SDL_image) on either
  // backend, so that a headless run measures text and makes pictures as a window does.
  engine.Provide<Fonts>(std::make_shared<SdlFonts>());
  engine.Provide<SvgRasterizer>(std::make_shared<SdlSvg>());
  // Pictures and sounds by name; no work of their own in a frame.
  AddSpriteRegistry(engine);
  AddClipRegistry(engine);
  // Contacts: bodies are stepped and the triggers that began are delivered (frame step 3).
  engine.AddSystem<Physics2D>(engine);
  // After the updates (end of step 4), animators before particles, so that an emitter an
  // animation carries emits from where the animation put it this frame.
  engine.AddSystem<AnimatorSystem>();
  engine.AddSystem<ParticleSystems>();
  // After the frame: channels whose play has ended are freed, loudness follows listeners.
  engine.AddSystem<AudioSystem>(engine);
}

EngineOptions PlatformOptions() {
  EngineOptions options;
  options.backend = std::make_shared<NullBackend>();
  options.componentTypes = {&RegisterPlatformComponents};
  options.install = &InstallPlatformSystems;
  return options;
}

}  // namespace fl
