/*
 * Finds the engine's one GameSession by its type.
 */
#include "state/GameSession.h"

#include "platform/core/Engine.h"

GameSession& Session(fl::Engine& engine) {
  return engine.GameState<GameSession>();
}
