// What the engine fuzz targets share: the engine's classes started from their
// tables on an in-memory disc, with Core and Engine loaded, and the test
// whether an object came from the file under test.
#pragma once

class FTestMemoryFileManager;
class UObject;

// Starts the core, makes Disc the file manager with the engine's package
// paths, starts the engine's classes and loads Core and Engine; aborts naming
// Target when they do not start.
void FuzzStartEngine(FTestMemoryFileManager& Disc, const char* Target);

// Whether Object is in Package (when there is one) or was loaded from File.
bool IsFromFuzzFile(UObject* Object, UObject* Package, const char* File);
