#include "menus/Loader.h"

#include "platform/base/Math.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "state/SceneNames.h"

FL_COMPONENT_TYPE(Loader) {
  type.Op("increaser", &Loader::increaser).Op("sceneLoad", &Loader::sceneLoad);
}

namespace {
constexpr float kFillPerSecond = 0.5f;  // the bar never moves faster than this
}

void Loader::Start() {
  GetEngine().SetTimeScale(1.0f);
  fillImg = Owner().GetComponent<fl::Image>();
  incrFloat = 0.0f;
  Invoke(&Loader::increaser, Rng().Range(0.05f, 0.1f));
}

void Loader::increaser() {
  incrFloat += Rng().Range(0.005f, 0.1f);
  Invoke(&Loader::increaser, Rng().Range(0.1f, 0.8f));
}

void Loader::Update() {
  fl::Image* bar = fillImg.Get();
  if (!bar) return;
  // The image keeps its fill within 0..1, so the bar rests at full while the target runs on.
  bar->SetFillAmount(fl::MoveTowards(bar->FillAmount(), incrFloat,
                                     kFillPerSecond * GetEngine().GetTime().deltaTime));
  if (bar->FillAmount() == 1.0f && !loopOnce) {
    Invoke(&Loader::sceneLoad, 0.02f);
    loopOnce = true;
  }
}

void Loader::sceneLoad() {
  GetEngine().LoadScene(scenes::kHome);
}
