/*
 * Holds the lighting and burning steps that the fuse crackers build their shows on. A derived
 * class calls TakeGauge first, Ignite on contact, BurnFrame every frame and Report at its end;
 * isHited and loopOnce carry the state between them.
 */
#include "play/FuseCracker.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Image.h"
#include "play/Controller.h"
#include "play/Ignition.h"

void FuseCracker::TakeGauge() {
  fillImg = Owner().GetComponent<fl::Image>();
  RecordMarker();
}

void FuseCracker::RecordMarker() {
  if (burnObj) {
    // Must be recorded before burning moves the marker, since BurnStep is given this place every
    // frame.
    xFloat = burnObj->transform.anchoredPosition.x;
    yFloat = burnObj->transform.anchoredPosition.y;
  }
}

bool FuseCracker::Ignite(fl::Collider2D& other, bool fuseSound, bool showMarker) {
  if (!ignition::IsFlame(other)) return false;
  // Tested before isHited is set below, so only the first touch starts the sound.
  if (!isHited && fuseSound)
    if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnStringBurn();
  if (showMarker && burnObj) burnObj->SetActive(true);
  isHited = true;
  ignition::TellLit(GetEngine());
  ignition::FadeLighter(other);
  return true;
}

bool FuseCracker::BurnFrame() {
  if (!isHited || !fillImg || !burnObj) return false;
  bool burnt = ignition::BurnStep(*fillImg, *burnObj, {xFloat, yFloat});
  // loopOnce turns a lasting burnt state into one true result.
  if (!burnt || loopOnce) return false;
  loopOnce = true;
  return true;
}

fl::Object* FuseCracker::Root() const {
  return Owner().Parent();
}

fl::Object* FuseCracker::BodyPicture() const {
  fl::Object* root = Root();
  // The body picture must stay the root's first child.
  return root ? root->Child(0) : nullptr;
}

void FuseCracker::Report() const {
  if (auto* controller = GetEngine().FindObjectOfType<Controller>()) controller->TaskCompleted();
}
