/*
 * Compares the record's live version with this build's and either shows the update prompt or lets
 * the game go on. CheckForUpdate makes the prompt if needed, fills its labels and shows it; the
 * game then waits until CloseMenu and, a second later, LoadWait call ContinueGame. The record must
 * be filled before the check, since both the version and the texts come from it.
 */
#include "services/UpdateController.h"

#include "platform/animation/Animator.h"
#include "platform/core/AppInfo.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Button.h"
#include "platform/render/Overlay.h"
#include "platform/render/Text.h"
#include "services/AdsManager.h"
#include "services/RemoteData.h"
#include "state/GameSession.h"

FL_COMPONENT_TYPE(UpdateController) {
  type.Field("Update_TitleText", &UpdateController::Update_TitleText)
      .Field("Update_DescriptionText", &UpdateController::Update_DescriptionText)
      .Field("Update_ButtonText", &UpdateController::Update_ButtonText)
      .Field("PopUpObj", &UpdateController::PopUpObj)
      .Field("PromptPrefab", &UpdateController::PromptPrefab)
      .Op("CloseMenu", &UpdateController::CloseMenu)
      .Op("UpdateApp", &UpdateController::UpdateApp)
      .Op("LoadWait", &UpdateController::LoadWait);
}

void UpdateController::Awake() {
  Session(GetEngine()).UpdateController.Instance = this;
}

bool UpdateController::MakePrompt() {
  // A panel from scene data, or one made earlier, is kept, so the prefab is instantiated and its
  // buttons are wired only once.
  if (PopUpObj) return true;
  fl::Object* canvas = GetEngine().InstantiateResource(PromptPrefab);
  fl::Object* pop = canvas ? canvas->FindChild("UpdatePop") : nullptr;
  if (!pop) return false;
  GetEngine().DontDestroyOnLoad(canvas);
  // Added here already, so that ShowPrompt finds it and does not set the canvas up a second time.
  canvas->AddComponent<fl::KeepOnTop>();
  PopUpObj = pop;
  auto text = [pop](const char* path) {
    fl::Object* o = pop->FindPath(path);
    return o ? o->GetComponent<fl::Text>() : nullptr;
  };
  // Only labels the scene data left empty are looked up, by paths relative to the panel.
  if (!Update_TitleText) Update_TitleText = text("Ribbon/Title");
  if (!Update_DescriptionText) Update_DescriptionText = text("Description");
  if (!Update_ButtonText) Update_ButtonText = text("UpdateButton/Label");
  fl::Ref<UpdateController> self(this);
  // The canvas outlives scene changes and may outlive this component, so each listener tests its
  // Ref before calling. A control that is not found simply gets no listener.
  auto listen = [pop, self](const char* path, void (UpdateController::*op)()) {
    if (fl::Object* o = pop->FindPath(path))
      if (auto* button = o->GetComponent<fl::Button>())
        button->AddListener([self, op] {
          if (self) (self.Get()->*op)();
        });
  };
  listen("UpdateButton", &UpdateController::UpdateApp);
  listen("UpdateClose", &UpdateController::CloseMenu);
  return true;
}

// The panel's canvas is hidden while the panel is, so that it takes no part in the scenes
// below it. Shown, it becomes a layer of its own above them: the service object was made
// before the scene it is shown in, and would be drawn under it.
void UpdateController::ShowPrompt(bool shown) {
  fl::Object* pop = PopUpObj.Get();
  if (!pop) return;
  pop->SetActive(shown);
  fl::Object* canvas = pop->Parent();
  // When the panel sits directly under this component's own object, only the panel is switched:
  // hiding the parent would switch off the object this component lives on.
  if (!canvas || canvas == &Owner()) return;
  canvas->SetActive(shown);
  if (shown && !canvas->GetComponent<fl::KeepOnTop>()) {
    GetEngine().DontDestroyOnLoad(canvas);
    canvas->AddComponent<fl::KeepOnTop>();
  }
}

void UpdateController::Start() {
  // Hides a panel that came with the scene data. It has to run before CheckForUpdate, or it would
  // hide a prompt just shown.
  ShowPrompt(false);
}

void UpdateController::CheckForUpdate() {
  RemoteData* record = Session(GetEngine()).RemoteData.rC.Get();
  if (!record) return;
  // A plain text comparison with no order: live "1.2" against build "1.2.0" or "1.3" counts as a
  // difference.
  const bool differs = record->Live_Version != fl::ApplicationVersion();
  // Comes before the texts are set, because MakePrompt is what finds the labels.
  if (differs) MakePrompt();
  if (fl::Text* t = Update_TitleText.Get()) t->SetText(record->Update_TitleText);
  if (fl::Text* t = Update_DescriptionText.Get()) t->SetText(record->Update_DescriptionText);
  if (fl::Text* t = Update_ButtonText.Get()) t->SetText(record->Update_ButtonText);
  if (differs) {
    ShowPrompt(true);
    return;
  }
  ShowPrompt(false);
  if (AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get()) ads->ContinueGame();
}

void UpdateController::CloseMenu() {
  // The trigger starts the closing animation and the one-second delay leaves it time to play; a
  // panel without an animator waits just as long.
  if (fl::Object* pop = PopUpObj.Get())
    if (auto* animator = pop->GetComponent<fl::Animator>()) animator->SetTrigger("UpdateBack");
  Invoke(&UpdateController::LoadWait, 1.0f);
}

void UpdateController::LoadWait() {
  ShowPrompt(false);
  if (AdsManager* ads = Session(GetEngine()).AdsManager.Instance.Get()) ads->ContinueGame();
}

void UpdateController::UpdateApp() {
  RemoteData* record = Session(GetEngine()).RemoteData.rC.Get();
  GetEngine().Links().Open(record ? record->MyStoreLink : std::string());
}
