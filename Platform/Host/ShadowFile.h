// Shadow files: a file being replaced is written to a shadow beside it, which is
// renamed over it only once all of it reached the disk, so the file is always
// either the old one or the whole new one, and a failed or abandoned write never
// damages it. The flash memory (NAND) and the host file manager write this way.
#pragma once

#include <string>

// Whether a directory entry's name is that of a shadow (listings skip them). Shadow
// names are longer than any flash name, so no flash path reaches one.
bool HostIsShadowName(const char* Name);

// Creates a new, empty shadow for the host file Target (which need not exist) and
// opens it for reading and writing: its descriptor, with its path in Shadow; -1
// with errno set on failure.
int HostCreateShadow(const std::string& Target, std::string& Shadow);

// Puts the shadow in Target's place: flushes it to the disk, closes Fd, renames it
// over Target and flushes the directory. On failure the shadow is gone, Target is
// untouched and errno tells why (false).
bool HostCommitShadow(int Fd, const std::string& Shadow, const std::string& Target);

// Drops a shadow without committing it: closes Fd (when >= 0) and removes the file.
void HostAbandonShadow(int Fd, const std::string& Shadow);

// Flushes a host directory's entries (a rename or removal in it) to the disk.
void HostSyncDirectory(const std::string& HostDir);

// Removes the shadows below a host directory left by a run that stopped
// mid-write: those of processes no longer running (another run's shadow being
// written at this moment stays).

void HostRemoveStaleShadows(const std::string& Root);

// This process's id: tells it from every other process running at the same time
// (names of files that only this process writes carry it).
unsigned HostProcessId();
