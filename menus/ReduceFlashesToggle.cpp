/*
 * Flips a stored setting on a tap and draws one of two pictures to match, reading the setting
 * afresh each time so that the picture follows what is stored.
 */
#include "menus/ReduceFlashesToggle.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "state/ReduceFlashes.h"

FL_COMPONENT_TYPE(ReduceFlashesToggle) {
  type.Field("on", &ReduceFlashesToggle::on)
      .Field("off", &ReduceFlashesToggle::off)
      .Op("Toggle", &ReduceFlashesToggle::Toggle);
}

void ReduceFlashesToggle::OnEnable() {
  Refresh();
}

void ReduceFlashesToggle::Toggle() {
  if (SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnButtonTap();
  ReduceFlashes::Choose(GetEngine().Prefs(), !ReduceFlashes::On(GetEngine().Prefs()));
  Refresh();
}

void ReduceFlashesToggle::Refresh() {
  // Without an image on this object a tap still flips the setting; only the picture is skipped.
  if (auto* image = Owner().GetComponent<fl::Image>())
    image->sprite = ReduceFlashes::On(GetEngine().Prefs()) ? on : off;
}
