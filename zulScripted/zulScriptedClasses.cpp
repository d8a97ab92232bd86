// The zulScripted package's class list and lookup functions.
#include "zulScripted/zulScriptedClasses.h"

#include "Core/Object/Class.h"
#include "zulScripted/TankSpawner.h"
#include "zulScripted/TriggeredScript.h"

// Registration works by calling the three StaticClass accessors for their effect; the returned 3
// is a hand-kept count, so a new class changes both.
const FNativeLookupFunc GzulScriptedNativeLookups[1] = {FindzulScriptedATriggeredScriptNative};

INT RegisterzulScriptedClasses() {
  ATankSpawner::StaticClass();
  ATriggeredScript::StaticClass();
  UTriggeredScriptExportCommandlet::StaticClass();
  return 3;
}
