/*
 * Adds the frame's share of RotateSpeed to the rotation, so the turn keeps its pace whatever the
 * frame rate.
 */
#include "menus/LoadingVectorRotator.h"

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/documents/Describe.h"

FL_COMPONENT_TYPE(LoadingVectorRotator) {
  type.Field("RotateSpeed", &LoadingVectorRotator::RotateSpeed);
}

void LoadingVectorRotator::Update() {
  GetTransform().rotation += RotateSpeed * GetEngine().GetTime().deltaTime;
}
