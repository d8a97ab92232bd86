// The zulGameplay package's class list.
#include "zulGameplay/zulGameplayClasses.h"

#include "Core/Object/Class.h"
#include "zulGameplay/VictoryConditions.h"

// Registers the package's two victory condition classes and returns their number.
INT RegisterzulGameplayClasses() {
  AzulVictoryCondition::StaticClass();
  AzulPrimaryVictoryCondition::StaticClass();
  return 2;
}
