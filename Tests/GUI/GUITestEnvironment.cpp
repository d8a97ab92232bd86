// Every GUITests process starts the core itself and shuts it down.
#include "Tests/Support/CoreTestEnvironment.h"

static testing::Environment* const GCoreEnvironment = testing::AddGlobalTestEnvironment(new FCoreTestEnvironment);
