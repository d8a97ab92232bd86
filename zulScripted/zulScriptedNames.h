// The names of the script events that the zulScripted package's native code
// raises: one FName global ZULSCRIPTED_<Name> each, empty until the first
// call of zulScripted_RegisterNames. The waits that read them call it at
// entry.
#pragma once

#include "Core/Foundation/Name.h"

#define ZULSCRIPTED_NAMES ZULSCRIPTED_NAME(GetAbsoluteTime)

#define ZULSCRIPTED_NAME(Name) extern FName ZULSCRIPTED_##Name;
ZULSCRIPTED_NAMES
#undef ZULSCRIPTED_NAME

// Registers the names on the first call; later calls do nothing.
void zulScripted_RegisterNames();
