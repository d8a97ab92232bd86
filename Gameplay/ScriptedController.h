// The scripted controller (package "Gameplay"): an AI controller whose logic
// is entirely script.
#pragma once

#include "Engine/Actors/Controller.h"

class AScriptedController : public AAIController {
  DECLARE_CLASS(AScriptedController, AAIController, 0x4, "Gameplay")

public:
  virtual ~AScriptedController() { ConditionalDestroy(); }
};
