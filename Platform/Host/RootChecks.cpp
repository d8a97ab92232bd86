/*
 * Tries the two roots by using them: listing the disc directory, reading a byte, creating a probe
 * file. File system queries report through an error code rather than by exception, and a failed
 * check returns through Fail, which fills Error if the caller passed one. A disc without packages
 * only yields a warning and still passes.
 */
#include "Platform/Host/RootChecks.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool Fail(std::string* Error, const std::string& Message) {
  if (Error) *Error = Message;
  return false;
}

// The directory can be listed.
bool CanList(const std::string& Path) {
  DIR* D = opendir(Path.c_str());
  if (!D) return false;
  closedir(D);
  return true;
}

}  // namespace

bool HostCheckDiscRoot(const std::string& Disc, std::string* Error, std::string* Warning) {
  std::error_code Ec;
  const fs::file_status Status = fs::status(Disc, Ec);
  if (!fs::exists(Status)) return Fail(Error, "disc root " + Disc + " does not exist");
  if (!fs::is_directory(Status)) return Fail(Error, "disc root " + Disc + " is not a directory");
  if (!CanList(Disc)) return Fail(Error, "disc root " + Disc + " cannot be read: " + strerror(errno));

  const std::string Core = Disc + "/System/Core.u";
  const fs::file_status CoreStatus = fs::status(Core, Ec);
  if (fs::exists(CoreStatus)) {
    if (!fs::is_regular_file(CoreStatus)) return Fail(Error, Core + " cannot be read: not a file");
    const int Fd = open(Core.c_str(), O_RDONLY);
    if (Fd < 0) return Fail(Error, Core + " cannot be read: " + strerror(errno));
    char Byte;
    // Opening can succeed where reading fails, so one byte is read. An empty file gives 0 and
    // passes; errno is saved because close may change it.
    const ssize_t Got = read(Fd, &Byte, 1);
    const int ReadErr = errno;
    close(Fd);
    if (Got < 0) return Fail(Error, Core + " cannot be read: " + strerror(ReadErr));
  }

  bool bPackages = false;
  // The scan stops at the first package found. A missing System folder sets Ec, which ends the
  // loop at once and leads to the warning, not to a failure.
  for (fs::directory_iterator It(Disc + "/System", Ec), End; !Ec && It != End && !bPackages; It.increment(Ec))
    bPackages = It->path().extension() == ".u" && It->is_regular_file(Ec);
  if (!bPackages && Warning) *Warning = "disc " + Disc + " has no script packages (System/*.u)";
  return true;
}

bool HostPrepareFlashRoot(const std::string& Nand, std::string* Error) {
  std::error_code Ec;
  if (fs::exists(Nand, Ec) && !fs::is_directory(Nand, Ec)) return Fail(Error, "flash root " + Nand + " is not a directory");
  fs::create_directories(Nand, Ec);
  if (Ec) return Fail(Error, "flash root " + Nand + " cannot be created: " + Ec.message());
  // Writing is tried, not read from the permission bits, which do not bind every user.
  const std::string Probe = Nand + "/.vmo-write-check";
  // With O_TRUNC instead of O_EXCL, a probe left by an interrupted run does not make the check
  // fail.
  const int Fd = open(Probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (Fd < 0) return Fail(Error, "flash root " + Nand + " cannot be written: " + strerror(errno));
  close(Fd);
  unlink(Probe.c_str());
  return true;
}
