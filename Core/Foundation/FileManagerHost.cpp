/*
 * Serves engine file names from a directory tree on the host. ToHostPath turns a name into a host
 * path, and a refused name ends the call with its failure value before the host is asked about it.
 * Readers and writers are archives that own their descriptor, with -1 marking a closed one, so
 * Close may run again from the destructor. Errors gather in ArIsError, which for a shadow writer
 * decides whether Close commits or abandons the new contents.
 */
#include "Core/Foundation/FileManagerHost.h"

#include <algorithm>
#include <vector>

#include "Core/Foundation/Archive.h"
#include "Platform/Host/ConfinedPath.h"
#include "Platform/Host/HostFileSystem.h"
#include "Platform/Host/ShadowFile.h"

namespace {

// Reads a host file by position.
class FArchiveFileReaderHost : public FArchive {
public:
  FArchiveFileReaderHost(int InFd, INT InSize) : Fd(InFd), Size(InSize) {
    ArIsLoading = 1;
    ArIsPersistent = 1;
  }
  ~FArchiveFileReaderHost() override { Close(); }

  void Serialize(void* V, INT Length) override {
    if (Length <= 0)
      return;
    // A read past the end fills what the file has, zeroes the rest and fails.
    const INT Avail = Pos < Size ? Size - Pos : 0;
    // With Size 100, Pos 90 and Length 20, Want is 10: ten bytes are read, ten are zeroed, the
    // error flag is set and Pos ends at 100.
    const INT Want = Length < Avail ? Length : Avail;
    INT Got = 0;
    // A negative result from HostReadAt is clamped to 0, so the zeroing below cannot start before
    // V and Pos cannot move back.
    if (Fd >= 0 && Want > 0)
      Got = (INT)std::max<int64_t>(HostReadAt(Fd, Pos, V, Want), 0);
    if (Got < Length) {
      memset((BYTE*)V + Got, 0, (size_t)(Length - Got));
      ArIsError = 1;
    }
    Pos += Got;
  }
  // No host call is needed because reads pass their own position. A position past the end is kept;
  // the next read then finds nothing available and fails.
  void Seek(INT InPos) override { Pos = InPos < 0 ? 0 : InPos; }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return Size; }
  UBOOL Close() override {
    if (Fd >= 0) {
      if (!HostClose(Fd))
        ArIsError = 1;
      Fd = -1;
    }
    return !ArIsError;
  }

private:
  int Fd;
  INT Size;
  INT Pos = 0;
};

// Writes a host file through a shadow (see Platform/Host/ShadowFile.h), or appends
// to the file itself.
class FArchiveFileWriterHost : public FArchive {
public:
  // Shadow empty: append writer on Target itself.
  FArchiveFileWriterHost(int InFd, std::string InTarget, std::string InShadow, INT StartPos)
      : Fd(InFd), Target(std::move(InTarget)), Shadow(std::move(InShadow)), Pos(StartPos), Size(StartPos) {
    // StartPos is the existing length for an append and 0 for a shadow, so Tell and TotalSize
    // count from the start of the file.
    ArIsSaving = 1;
    ArIsPersistent = 1;
  }
  // Deleting an open writer that has no error commits it just as Close does, but the result of the
  // commit is lost to the caller.
  ~FArchiveFileWriterHost() override { Close(); }

  void Serialize(void* V, INT Length) override {
    if (Length <= 0)
      return;
    // The first error stops all later writes, and so does a closed descriptor.
    if (Fd < 0 || ArIsError) {
      ArIsError = 1;
      return;
    }
    if (!HostWriteAll(Fd, V, Length))
      ArIsError = 1;
    Pos += Length;
    // Size is the furthest point written: after 100 bytes, Seek(0) and a 4-byte write leave Pos at
    // 4 and Size at 100.
    if (Pos > Size)
      Size = Pos;
  }
  void Seek(INT InPos) override {
    if (Fd < 0 || !HostSeek(Fd, InPos))
      ArIsError = 1;
    Pos = InPos;
  }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return Size; }
  UBOOL Close() override {
    if (Fd >= 0) {
      if (Shadow.empty()) {
        if (!HostClose(Fd))
          ArIsError = 1;
      } else if (ArIsError) {
        // The error flag has to be looked at before the commit, which would put incomplete data in
        // Target's place.
        HostAbandonShadow(Fd, Shadow);
      } else if (!HostCommitShadow(Fd, Shadow, Target)) {
        ArIsError = 1;
      }
      Fd = -1;
    }
    return !ArIsError;
  }

