// DVD: files on the disc. The disc is a host directory (HostSettings().Disc).
// Paths are absolute from the disc's root or relative to its current directory,
// "/System"; every path resolves inside the root (one that would leave it is
// refused), and names are matched without regard to ASCII letter case.
// Reads here are synchronous.
#pragma once

#include <cstdint>
#include <string>

struct DVDFileInfo {
  uint32_t startAddr;  // not used on this host
  uint32_t length;     // the file's length in bytes
  int HostFd;          // host: the open file, -1 when closed
};

// Opens a regular file of the disc; false when there is none at Path.
bool DVDOpen(const char* FileName, DVDFileInfo* FileInfo);
bool DVDClose(DVDFileInfo* FileInfo);
inline uint32_t DVDGetLength(const DVDFileInfo* FileInfo) { return FileInfo->length; }
// Reads Length bytes at Offset into Addr (fewer at the end of the file). Returns the
// number of bytes read, or -1 for a closed file or a negative offset or length.
// Priority is accepted for the console's interface; reads here are not queued.
int32_t DVDReadPrio(DVDFileInfo* FileInfo, void* Addr, int32_t Length, int32_t Offset, int32_t Priority);
inline int32_t DVDRead(DVDFileInfo* FileInfo, void* Addr, int32_t Length, int32_t Offset) {
  return DVDReadPrio(FileInfo, Addr, Length, Offset, 2);
}

// ---- Host additions ----
// The host path of the disc entry at Path (file or directory), found without regard
// to letter case; false when Path leaves the disc or names nothing.
bool HostDVDResolvePath(const char* Path, std::string& HostPath);
