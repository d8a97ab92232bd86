// The seed writers of FuzzSeeds, by target.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

class FTestMemoryFileManager;
class UObject;

// Writes Bytes as the seed Name of Target.
void WriteSeed(const char* Target, const std::string& Name, const std::string& Bytes);
std::string ReadSeedFile(const std::filesystem::path& Path);

// The seeds of every target but the package target, from the builders and the
// sample disc at Disc.
void OtherSeeds(const std::filesystem::path& Disc);

// The seeds of the engine package target: small packages of engine objects
// written by the engine's own saver, among them damage the loaders refuse or
// mend. Starts the engine's classes on an in-memory disc of its own.
void EngineSeeds();

// The seeds of the terrain target: the sample disc's outdoor map at Disc and
// terrain packages from the kit's writer, whole and damaged.
void TerrainSeeds(const std::filesystem::path& Disc);
// The package Fill makes in a new package, saved by the engine's saver, as
// seed Name of Target; its objects are let go afterwards. Only while the
// engine seeds are written.
void SavedSeed(FTestMemoryFileManager& Disc, const char* Name, const std::function<void(UObject*)>& Fill,
               const char* Target = "EnginePackageFuzz");

// The emitter and font targets' packages made by the engine's saver (called
// by EngineSeeds), and the seeds of the emitter, font and physics asset
// targets from the sample disc at Disc.
void SceneEngineSeeds(FTestMemoryFileManager& Disc);
void SceneDiscSeeds(const std::filesystem::path& Disc);

// Seeds of the platform services' targets: caption scripts, and cues in their
// legacy stored forms for the engine package target.
void PlatformSeeds(const std::filesystem::path& Disc);
