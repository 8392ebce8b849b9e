// The settings panel's Privacy Policy on the real home screen: it opens the address the
// deployment names, and the player is told when no browser shows it, whether the desktop's
// opener (a real program here) finds none or there is no address to open.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "menus/GameManager.h"
#include "platform/device/DesktopLinks.h"
#include "platform/render/Text.h"
#include "state/Deployment.h"
#include "state/SceneNames.h"
#include "tests/menus/EditedAssets.h"
#include "tests/support/GameWorld.h"

namespace {

class Privacy : public fltest::GameWorld {
 protected:
  void OpenSettings() {
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kHome));
    Frames(2);
    ASSERT_TRUE(Tap("SettingsButton"));
  }
  std::vector<std::string> Alerts() {
    std::vector<std::string> captions;
    engine->ForEachObject([&](fl::Object& o) {
      if (o.Name() == "Alert" && !o.IsDestroyed())
        captions.push_back(o.Child(0)->GetComponent<fl::Text>()->GetText());
    });
    return captions;
  }
  // Frames, a little apart, until a banner shows or the opener has long had time to exit.
  void WaitForTheOpener() {
    for (int i = 0; i < 200 && Alerts().empty(); ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

TEST_F(Privacy, ThePlayerIsToldWhenTheDesktopFindsNoBrowser) {
  struct Case {
    const char* opener;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"true", {}},
      {"false", {GameManager::kNoBrowser}},
      {"fuselight-no-such-opener", {GameManager::kNoBrowser}},
  };
  for (const Case& c : cases) {
    MakeEngine();
    engine->Links().SetHandler(fl::DesktopLinkHandler(engine->MainQueue().GetLink(), c.opener));
    fltest::LogCapture logs;
    OpenSettings();
    ASSERT_TRUE(Tap("Privacy"));
    WaitForTheOpener();
    EXPECT_EQ(Alerts(), c.told) << c.opener;
    EXPECT_EQ(engine->Links().Opened(),
              std::vector<std::string>{Deployment(*engine).privacyPolicyUrl})
        << c.opener;
  }
}

TEST_F(Privacy, WithoutAnAddressToOpenTheLogSaysWhyAndThePlayerIsTold) {
  struct Case {
    const char* what;
    const char* text;  // null: no file
    const char* field;
  };
  const Case cases[] = {
      {"no file", nullptr, ""},
      {"no address", "{}", "privacyPolicyUrl"},
      {"not an address", R"({"privacyPolicyUrl": "fuselight.example/privacy"})",
       "privacyPolicyUrl"},
  };
  for (const Case& c : cases) {
    fltest::EditedAssets assets;
    if (c.text)
      assets.Write(DeploymentSettings::kFile, c.text);
    else
      assets.Remove(DeploymentSettings::kFile);
    MakeEngine(true, assets.Root());
    fltest::LogCapture logs;
    OpenSettings();
    // Said when the home screen comes, not first when the button is pressed.
    std::vector<std::string> errors = logs.Errors();
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_NE(errors[0].find(std::string(DeploymentSettings::kFile) + ": " + c.field),
              std::string::npos)
        << errors[0];
    ASSERT_TRUE(Tap("Privacy"));
    EXPECT_EQ(Alerts(), std::vector<std::string>{GameManager::kNoBrowser}) << c.what;
    EXPECT_TRUE(engine->Links().Opened().empty()) << c.what;
  }
}

}  // namespace
