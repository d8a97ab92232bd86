// The mission's victory conditions (package "zulGameplay"): the native field
// layout of the conditions script subclasses; their rules are all script.
#pragma once

#include "zulBase/zulHUD.h"

class AzulVictoryCondition : public AzulBaseVictoryCondition {
  DECLARE_CLASS(AzulVictoryCondition, AzulBaseVictoryCondition, 0, "zulGameplay")

public:
  FString VictoryTexts[3];  // constructed in place with the object
  FString VictoryDescription;

  virtual ~AzulVictoryCondition() { ConditionalDestroy(); }
};

class AzulPrimaryVictoryCondition : public AzulVictoryCondition {
  DECLARE_CLASS(AzulPrimaryVictoryCondition, AzulVictoryCondition, 0, "zulGameplay")

public:
  virtual ~AzulPrimaryVictoryCondition() { ConditionalDestroy(); }
};
