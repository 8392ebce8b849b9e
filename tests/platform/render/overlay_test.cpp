// Layers over the whole game (an ad, the consent form, the update prompt): each stays above
// every scene loaded after it, and two of them keep the order they were made in, frame
// after frame, so that the one drawn on top is the one a finger presses.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameComponents.h"
#include "platform/core/Object.h"
#include "platform/render/Overlay.h"
#include "tests/support/TestWorld.h"

namespace {

class Overlays : public fltest::TestWorld {
 protected:
  void SetUp() override { MakeEngine(GameOptions()); }

  fl::Object* Layer(const std::string& name) {
    fl::Object* layer =
        fl::MakeOverlay(*engine, {{"name", name}, {"size", {1080, 1920}}}, name + ".json");
    if (layer) layer->AddComponent<fl::KeepOnTop>();
    return layer;
  }
  std::vector<std::string> RootNames() {
    std::vector<std::string> names;
    for (fl::Object* r : engine->Roots()) names.push_back(r->Name());
    return names;
  }
};

TEST_F(Overlays, TwoLayersStayAboveALaterSceneInTheOrderTheyWereMade) {
  WriteAsset("scenes/Below.json", {{"objects", {{{"name", "Scenery"}}}}});
  ASSERT_TRUE(engine->LoadSceneNow("Below"));
  ASSERT_NE(Layer("Consent"), nullptr);
  ASSERT_NE(Layer("Update"), nullptr);
  ASSERT_TRUE(engine->LoadSceneNow("Below"));  // a later scene's roots come after them
  for (int frame = 0; frame < 6; ++frame) {
    Frames(1);
    if (frame == 0) continue;  // the raise waits for the end of a frame
    std::vector<std::string> names = RootNames();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
              (std::vector<std::string>{"Consent", "Update"}))
        << "frame " << frame;
  }
}

}  // namespace
