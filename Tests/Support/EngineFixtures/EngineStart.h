// Starts the engine's classes in a process that runs the core (tests and
// benchmarks): registers the engine classes and their by-name natives, makes
// the event names and the sine table, and writes "../System/Core.u" and
// "../System/Engine.u", composed from the tables, through GFileManager. The
// caller points GFileManager at its disc and GPackageSearch at its paths
// first, and loads the packages it needs afterwards. Needs no GoogleTest.
#pragma once

#include "Core/Foundation/String.h"

// False with the failing package and reason in Error.
UBOOL StartEngineClasses(FString* Error);
