// Every ScriptTests process starts the core itself and shuts it down.
#include "CoreTestEnvironment.h"

static testing::Environment* const GCoreEnvironment = testing::AddGlobalTestEnvironment(new FCoreTestEnvironment);
