// The seed writers of FuzzSeeds, by target.
#pragma once

#include <filesystem>
#include <string>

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
