// The sample disc's test map: objects of DiscTest.DiscThing (DiscTest.u is
// saved beside it) with values other than the defaults, one referring to
// another.
#pragma once

#include "Core/Foundation/String.h"

class FScriptPackageComposer;

// Composes DiscTest under its own name (so the map's imports name DiscTest),
// creates the map package named after the file's stem, fills it and saves it
// with SavePackage to HostPath (a host path); false with Error on failure.
bool WriteTestMap(const char* HostPath, FScriptPackageComposer& Composer, FString* Error);
