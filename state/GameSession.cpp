/*
 * Finds the session held by an engine, by default the current one.
 */
#include "state/GameSession.h"

#include "platform/core/Engine.h"

GameSession& Session() {
  return Session(fl::CurrentEngine());
}

GameSession& Session(fl::Engine& engine) {
  return engine.GameState<GameSession>();
}
