#pragma once
// The game's component types, and the options of an engine that runs the game: the whole
// platform plus these. A new component class of the game is added to the list in the .cpp;
// until it is, documents that name it fail to load with "unknown component type".

#include "app/Online.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"

void RegisterGameComponents(fl::ComponentRegistry& registry);
// `online`: the run's online services (Online.h); by default none.
fl::EngineOptions GameOptions(const OnlineSetup& online = {});
