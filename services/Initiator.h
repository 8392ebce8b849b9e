#pragma once
// Makes the service object (ads, review, ...) once per run, from whichever scene comes
// first; a scene loaded again makes nothing (the run's marker is in the game session).

#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class Initiator : public fl::Component {
  FL_COMPONENT(Initiator)
 public:
  std::string AdObj = "Services/AdObj";  // resource path of the service object's template

  void Awake() override;

 private:
  void InitiateHere();
};
