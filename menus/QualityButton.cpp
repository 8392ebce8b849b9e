/*
 * Moves the stored drawing level on by one per tap and shows its name; the level is read from the
 * preferences each time, with no copy kept here.
 */
#include "menus/QualityButton.h"

#include <string>

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Text.h"
#include "state/DrawingQuality.h"

FL_COMPONENT_TYPE(QualityButton) {
  type.Field("caption", &QualityButton::caption).Op("Cycle", &QualityButton::Cycle);
}

void QualityButton::OnEnable() {
  Refresh();
}

void QualityButton::Cycle() {
  if (SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnButtonTap();
  fl::Engine& engine = GetEngine();
  DrawingQuality::Choose(engine, DrawingQuality::Next(DrawingQuality::Stored(engine.Prefs())));
  // The caption is read back from the preferences, so this has to follow Choose.
  Refresh();
}

void QualityButton::Refresh() {
  if (fl::Text* text = caption.Get())
    text->SetText(DrawingQuality::Name(DrawingQuality::Stored(GetEngine().Prefs())));
}
