// The zulEnvironment package's registration: the start-up (Launch/Life.cpp),
// the disc builder and the tests call it once the object system runs, after
// zulMP's. The package has native classes but no natives, so no lookup.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// Registers every class of the package through its StaticClass accessor;
// returns their number.
INT RegisterzulEnvironmentClasses();
