// The zulScripted package's names and their lazy registration.
#include "zulScripted/zulScriptedNames.h"

#include "Core/Object/ObjectFlags.h"

// One name list expands twice, first into definitions and then into assignments, so a name added
// to ZULSCRIPTED_NAMES gets both; a counter lets only the first call assign.
#define ZULSCRIPTED_NAME(Name) FName ZULSCRIPTED_##Name;
ZULSCRIPTED_NAMES
#undef ZULSCRIPTED_NAME

namespace {
INT GzulScriptedRegisterNamesCount = 0;
}

void zulScripted_RegisterNames() {
  if (GzulScriptedRegisterNamesCount++ != 0)
    return;
#define ZULSCRIPTED_NAME(Name)            \
  ZULSCRIPTED_##Name = FName(#Name);      \
  ZULSCRIPTED_##Name.SetFlags(RF_Native);
  ZULSCRIPTED_NAMES
#undef ZULSCRIPTED_NAME
}
