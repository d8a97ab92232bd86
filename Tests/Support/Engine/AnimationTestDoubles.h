// Doubles of the animation tests: a pawn that records its events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Engine/Actors/Pawn.h"

// Records "<Event>" or "<Event>:<float argument>" for the movement events.
class ATestAnimPawn : public APawn {
  DECLARE_CLASS(ATestAnimPawn, APawn, 0, "EngineTest")

public:
  std::vector<std::string>* Events;
  // Called after each recorded event with its record, when set.
  std::function<void(const std::string&)>* OnEvent;

  virtual ~ATestAnimPawn() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};
