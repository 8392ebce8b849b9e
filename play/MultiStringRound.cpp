/*
 * Burns one string and shares its progress through the MultiFlower, by which the strings know of
 * one another. A flame lights the string and registers it there; Update empties its gauge, sets
 * the flower turning and starts the delayed chain of disableAfter, smokeDisableWait and clearWait.
 * That last step is scheduled just by the string that lastObj names, so the turn is reported once
 * however many were lit.
 */
#include "play/MultiStringRound.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Image.h"
#include "play/Controller.h"
#include "play/Effects.h"
#include "play/Ignition.h"
#include "play/MultiFlower.h"

FL_COMPONENT_TYPE(MultiStringRound) {
  type.Field("stringBurn", &MultiStringRound::stringBurn)
      .Field("flowerParti", &MultiStringRound::flowerParti)
      .Field("smokeParti", &MultiStringRound::smokeParti)
      .Op("disableAfter", &MultiStringRound::disableAfter)
      .Op("smokeDisableWait", &MultiStringRound::smokeDisableWait)
      .Op("soundOffWait", &MultiStringRound::soundOffWait)
      .Op("clearWait", &MultiStringRound::clearWait);
}

MultiFlower* MultiStringRound::Flower() {
  return GetEngine().FindObjectOfType<MultiFlower>();
}

void MultiStringRound::Start() {
  effects::Show(stringBurn.Get(), false);
}

void MultiStringRound::OnTriggerEnter2D(fl::Collider2D& other) {
  if (!ignition::IsFlame(other)) return;
  MultiFlower* flower = Flower();
  // A turning flower refuses new strings; those already alight burn on to their end.
  if (!flower || flower->canRotate) return;
  effects::Show(stringBurn.Get(), true);
  // With its trigger off, the string can't be lit and counted twice.
  if (auto* own = Owner().GetComponent<fl::Collider2D>()) own->SetEnabled(false);
  canBehave = true;
  ignition::TellLit(GetEngine());
  ++flower->stringCount;
  if (flower->stringCount == 3) ignition::FadeLighter(other);
  flower->lastObj = &Owner();
  if (flower->stringCount == 1)
    if (auto* sound = GetEngine().FindObjectOfType<SoundManager>())
      sound->OnStringBurn(flower->fuseClip);
}

void MultiStringRound::Update() {
  if (!canBehave) return;
  auto* gauge = Owner().GetComponent<fl::Image>();
  if (!gauge) return;
  gauge->SetFillAmount(fl::MoveTowards(gauge->FillAmount(), 0.0f, 0.005f));
  // MoveTowards lands exactly on 0, so comparing the fill for equality works; loopOnce keeps later
  // frames from starting the chain again.
  if (gauge->FillAmount() != 0.0f || loopOnce) return;
  loopOnce = true;
  if (MultiFlower* flower = Flower()) flower->canRotate = true;
  effects::Show(stringBurn.Get(), false);
  effects::Play(flowerParti.Get());
  effects::Play(smokeParti.Get());
  Invoke(&MultiStringRound::disableAfter, 7.0f);
}

void MultiStringRound::disableAfter() {
  effects::Play(smokeParti.Get());
  Invoke(&MultiStringRound::smokeDisableWait, 1.5f);
  if (MultiFlower* flower = Flower()) flower->isFinished = true;
}

void MultiStringRound::smokeDisableWait() {
  effects::Stop(flowerParti.Get());
  Invoke(&MultiStringRound::soundOffWait, 0.5f);
  MultiFlower* flower = Flower();
  // lastObj is final by now, as no string can be lit once the flower turns. The delays add up to 7
  // + 1.5 + 4 = 12.5 s after the fuse has burnt.
  if (flower && flower->lastObj == &Owner()) Invoke(&MultiStringRound::clearWait, 4.0f);
}

void MultiStringRound::soundOffWait() {
  // Reached 7 + 1.5 + 0.5 = 9 s after this string's fuse has burnt.
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->StopString();
}

void MultiStringRound::clearWait() {
  if (auto* controller = GetEngine().FindObjectOfType<Controller>()) controller->TaskCompleted();
}
