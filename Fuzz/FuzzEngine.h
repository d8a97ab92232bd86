// What the engine fuzz targets share: the engine's classes started from their
// tables on an in-memory disc, with Core and Engine loaded, and the test
// whether an object came from the file under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class FTestMemoryFileManager;
class UObject;

// Starts the core, makes Disc the file manager with the engine's package
// paths, starts the engine's classes and loads Core and Engine; aborts naming
// Target when they do not start.
void FuzzStartEngine(FTestMemoryFileManager& Disc, const char* Target);

// Whether Object is in Package (when there is one) or was loaded from File.
bool IsFromFuzzFile(UObject* Object, UObject* Package, const char* File);

// One execution of an engine target: Data becomes File (a package under the
// maps, named after the file) on Disc and is loaded, with no load left open;
// Use gets each object from the file; BeforeCollect runs before the loaders
// are reset and the objects collected, AfterCollect after; then nothing of
// the file may be left.
void FuzzLoadUseAndCollect(FTestMemoryFileManager& Disc, const char* File, const uint8_t* Data, size_t Size,
                           const std::function<void(UObject*)>& Use,
                           const std::function<void()>& BeforeCollect = nullptr,
                           const std::function<void()>& AfterCollect = nullptr);
