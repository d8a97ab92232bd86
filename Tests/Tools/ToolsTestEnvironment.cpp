// The tools' tests that use the object system start the core once per process.
#include "Tests/Support/CoreTestEnvironment.h"

static testing::Environment* const GCoreEnvironment = testing::AddGlobalTestEnvironment(new FCoreTestEnvironment);
