/*
 * Wraps std::filesystem for questions about paths and POSIX descriptors for file contents.
 * Failures come back as a return value: the filesystem calls take an error_code, and the read and
 * write loops check each system call. The descriptors from the two open functions belong to the
 * caller, who ends them with HostClose.
 */
#include "Platform/Host/HostFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

EHostEntry HostEntryKind(const std::string& Path) {
  std::error_code Ec;
  const fs::file_status Status = fs::symlink_status(Path, Ec);
  // A status that could not be read counts as not existing, so an error gives None. A link whose
  // target is gone still gives File.
  if (!fs::exists(Status)) return EHostEntry::None;
  return fs::is_directory(Status) ? EHostEntry::Directory : EHostEntry::File;
}

int64_t HostFileSize(const std::string& Path) {
  std::error_code Ec;
  const fs::file_status Status = fs::status(Path, Ec);
  if (Ec || !fs::is_regular_file(Status)) return -1;
  const std::uintmax_t Size = fs::file_size(Path, Ec);
  return Ec ? -1 : int64_t(Size);
}

bool HostRemove(const std::string& Path) {
  std::error_code Ec;
  // Removing a missing path is no error to the library but returns false, so the result is true
  // only when something was removed.
  return fs::remove(Path, Ec) && !Ec;
}

bool HostMakeDirectory(const std::string& Path) {
  std::error_code Ec;
  fs::create_directory(Path, Ec);
  // A directory that exists already is no error. The second test does not follow links, so a link
  // to a directory gives false.
  return !Ec && fs::is_directory(fs::symlink_status(Path, Ec));
}

bool HostSameEntry(const std::string& A, const std::string& B) {
  std::error_code Ec;
  return fs::equivalent(A, B, Ec) && !Ec;
}

uint64_t HostModifiedTime(const std::string& Path) {
  std::error_code Ec;
  const fs::file_time_type Time = fs::last_write_time(Path, Ec);
  if (Ec) return 0;
  const auto Ticks = Time.time_since_epoch().count();
  // Zero is kept for failure, so a time of exactly zero ticks becomes 1. A negative count wraps to
  // a large non-zero value.
  return Ticks ? uint64_t(Ticks) : 1;
}

bool HostTouch(const std::string& Path) {
  std::error_code Ec;
  fs::last_write_time(Path, fs::file_time_type::clock::now(), Ec);
  return !Ec;
}

std::vector<FHostDirEntry> HostListDirectory(const std::string& Path) {
  std::vector<FHostDirEntry> Entries;
  std::error_code Ec;
  // A directory that cannot be opened gives an empty list; an error midway ends the loop and keeps
  // the entries read so far.
  for (fs::directory_iterator It(Path, Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code StatusEc;
    Entries.push_back({It->path().filename().string(), fs::is_directory(It->symlink_status(StatusEc))});
  }
  std::sort(Entries.begin(), Entries.end(),
            [](const FHostDirEntry& A, const FHostDirEntry& B) { return A.Name < B.Name; });
  return Entries;
}

int HostOpenRead(const std::string& Path) { return open(Path.c_str(), O_RDONLY | O_CLOEXEC); }

int HostOpenAppend(const std::string& Path) {
  return open(Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

int64_t HostReadAt(int Fd, int64_t Offset, void* Data, int64_t Length) {
  int64_t Done = 0;
  while (Done < Length) {
    // pread takes the offset itself and leaves the descriptor's file position where it was.
    const ssize_t N = pread(Fd, static_cast<char*>(Data) + Done, size_t(Length - Done), off_t(Offset + Done));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return -1;
    // End of file. Asking for 100 bytes at offset 950 of a 1000-byte file returns 50.
    if (N == 0) break;
    Done += N;
  }
  return Done;
}

bool HostWriteAll(int Fd, const void* Data, int64_t Length) {
  int64_t Done = 0;
  while (Done < Length) {
    // One write may take only part of the data, so the loop goes on from Done. After a failure the
    // bytes already written stay in the file.
    const ssize_t N = write(Fd, static_cast<const char*>(Data) + Done, size_t(Length - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += N;
  }
  return true;
}

bool HostSeek(int Fd, int64_t Offset) { return lseek(Fd, off_t(Offset), SEEK_SET) == off_t(Offset); }

bool HostClose(int Fd) { return close(Fd) == 0; }
