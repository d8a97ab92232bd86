// The packed archive and the load that the recording target replays, shared
// with FuzzSeeds, which records that load for the first inputs.
#pragma once

#include <string>
#include <vector>

class FFileManagerArc;

extern const char* const GFuzzArchivePath;    // "../Vmo.umd"
extern const char* const GFuzzRecordingPath;  // "../Fuzz.lin"

// The archive's bytes: three items of patterned bytes.
std::string FuzzRecordingArchive();
// A load as the package code makes one: several items open at once, seeks back
// and forth, reads of every size, one past an item's end. Answers what each
// read gave, and "error" for each reader left with its error flag.
std::vector<std::string> FuzzRecordingLoad(FFileManagerArc& Arc);
