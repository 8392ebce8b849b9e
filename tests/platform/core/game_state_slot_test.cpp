// The slot in which a game keeps its state for one run: every engine starts with its own,
// and it outlives every object of that engine.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "tests/support/TestWorld.h"

namespace {

struct RunState {
  int presses = 0;
  std::shared_ptr<std::vector<std::string>> journal;
  ~RunState() {
    if (journal) journal->push_back("state gone");
  }
};

// Writes into the run's state as it is removed, as a game component may.
class LastWords : public fl::Component {
  FL_COMPONENT(LastWords)
 public:
  void OnDestroy() override {
    RunState& state = GetEngine().GameState<RunState>();
    state.journal->push_back("component gone, presses " + std::to_string(state.presses));
  }
};

FL_COMPONENT_TYPE(LastWords) {}

class GameStateSlot : public fltest::TestWorld {};

TEST_F(GameStateSlot, EveryEngineStartsWithItsOwn) {
  engine->GameState<RunState>().presses = 3;
  EXPECT_EQ(engine->GameState<RunState>().presses, 3);  // the same object on every read
  {
    fl::Engine other;
    EXPECT_EQ(other.GameState<RunState>().presses, 0);
    other.GameState<RunState>().presses = 7;
  }
  EXPECT_EQ(engine->GameState<RunState>().presses, 3);
  MakeEngine();
  EXPECT_EQ(engine->GameState<RunState>().presses, 0);
}

TEST_F(GameStateSlot, OutlivesTheWorldAndGoesWithTheEngine) {
  auto journal = std::make_shared<std::vector<std::string>>();
  engine->GameState<RunState>().journal = journal;
  engine->GameState<RunState>().presses = 2;
  engine->CreateObject("Keeper")->AddComponent<LastWords>();
  Frames(1);
  engine.reset();
  EXPECT_EQ(*journal, (std::vector<std::string>{"component gone, presses 2", "state gone"}));
}

}  // namespace
