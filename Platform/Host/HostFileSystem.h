// Host files and directories by host path, for the file manager that stands a host
// directory in for the disc (Core's FFileManagerHost, used by tests and tools).
// Descriptors are POSIX ones; every call reports failure instead of throwing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class EHostEntry { None, File, Directory };

// What Path names, not following a final symbolic link (a link counts as a file).
EHostEntry HostEntryKind(const std::string& Path);
// Size of a regular file (following links), or -1 when it is missing or no file.
int64_t HostFileSize(const std::string& Path);
// Removes a file or an empty directory.
bool HostRemove(const std::string& Path);
// Makes one directory; true when Path is a directory afterwards.
bool HostMakeDirectory(const std::string& Path);
// Whether two paths name the same entry.
bool HostSameEntry(const std::string& A, const std::string& B);
// The last-modification time as a non-zero count of the host clock's ticks; 0 when
// Path is missing.
uint64_t HostModifiedTime(const std::string& Path);
// Sets the last-modification time to now.
bool HostTouch(const std::string& Path);

struct FHostDirEntry {
  std::string Name;
  bool IsDirectory;  // not following a symbolic link
};
// The entries of a directory (without "." and ".."), in byte order of their names.
std::vector<FHostDirEntry> HostListDirectory(const std::string& Path);

// Opens a file for reading, or for appending (created when missing); -1 on failure.
int HostOpenRead(const std::string& Path);
int HostOpenAppend(const std::string& Path);
// Reads up to Length bytes at Offset: the count read (short at the end), -1 on error.
int64_t HostReadAt(int Fd, int64_t Offset, void* Data, int64_t Length);
// Writes all of Data at the file position; false on error.
bool HostWriteAll(int Fd, const void* Data, int64_t Length);
bool HostSeek(int Fd, int64_t Offset);
bool HostClose(int Fd);