private:
  int Fd;
  std::string Target;
  std::string Shadow;
  INT Pos;
  INT Size;
};

// Size of a regular file, or -1 (missing, not a file, or beyond 2 GB).
INT FileSizeOf(const std::string& Path) {
  const int64_t Size = HostFileSize(Path);
  // The range is checked before narrowing to INT: 0x7FFFFFFF still passes, one byte more gives -1.
  return Size < 0 || Size > 0x7FFFFFFF ? -1 : (INT)Size;
}

}  // namespace

FFileManagerHost::FFileManagerHost(const char* InRoot) : Root(InRoot ? InRoot : "") {
  // "/data//" becomes "/data"; the size test keeps a root of "/" from becoming empty.
  while (Root.size() > 1 && Root.back() == '/')
    Root.pop_back();
}

bool FFileManagerHost::ToHostPath(const TCHAR* Name, std::string& Out) const {
  std::string Path(Name ? Name : "");
  std::replace(Path.begin(), Path.end(), '\\', '/');
  // Built by appending: a literal + a temporary string trips GCC 12's false
  // -Wrestrict at -O3.
  std::string Rooted;
  // One leading "../" is taken off, as "System" is the directory names start from. In "../../x"
  // the second one stays, giving "/../x", for the confinement check to judge.
  if (Path.compare(0, 3, "../") == 0) {
    Rooted = "/";
    Rooted.append(Path, 3);
  } else if (!Path.empty() && Path[0] == '/') {
    Rooted = Path;
  } else {
    // An empty name becomes "/System/", so a wildcard without a directory lists System.
    Rooted = "/System/";
    Rooted += Path;
  }
  std::string Normal;
  // The check runs on the engine-side path, before Root is joined on, and Out is left unwritten
  // when it fails.
  if (!HostNormalizeConfined("/", Rooted, Normal))
    return false;
  std::string Spelled;
  HostMatchCase(Root, Normal, Spelled);
  Out = HostJoinRoot(Root, Spelled);
  return true;
}

FArchive* FFileManagerHost::CreateFileReader(const TCHAR* Filename, DWORD ReadFlags, FOutputDevice* Error) {
  std::string Path;
  if (!ToHostPath(Filename, Path))
    return nullptr;
  const INT Size = FileSizeOf(Path);
  // Missing files, directories and files too long for INT all stop here, before anything is
  // opened.
  if (Size < 0)
    return nullptr;
  const int Fd = HostOpenRead(Path);
  if (Fd < 0)
    return nullptr;
  return new FArchiveFileReaderHost(Fd, Size);
}

FArchive* FFileManagerHost::CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags, FOutputDevice* Error) {
  std::string Path;
  if (!ToHostPath(Filename, Path))
    return nullptr;
  const EHostEntry Kind = HostEntryKind(Path);
  if (Kind != EHostEntry::None) {
    if (WriteFlags & FWF_NoReplace)
      return nullptr;
    if (Kind == EHostEntry::Directory)
      return nullptr;
  }
  if (WriteFlags & FWF_Append) {
    // Appending to a missing file starts at 0; an existing one whose size does not fit INT is
    // refused.
    const INT Size = Kind != EHostEntry::None ? FileSizeOf(Path) : 0;
    if (Size < 0)
      return nullptr;
    const int Fd = HostOpenAppend(Path);
    if (Fd < 0)
      return nullptr;
    return new FArchiveFileWriterHost(Fd, Path, std::string(), Size);
  }
  std::string Shadow;
  const int Fd = HostCreateShadow(Path, Shadow);
  if (Fd < 0)
    return nullptr;
  // The non-empty Shadow is what makes the writer's Close commit or abandon instead of simply
  // closing.
  return new FArchiveFileWriterHost(Fd, Path, Shadow, 0);
}

