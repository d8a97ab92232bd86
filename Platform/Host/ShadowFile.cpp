/*
 * Replaces files through a temporary sibling: HostCreateShadow names and opens it, the caller
 * writes to the descriptor, then HostCommitShadow or HostAbandonShadow ends it. The process id and
 * serial in the name keep writers apart and let HostRemoveStaleShadows decide later whether the
 * writer is still alive.
 */
#include "Platform/Host/ShadowFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

const char ShadowPrefix[] = ".vmo-shadow-";

std::string ParentOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? std::string("/") : Path.substr(0, Slash);
}

// Whether the process that named a shadow ("<prefix><name>.<pid>.<serial>") still
// runs. A name without a readable id counts as left behind.
bool ShadowWriterRuns(const std::string& Name) {
  // The fields are found from the right, since the target's name may hold dots itself:
  // ".vmo-shadow-save.bin.4321.7" gives "4321".
  const size_t Last = Name.rfind('.');
  const size_t Before = Last == std::string::npos || Last == 0 ? std::string::npos : Name.rfind('.', Last - 1);
  if (Before == std::string::npos) return false;
  const std::string Digits = Name.substr(Before + 1, Last - Before - 1);
  // At most nine digits keeps the value within a 32-bit pid.
  if (Digits.empty() || Digits.size() > 9 || Digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const pid_t Pid = pid_t(std::stol(Digits));
  // This process's own id counts as left over from an earlier run that had the same id, so the
  // sweep belongs before this process opens shadows of its own.
  if (Pid <= 0 || Pid == getpid()) return false;
  // Signal 0 only tests for existence; EPERM means the process exists but belongs to another user.
  return kill(Pid, 0) == 0 || errno == EPERM;
}

}  // namespace

bool HostIsShadowName(const char* Name) { return strncmp(Name, ShadowPrefix, sizeof(ShadowPrefix) - 1) == 0; }

int HostCreateShadow(const std::string& Target, std::string& Shadow) {
  static std::atomic<unsigned> Serial{0};
  const size_t Slash = Target.rfind('/');
  const std::string Dir = Slash == std::string::npos ? std::string() : Target.substr(0, Slash + 1);
  const std::string Name = Slash == std::string::npos ? Target : Target.substr(Slash + 1);
  // Staying in the target's directory keeps the later rename within one directory.
  Shadow = Dir + ShadowPrefix + Name + "." + std::to_string(getpid()) + "." + std::to_string(++Serial);
  return open(Shadow.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

bool HostCommitShadow(int Fd, const std::string& Shadow, const std::string& Target) {
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  if (fsync(Fd) != 0) {
    const int Err = errno;
    HostAbandonShadow(Fd, Shadow);
    errno = Err;
    return false;
  }
  if (close(Fd) != 0) {
    const int Err = errno;
    // Passes -1 because the descriptor must not be closed a second time.
    HostAbandonShadow(-1, Shadow);
    errno = Err;
    return false;
  }
  if (rename(Shadow.c_str(), Target.c_str()) != 0) {
    const int Err = errno;
    HostAbandonShadow(-1, Shadow);
    errno = Err;
    return false;
  }
  HostSyncDirectory(ParentOf(Target));
  return true;
}

void HostSyncDirectory(const std::string& HostDir) {
  const int Fd = open(HostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  fsync(Fd);
  close(Fd);
}

void HostAbandonShadow(int Fd, const std::string& Shadow) {
  if (Fd >= 0) close(Fd);
  unlink(Shadow.c_str());
}

unsigned HostProcessId() { return unsigned(getpid()); }

void HostRemoveStaleShadows(const std::string& Root) {
  namespace fs = std::filesystem;
  std::error_code Ec;
  std::vector<fs::path> Stale;
  for (fs::recursive_directory_iterator It(Root, Ec), End; !Ec && It != End; It.increment(Ec)) {
    const std::string Name = It->path().filename().string();
    if (It->is_regular_file(Ec) && HostIsShadowName(Name.c_str()) && !ShadowWriterRuns(Name)) Stale.push_back(It->path());
  }
  // Removal waits until the walk is over, so the iterator never runs over a directory being
  // changed.
  for (const fs::path& P : Stale) fs::remove(P, Ec);
}
