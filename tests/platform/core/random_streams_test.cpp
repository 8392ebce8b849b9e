// Random numbers come in a stream per user, derived from the engine's seed: what one
// component draws never moves another's numbers.

#include <vector>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "tests/support/TestWorld.h"

namespace {

class Dice : public fl::Component {
  FL_COMPONENT(Dice)
};

FL_COMPONENT_TYPE(Dice) {}

class RandomStreams : public fltest::TestWorld {
 protected:
  // What the die on object A rolls in ten turns, in a new engine of `seed`; with
  // `otherRolls` the die on B rolls in between.
  std::vector<int32_t> RollsOfA(uint32_t seed, bool otherRolls) {
    fl::EngineOptions options = fl::PlatformOptions();
    options.seed = seed;
    MakeEngine(options);
    auto* a = engine->CreateObject("A")->AddComponent<Dice>();
    auto* b = engine->CreateObject("B")->AddComponent<Dice>();
    std::vector<int32_t> rolls;
    for (int i = 0; i < 10; ++i) {
      if (otherRolls) b->Rng().Range(0, 6);
      rolls.push_back(a->Rng().Range(0, 1000000));
    }
    return rolls;
  }
};

TEST_F(RandomStreams, AComponentsNumbersStayTheSameWhateverOthersDraw) {
  const auto alone = RollsOfA(7, false);
  EXPECT_EQ(RollsOfA(7, true), alone);
  EXPECT_NE(RollsOfA(8, false), alone);
  // Two dice of one kind on different objects roll differently.
  auto* c = engine->CreateObject("C")->AddComponent<Dice>();
  auto* d = engine->CreateObject("D")->AddComponent<Dice>();
  EXPECT_NE(c->Rng().Next(), d->Rng().Next());
  // A system's stream by name is the same for the same seed.
  EXPECT_EQ(engine->RandomStream("Loader").Next(), engine->RandomStream("Loader").Next());
}

}  // namespace
