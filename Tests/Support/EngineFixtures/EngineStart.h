// Starts the engine's classes in a process that runs the core (tests and
// benchmarks): registers the engine classes and their by-name natives, makes
// the event names and the sine table, and writes "../System/Core.u" and
// "../System/Engine.u", composed from the tables, through GFileManager. The
// caller points GFileManager at its disc and GPackageSearch at its paths
// first, and loads the packages it needs afterwards. Needs no GoogleTest.
#pragma once

#include <functional>
#include <string>

#include "Core/Foundation/String.h"

// False with the failing package and reason in Error.
UBOOL StartEngineClasses(FString* Error);
// StartEngineClasses but for its last step: the loaders already made stay, so
// packages loaded before keep their objects as they are.
UBOOL StartEngineClassesKeepingLoaders(FString* Error);

// Writes file Filename through GFileManager with a composed package. The first call
// for Key in the process runs Compose (which saves the package to Filename, or gives
// false with the reason) and keeps the file's bytes; later calls for Key write those
// bytes again without composing, which is most of a test case's set-up. Key must name
// everything the composition depends on that changes within a process; every case
// then loads what the first composition gave, as it does when it runs alone.
UBOOL WriteComposedPackage(const std::string& Key, const TCHAR* Filename,
                           const std::function<UBOOL(FString*)>& Compose, FString* Error);
// "../System/<Package>.u", package Package composed from its registered tables (which
// do not change within a process) by WriteComposedPackage.
UBOOL WriteComposedTablePackage(const TCHAR* Package, FString* Error);
