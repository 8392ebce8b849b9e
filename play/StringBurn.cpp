/*
 * Plays a battery of sub-shots after a shared fuse and rise. Start gathers the sub-shots and hides
 * their bursts; when the rise ends, Update calls ExplodeHere, which bursts one sub-shot and
 * schedules itself again until the last, where it schedules the report instead. shotCounts goes
 * down as countInt goes up, and together they pick the next sub-shot and decide when to stop.
 * Sounds and extra bangs run on their own timers, so those of several sub-shots can overlap.
 */
#include "play/StringBurn.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "play/AssetCheck.h"
#include "play/Controller.h"
#include "play/Effects.h"
#include "state/CrackerNumbers.h"
#include "state/GameSession.h"
#include "state/GameState.h"

FL_COMPONENT_TYPE(StringBurn) {
  type.Field("burnObj", &StringBurn::burnObj)
      .Field("smoke", &StringBurn::smoke)
      .Field("parentObj", &StringBurn::parentObj)
      .Field("bodyParent", &StringBurn::bodyParent)
      .Field("fillImg", &StringBurn::fillImg)
      .Field("DestroySubCracker", &StringBurn::DestroySubCracker)
      .Field("clrWait", &StringBurn::clrWait)
      .Field("whistleClip", &StringBurn::whistleClip)
      .Field("delayBetweenExplosn", &StringBurn::delayBetweenExplosn)
      .Field("antiSequence", &StringBurn::antiSequence)
      .Op("startBgAnim", &StringBurn::startBgAnim)
      .Op("ExplodeHere", &StringBurn::ExplodeHere)
      .Op("skyshotSound", &StringBurn::skyshotSound)
      .Op("skyshotSudden", &StringBurn::skyshotSudden)
      .Op("skyshotSuddenS", &StringBurn::skyshotSuddenS)
      .Op("skyshotSuddenU", &StringBurn::skyshotSuddenU)
      .Op("skyshotSuddenB", &StringBurn::skyshotSuddenB)
      .Op("clearWait", &StringBurn::clearWait);
}

namespace {
SoundManager* Sound(fl::Engine& engine) {
  return engine.FindObjectOfType<SoundManager>();
}
// The extra bangs of a chaining battery: four links, a second apart, after each sub-shot.
constexpr int kChainLinks = 4;
constexpr float kChainStep = 1.0f;
}  // namespace

void StringBurn::Start() {
  StartRise();
  bodyObjs.clear();
  if (fl::Object* shots = bodyParent.Get())
    for (size_t i = 0; i < shots->ChildCount(); ++i) bodyObjs.emplace_back(shots->Child(i));
  // Replaces the field's default of 2 with the real number of children, on which ExplodeHere
  // relies to stop.
  shotCounts = static_cast<int32_t>(bodyObjs.size());
  // The burst must be the first child of its sub-shot: ExplodeHere looks in the same place to show
  // it.
  for (auto& shot : bodyObjs)
    if (fl::Object* burst = shot->Child(0))
      burst->SetActive(false);
    else
      asset_check::Error(*this, "bodyParent",
                         "sub-shot '" + shot->Name() + "' has no burst effect (its first child)");
  if (bodyObjs.empty())
    asset_check::Error(*this, "bodyParent",
                       bodyParent ? "no sub-shots under it; the battery reports after its rise"
                                  : "missing; the battery reports after its rise");
  auto* controller = GetEngine().FindObjectOfType<Controller>();
  bg = controller ? controller->Background.Get() : nullptr;
}

void StringBurn::OnTriggerEnter2D(fl::Collider2D& other) {
  LightFuse(other);
}

void StringBurn::Update() {
  // The fuse loop ends when FuseFrame returns true, not at the burst as with the single sky shot.
  if (FuseFrame())
    if (SoundManager* sound = Sound(GetEngine())) sound->StopString();
  if (!RiseFrame()) return;
  // A battery without sub-shots has nothing to burst; the turn still ends.
  if (shotCounts < 1)
    Invoke(&StringBurn::clearWait, clrWait);
  else
    ExplodeHere();
}

void StringBurn::startBgAnim() {
  StartBackdrop(bg.Get());
}

void StringBurn::ExplodeHere() {
  if (shotCounts < 1) return;
  if (shotCounts == 1) {
    // The panel comes as long after the show's last bang as after any battery's: for one
    // that chains, that bang is the last sub-shot's last link, not the sub-shot itself,
    // and reporting from the sub-shot put the chain's bangs over the panel.
    float chain = Chains() ? kChainLinks * kChainStep : 0.0f;
    // With clrWait at 3, a chaining battery reports 7 s after its last sub-shot and any other
    // after 3 s.
    Invoke(&StringBurn::clearWait, clrWait + chain);
  } else {
    effects::Show(burnObj.Get(), false);
    Invoke(&StringBurn::ExplodeHere, delayBetweenExplosn);
  }
  // For five sub-shots, shotCounts runs from 5 to 1 and countInt from 0 to 4, so the index goes 4,
  // 3, 2, 1, 0 with antiSequence and 0 to 4 without. Both counters must change after this line.
  int32_t k = antiSequence ? shotCounts - 1 : countInt;
  fl::Object* shot =
      k >= 0 && k < static_cast<int32_t>(bodyObjs.size()) ? bodyObjs[k].Get() : nullptr;
  if (DestroySubCracker) {
    if (auto* picture = shot ? shot->GetComponent<fl::Image>() : nullptr)
      picture->SetEnabled(false);
    // Hides the owner's second child by position, so the order of the owner's children matters
    // when DestroySubCracker is set.
    if (Owner().ChildCount() >= 2) Owner().Child(1)->SetActive(false);
  }
  if (fl::Object* burst = shot ? shot->Child(0) : nullptr) burst->SetActive(true);
  --shotCounts;
  ++countInt;
  if (SoundManager* sound = Sound(GetEngine())) sound->OnStaticExplode();
  Invoke(&StringBurn::skyshotSound, 2.0f);
  // Each sub-shot starts a chain of its own: at 0.2 s apart, five sub-shots burst within 0.8 s and
  // the last extra bang falls at 4.8 s.
  if (Chains()) Invoke(&StringBurn::skyshotSudden, kChainStep);
}

bool StringBurn::Chains() const {
  // Depends on the item selected in the session, not on a field of this battery.
  return cracker_numbers::ChainsExtraBangs(Session(GetEngine()).StoreController.selectedItem);
}

void StringBurn::skyshotSound() {
  if (SoundManager* sound = Sound(GetEngine())) sound->OnSkyshot();
}

void StringBurn::ChainBang(const char* next) {
  if (SoundManager* sound = Sound(GetEngine())) sound->OnStaticExplode();
  Invoke(&StringBurn::skyshotSound, 2.0f);
  // The next link is given by its name, one of the Ops registered above; null ends the chain after
  // the fourth bang.
  if (next) Invoke(next, kChainStep);
}

void StringBurn::skyshotSudden() {
  ChainBang("skyshotSuddenS");
}

void StringBurn::skyshotSuddenS() {
  ChainBang("skyshotSuddenU");
}

void StringBurn::skyshotSuddenU() {
  ChainBang("skyshotSuddenB");
}

void StringBurn::skyshotSuddenB() {
  ChainBang(nullptr);
}

void StringBurn::clearWait() {
  GameState::AddInt(GetEngine().Prefs(), keys::MultiSkyShots, 1);
  Report();
}
