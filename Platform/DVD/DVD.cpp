#include "DVD/DVD.h"

#include "Host/ConfinedPath.h"
#include "Host/HostSettings.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The disc's current directory.
const char* const CurrentDir = "/System";

// The entry of Dir named Name: the exact name when it exists, else the first (in
// byte order) whose name matches without regard to letter case.
bool FindEntry(const std::string& Dir, const std::string& Name, std::string& Found) {
  struct stat St;
  if (lstat((Dir + "/" + Name).c_str(), &St) == 0) {
    Found = Name;
    return true;
  }
  DIR* D = opendir(Dir.c_str());
  if (!D) return false;
  bool Any = false;
  while (dirent* E = readdir(D)) {
    if (strcasecmp(E->d_name, Name.c_str()) == 0 && (!Any || Found.compare(E->d_name) > 0)) {
      Found = E->d_name;
      Any = true;
    }
  }
  closedir(D);
  return Any;
}

}  // namespace

bool HostDVDResolvePath(const char* Path, std::string& HostPath) {
  std::string Normal;
  if (!Path || !HostNormalizeConfined(CurrentDir, Path, Normal)) return false;
  std::string Result = HostJoinRoot(HostSettings().Disc, "/");
  size_t I = 1;
  while (I < Normal.size()) {
    size_t J = Normal.find('/', I);
    if (J == std::string::npos) J = Normal.size();
    std::string Found;
    if (!FindEntry(Result, Normal.substr(I, J - I), Found)) return false;
    Result += "/" + Found;
    I = J + 1;
  }
  struct stat St;
  if (stat(Result.c_str(), &St) != 0) return false;
  HostPath.swap(Result);
  return true;
}

bool DVDOpen(const char* FileName, DVDFileInfo* FileInfo) {
  FileInfo->HostFd = -1;
  FileInfo->startAddr = 0;
  FileInfo->length = 0;
  std::string HostPath;
  if (!HostDVDResolvePath(FileName, HostPath)) return false;
  const int Fd = open(HostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return false;
  struct stat St;
  if (fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode) || St.st_size > int64_t(UINT32_MAX)) {
    close(Fd);
    return false;
  }
  FileInfo->HostFd = Fd;
  FileInfo->length = uint32_t(St.st_size);
  return true;
}

bool DVDClose(DVDFileInfo* FileInfo) {
  if (FileInfo->HostFd < 0) return false;
  close(FileInfo->HostFd);
  FileInfo->HostFd = -1;
  return true;
}

int32_t DVDReadPrio(DVDFileInfo* FileInfo, void* Addr, int32_t Length, int32_t Offset, int32_t) {
  if (FileInfo->HostFd < 0 || Length < 0 || Offset < 0) return -1;
  int32_t Done = 0;
  while (Done < Length) {
    const ssize_t N = pread(FileInfo->HostFd, static_cast<char*>(Addr) + Done, size_t(Length - Done), off_t(Offset) + Done);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return -1;
    if (N == 0) break;
    Done += int32_t(N);
  }
  return Done;
}
