#include "services/Initiator.h"

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"

FL_COMPONENT_TYPE(Initiator) {
  type.Field("AdObj", &Initiator::AdObj);
}

void Initiator::Awake() {
  if (FirstBool) return;
  FirstBool = true;
  InitiateHere();
}

void Initiator::InitiateHere() {
  GetEngine().InstantiateResource(AdObj);
}