const TCHAR* FFileManagerHost::FileOrigin(const TCHAR* Filename) {
  // An empty file has size 0 and so still has an origin; a directory gives -1 and has none.
  return FileSize(Filename) >= 0 ? "host files" : nullptr;
}

INT FFileManagerHost::FileSize(const TCHAR* Filename) {
  std::string Path;
  return ToHostPath(Filename, Path) ? FileSizeOf(Path) : -1;
}

UBOOL FFileManagerHost::Delete(const TCHAR* Filename, UBOOL RequireExists, UBOOL EvenReadOnly) {
  std::string Path;
  if (!ToHostPath(Filename, Path))
    return 0;
  switch (HostEntryKind(Path)) {
    case EHostEntry::None: return RequireExists ? 0 : 1;
    // HostRemove also serves DeleteDirectory, so directories must be turned away before it is
    // reached.
    case EHostEntry::Directory: return 0;
    case EHostEntry::File: break;
  }
  return HostRemove(Path) ? 1 : 0;
}

QWORD FFileManagerHost::GetGlobalTime(const TCHAR* Filename) {
  std::string Path;
  if (!ToHostPath(Filename, Path))
    return 0;
  return HostModifiedTime(Path);
}

UBOOL FFileManagerHost::SetGlobalTime(const TCHAR* Filename) {
  std::string Path;
  if (!ToHostPath(Filename, Path))
    return 0;
  return HostTouch(Path) ? 1 : 0;
}

UBOOL FFileManagerHost::MakeDirectory(const TCHAR* Path, UBOOL Tree) {
  if (Tree)
    return FFileManagerGeneric::MakeDirectory(Path, 1);
  std::string Host;
  if (!ToHostPath(Path, Host))
    return 0;
  return HostMakeDirectory(Host) ? 1 : 0;
}

UBOOL FFileManagerHost::DeleteDirectory(const TCHAR* Path, UBOOL RequireExists, UBOOL Tree) {
  if (Tree)
    return FFileManagerGeneric::DeleteDirectory(Path, RequireExists, 1);
  std::string Host;
  if (!ToHostPath(Path, Host))
    return 0;
  // The name "/" stands for the root itself, so staying inside the root is not enough to protect
  // it.
  if (HostSameEntry(Host, Root))
    return 0;
  switch (HostEntryKind(Host)) {
    case EHostEntry::None: return RequireExists ? 0 : 1;
    case EHostEntry::File: return 0;
    case EHostEntry::Directory: break;
  }
  return HostRemove(Host) ? 1 : 0;
}

void FFileManagerHost::FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files, UBOOL Directories) {
  std::string Mask(Wildcard ? Wildcard : "");
  std::replace(Mask.begin(), Mask.end(), '\\', '/');
  const size_t Slash = Mask.rfind('/');
  std::string Dir, Pattern;
  if (Slash == std::string::npos) {
    Pattern = Mask;
  } else {
    Dir = Slash == 0 ? std::string("/") : Mask.substr(0, Slash);
    Pattern = Mask.substr(Slash + 1);
  }
  std::string HostDir;
  if (!ToHostPath(Dir.c_str(), HostDir))
    return;
  for (const FHostDirEntry& Entry : HostListDirectory(HostDir)) {
    // Shadows belong to writes still in progress and are not reported as files.
    if (HostIsShadowName(Entry.Name.c_str()))
      continue;
    if ((Entry.IsDirectory ? Directories : Files) && WildcardMatch(Pattern.c_str(), Entry.Name.c_str()))
      new (Result) FString(Entry.Name.c_str());
  }
}

UBOOL FFileManagerHost::SetDefaultDirectory(const TCHAR* Path) {
  // The value is only stored for GetDefaultDirectory; ToHostPath does not consult it, so plain
  // names still resolve under System.
  DefaultDirectory = Path;
  return 1;
}

FString FFileManagerHost::GetDefaultDirectory() { return DefaultDirectory; }
