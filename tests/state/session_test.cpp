// The game's run-long state: a new engine is a new run (nothing carried over from the one
// before), while within one run the single instances survive scene changes and a later
// scene's duplicates remove themselves.

#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "services/AdsManager.h"
#include "state/SceneNames.h"
#include "tests/support/GameWorld.h"

namespace {

class Run : public fltest::GameWorld {
 protected:
  template <class T>
  std::vector<T*> Live() {
    std::vector<T*> found;
    engine->ForEachObject([&](fl::Object& o) {
      if (T* c = o.GetComponent<T>(); c && !c->IsDestroyed()) found.push_back(c);
    });
    return found;
  }
  void Reload() {
    engine->LoadScene(scenes::kPlayArea);
    Frames(3);
  }
};

TEST_F(Run, ANewEngineStartsTheGameAfresh) {
  Play(1);
  Ctrl()->TaskCompleted();
  Frames(40);
  Ctrl()->next();
  Frames(2);
  GameSession& first = Game();
  ASSERT_EQ(first.StoreController.selectedItem, 2);
  ASSERT_TRUE(first.Initiator.FirstBool);
  ASSERT_TRUE(first.AdsManager.Instance);
  ASSERT_TRUE(first.SoundManager.selfObj);
  first.GameManager.BannerBool = true;
  first.GameManager.CanShowAlert = false;

  MakeEngine(/*freshData=*/false);
  GameSession& second = Game();  // `first` went with its engine
  EXPECT_EQ(second.StoreController.selectedItem, 0);
  EXPECT_FALSE(second.Initiator.FirstBool);
  EXPECT_FALSE(second.AdsManager.Instance);
  EXPECT_FALSE(second.SoundManager.selfObj);
  EXPECT_FALSE(second.GameManager.BannerBool);
  EXPECT_TRUE(second.GameManager.CanShowAlert);

  // The new run has nothing chosen, so the play area falls back to its own cracker, and
  // it makes its own services and sound manager.
  Play(0);
  EXPECT_EQ(Game().StoreController.selectedItem, Ctrl()->CrackerChecker);
  EXPECT_EQ(Live<AdsManager>().size(), 1u);
  EXPECT_EQ(Game().AdsManager.Instance.Get(), Live<AdsManager>().front());
  EXPECT_EQ(Game().SoundManager.selfObj.Get(), Sound());
}

// (The sound manager's own survival is the sound manager's test.)
TEST_F(Run, OneServiceObjectAcrossSceneChanges) {
  Play(1);
  AdsManager* ads = Game().AdsManager.Instance.Get();
  ASSERT_NE(ads, nullptr);
  for (int scene = 2; scene <= 4; ++scene) {
    Reload();  // each scene has an Initiator of its own
    ASSERT_EQ(engine->ScenesLoaded(), scene);
    EXPECT_EQ(Live<AdsManager>(), std::vector<AdsManager*>{ads}) << "scene " << scene;
    EXPECT_EQ(Game().AdsManager.Instance.Get(), ads);
  }
}

TEST_F(Run, ASoundListenerHearsOnlyWhileItsHandleIsKept) {
  Play(1);
  sounds.clear();  // the fixture listens all along
  std::vector<std::string> heard;
  auto handle =
      SoundManager::Listen(*engine, [&heard](std::string_view op) { heard.emplace_back(op); });
  Sound()->OnButtonTap();
  handle.reset();
  Sound()->OnBuy();
  EXPECT_EQ(heard, std::vector<std::string>{"OnButtonTap"});
  EXPECT_EQ(Count("OnButtonTap") + Count("OnBuy"), 2);
}

}  // namespace
