#pragma once
// The update prompt: a panel (PopUpObj) with the record's title, description and button
// caption, shown when the store's live version differs in any way from this build's
// version text. Unless scene data gives the panel and its labels, they are made from the
// prefab PromptPrefab the first time the prompt is needed ("UpdatePop" under its root, with
// "Ribbon/Title", "Description", "UpdateButton" with its "Label", and "UpdateClose"). Its button
// opens the store page (the record's MyStoreLink) and leaves the prompt open; its close control
// plays "UpdateBack" and hides the panel a second later. Checked once per run, when the ad
// orchestration is set up with the internet reachable and the configuration asks for it.
//
// One instance per run; reached as Session(engine).UpdateController.Instance.

#include <string>

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

namespace fl {
class Text;
}

class UpdateController : public fl::Component {
  FL_COMPONENT(UpdateController)
 public:
  fl::Ref<fl::Text> Update_TitleText;
  fl::Ref<fl::Text> Update_DescriptionText;
  fl::Ref<fl::Text> Update_ButtonText;
  fl::Ref<fl::Object> PopUpObj;
  std::string PromptPrefab = "Services/UpdatePrompt";

  void Awake() override;
  void Start() override;
  void CheckForUpdate();
  void CloseMenu();
  void UpdateApp();
  void LoadWait();  // the delayed end of CloseMenu

 private:
  void ShowPrompt(bool shown);
  // Makes the prompt from PromptPrefab when the scene data gave none; false if it cannot.
  bool MakePrompt();
};
