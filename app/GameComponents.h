#pragma once
// The game's component types, and the options of an engine that runs the game: the whole
// platform plus these. A new component class of the game is added to the list in the .cpp;
// until it is, documents that name it fail to load with "unknown component type".

#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"

void RegisterGameComponents(fl::ComponentRegistry& registry);
fl::EngineOptions GameOptions();
