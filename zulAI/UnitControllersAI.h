// The AI squads' controllers (package "zulAI"): the suppression the AI
// controller keeps and the infantry controller's berserk state. Their
// formation cache natives come with the formation search. Main thread only.
#pragma once

#include "zulBase/AIUnits.h"

class AUnitControllerAI : public AUnitController {
  DECLARE_CLASS(AUnitControllerAI, AUnitController, 0, "zulAI")

public:
  FLOAT SuppressionLevel;  // 1.0 or more: the squad is suppressed (script keeps it)

  virtual ~AUnitControllerAI() { ConditionalDestroy(); }
  FLOAT GetSuppressionLevelAnalog() override { return SuppressionLevel; }
  BYTE GetSuppressionLevel() override { return SuppressionLevel >= 1.0f ? 1 : 0; }
};

class AUnitControllerAIInfantry : public AUnitControllerAI {
  DECLARE_CLASS(AUnitControllerAIInfantry, AUnitControllerAI, 0, "zulAI")

public:
  FLOAT BerserkStartTime;  // level time; 0 or less: never
  FLOAT BerserkDuration;

  virtual ~AUnitControllerAIInfantry() { ConditionalDestroy(); }
  // Berserk from the start through exactly BerserkDuration seconds.
  INT IsBerserk() override;
};

extern FNativeEntry GzulAIAUnitControllerAINatives[];
DECLARE_NATIVE_LOOKUP(zulAI, AUnitControllerAI)
