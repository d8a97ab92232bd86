// The zulBase package's names and their lazy registration.
#include "zulBase/zulBaseNames.h"

#include "Core/Object/ObjectFlags.h"

// Expands one name list twice, into empty globals and into a counted function whose first call
// fills them and flags them RF_Native.
#define ZULBASE_NAME(Name) FName ZULBASE_##Name;
ZULBASE_NAMES
#undef ZULBASE_NAME

INT GzulBaseRegisterNamesCount = 0;

void zulBase_RegisterNames() {
  if (GzulBaseRegisterNamesCount++ != 0)
    return;
#define ZULBASE_NAME(Name)            \
  ZULBASE_##Name = FName(#Name);      \
  ZULBASE_##Name.SetFlags(RF_Native);
  ZULBASE_NAMES
#undef ZULBASE_NAME
}
