/*
 * Instantiates the service object's template from the first Awake of the run.
 */
#include "services/Initiator.h"

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "state/GameSession.h"

FL_COMPONENT_TYPE(Initiator) {
  type.Field("AdObj", &Initiator::AdObj);
}

void Initiator::Awake() {
  bool& made = Session(GetEngine()).Initiator.FirstBool;
  if (made) return;
  // Marked before instantiating, so an Initiator awakened meanwhile makes no second object.
  made = true;
  InitiateHere();
}

void Initiator::InitiateHere() {
  GetEngine().InstantiateResource(AdObj);
}
