// The victory conditions' registration and script tables.
#include "zulGameplay/VictoryConditions.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

// Registers the two victory condition classes and exposes the base one's texts to script as
// localized properties; the primary condition adds no fields.
IMPLEMENT_CLASS(AzulVictoryCondition)
IMPLEMENT_CLASS(AzulPrimaryVictoryCondition)

BEGIN_SCRIPT_LAYOUT(AzulVictoryCondition)
  SCRIPT_PROPERTY(VictoryTexts, CPF_Localized)
  SCRIPT_PROPERTY(VictoryDescription, CPF_Localized)
END_SCRIPT_LAYOUT(AzulVictoryCondition)
SCRIPT_LAYOUT_EMPTY(AzulPrimaryVictoryCondition)
