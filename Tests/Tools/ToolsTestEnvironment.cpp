// The tools' tests that use the object system start the core once per process.
#include "CoreTestEnvironment.h"

static testing::Environment* const GCoreEnvironment = testing::AddGlobalTestEnvironment(new FCoreTestEnvironment);
