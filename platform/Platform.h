#pragma once
// The whole platform in one engine: every part's component types, and every frame system
// in the order its hooks run within a frame. The game adds its own component types
// (app/GameComponents.h); tests and tools that need only the platform start from here.

#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"

namespace fl {

// Every component type of the platform's parts.
void RegisterPlatformComponents(ComponentRegistry& registry);
// The fonts and the vector rasteriser, the registries of pictures and sounds, then the
// frame systems in frame order.
void InstallPlatformSystems(Engine& engine);
// Options for an engine with all of the platform and nothing of the game, on the null
// backend (the desktop program puts the device backend in its place).
EngineOptions PlatformOptions();

}  // namespace fl
