// The zulAI package's names and their lazy registration.
#include "zulAI/zulAINames.h"

#include "Core/Object/ObjectFlags.h"

// Expands the ZULAI_NAMES list twice: here to define the FName globals, and in zulAI_RegisterNames
// to fill them on its first call.
#define ZULAI_NAME(Name) FName ZULAI_##Name;
ZULAI_NAMES
#undef ZULAI_NAME

INT GzulAIRegisterNamesCount = 0;

void zulAI_RegisterNames() {
  if (GzulAIRegisterNamesCount++ != 0)
    return;
#define ZULAI_NAME(Name)          \
  ZULAI_##Name = FName(#Name);    \
  ZULAI_##Name.SetFlags(RF_Native);
  ZULAI_NAMES
#undef ZULAI_NAME
}
