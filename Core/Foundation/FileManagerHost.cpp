#include "Core/Foundation/FileManagerHost.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "Core/Foundation/Archive.h"
#include "Platform/Host/ConfinedPath.h"

namespace fs = std::filesystem;

namespace {

// Shadow files of open writers carry this in their name; listings skip them.
const char SHADOW_TAG[] = ".vmo-writing-";

bool IsShadowName(const std::string& Name) { return Name.find(SHADOW_TAG) != std::string::npos; }

// The entry of Dir whose name equals Name ignoring ASCII case: the exact one
// when it exists, else the first in sorted order; Name itself when none does.
std::string MatchComponent(const fs::path& Dir, const std::string& Name) {
  std::error_code Ec;
  if (fs::exists(fs::symlink_status(Dir / Name, Ec)))
    return Name;
  std::string Best;
  for (fs::directory_iterator It(Dir, Ec), End; !Ec && It != End; It.increment(Ec)) {
    const std::string Entry = It->path().filename().string();
    if (appStricmp(Entry.c_str(), Name.c_str()) == 0 && (Best.empty() || Entry < Best))
      Best = Entry;
  }
  return Best.empty() ? Name : Best;
}

/*----------------------------------------------------------------------------
  Reader.
----------------------------------------------------------------------------*/

class FArchiveFileReaderHost : public FArchive {
public:
  FArchiveFileReaderHost(FILE* InFile, INT InSize) : File(InFile), Size(InSize) {
    ArIsLoading = 1;
    ArIsPersistent = 1;
  }
  ~FArchiveFileReaderHost() override { Close(); }

  void Serialize(void* V, INT Length) override {
    if (Length <= 0)
      return;
    // A read past the end fills what the file has, zeroes the rest and fails.
    const INT Avail = Pos < Size ? Size - Pos : 0;
    const INT Want = Length < Avail ? Length : Avail;
    size_t Got = 0;
    if (File && Want > 0) {
      if (fseek(File, Pos, SEEK_SET) == 0)
        Got = fread(V, 1, (size_t)Want, File);
    }
    if ((INT)Got < Length) {
      memset((BYTE*)V + Got, 0, (size_t)(Length - (INT)Got));
      ArIsError = 1;
    }
    Pos += (INT)Got;
  }
  void Seek(INT InPos) override { Pos = InPos < 0 ? 0 : InPos; }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return Size; }
  UBOOL Close() override {
    if (File) {
      if (fclose(File) != 0)
        ArIsError = 1;
      File = nullptr;
    }
    return !ArIsError;
  }

private:
  FILE* File;
  INT Size;
  INT Pos = 0;
};

/*----------------------------------------------------------------------------
  Writer.
----------------------------------------------------------------------------*/

class FArchiveFileWriterHost : public FArchive {
public:
  // Shadow empty: append writer on Target itself.
  FArchiveFileWriterHost(FILE* InFile, std::string InTarget, std::string InShadow, INT StartPos)
      : File(InFile), Target(std::move(InTarget)), Shadow(std::move(InShadow)), Pos(StartPos), Size(StartPos) {
    ArIsSaving = 1;
    ArIsPersistent = 1;
  }
  ~FArchiveFileWriterHost() override { Close(); }

  void Serialize(void* V, INT Length) override {
    if (Length <= 0)
      return;
    if (!File || ArIsError) {
      ArIsError = 1;
      return;
    }
    if (fwrite(V, 1, (size_t)Length, File) != (size_t)Length)
      ArIsError = 1;
    Pos += Length;
    if (Pos > Size)
      Size = Pos;
  }
  void Seek(INT InPos) override {
    if (!File || fflush(File) != 0 || fseek(File, InPos, SEEK_SET) != 0)
      ArIsError = 1;
    Pos = InPos;
  }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return Size; }
  void Flush() override {
    if (File && fflush(File) != 0)
      ArIsError = 1;
  }
  UBOOL Close() override {
    if (File) {
      if (fflush(File) != 0)
        ArIsError = 1;
      if (fclose(File) != 0)
        ArIsError = 1;
      File = nullptr;
      if (!Shadow.empty()) {
        std::error_code Ec;
        if (!ArIsError) {
          fs::rename(Shadow, Target, Ec);
          if (Ec)
            ArIsError = 1;
        }
        if (ArIsError)
          fs::remove(Shadow, Ec);
      }
    }
    return !ArIsError;
  }

private:
  FILE* File;
  std::string Target;
  std::string Shadow;
  INT Pos;
  INT Size;
};

// Size of a regular file, or -1 (missing, not a file, or beyond 2 GB).
INT HostFileSize(const std::string& Path) {
  std::error_code Ec;
  const fs::file_status Status = fs::status(Path, Ec);
  if (Ec || !fs::is_regular_file(Status))
    return -1;
  const std::uintmax_t Size = fs::file_size(Path, Ec);
  if (Ec || Size > 0x7FFFFFFFu)
    return -1;
  return (INT)Size;
}

}  // namespace

/*----------------------------------------------------------------------------
  FFileManagerHost.
----------------------------------------------------------------------------*/

FFileManagerHost::FFileManagerHost(const char* InRoot) : Root(InRoot ? InRoot : "") {
  while (Root.size() > 1 && Root.back() == '/')
    Root.pop_back();
}

bool FFileManagerHost::ToHostPath(const TCHAR* Name, std::string& Out) const {
  std::string Path(Name ? Name : "");
  std::replace(Path.begin(), Path.end(), '\\', '/');
  std::string Rooted;
  if (Path.compare(0, 3, "../") == 0)
    Rooted = "/" + Path.substr(3);
  else if (!Path.empty() && Path[0] == '/')
    Rooted = Path;
  else
    Rooted = "/System/" + Path;
  std::string Normal;
  if (!HostNormalizeConfined("/", Rooted, Normal))
    return false;
  // Match each component against the directory that holds it.
  fs::path Host(Root);
  size_t i = 1;
  while (i < Normal.size()) {
    size_t j = Normal.find('/', i);
    if (j == std::string::npos)
      j = Normal.size();
    Host /= MatchComponent(Host, Normal.substr(i, j - i));
    i = j + 1;
  }
  Out = Host.string();
  return true;
}

FArchive* FFileManagerHost::CreateFileReader(const TCHAR* Filename, DWORD ReadFlags, FOutputDevice* Error) {
  std::string Path;
  if (!ToHostPath(Filename, Path))
    return nullptr;
  const INT Size = HostFileSize(Path);
  if (Size < 0)
    return nullptr;
  FILE* File = fopen(Path.c_str(), "rb");
  if (!File)
    return nullptr;
  return new FArchiveFileReaderHost(File, Size);
}

FArchive* FFileManagerHost::CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags, FOutputDevice* Error) {
  std::string Path;
  if (!ToHostPath(Filename, Path))
    return nullptr;
  std::error_code Ec;
  const fs::file_status Status = fs::symlink_status(Path, Ec);
  if (fs::exists(Status)) {
    if (WriteFlags & FWF_NoReplace)
      return nullptr;
    if (fs::is_directory(Status))
      return nullptr;
  }
  if (WriteFlags & FWF_Append) {
    const INT Size = fs::exists(Status) ? HostFileSize(Path) : 0;
    if (Size < 0)
      return nullptr;
    FILE* File = fopen(Path.c_str(), "ab");
    if (!File)
      return nullptr;
    return new FArchiveFileWriterHost(File, Path, std::string(), Size);
  }
  static std::atomic<DWORD> ShadowCount{0};
  const std::string Shadow = Path + SHADOW_TAG + std::to_string(ShadowCount++);
  FILE* File = fopen(Shadow.c_str(), "wb");
  if (!File)
    return nullptr;
  return new FArchiveFileWriterHost(File, Path, Shadow, 0);
}

INT FFileManagerHost::FileSize(const TCHAR* Filename) {
  std::string Path;
  return ToHostPath(Filename, Path) ? HostFileSize(Path) : -1;
}

UBOOL FFileManagerHost::Delete(const TCHAR* Filename, UBOOL RequireExists, UBOOL EvenReadOnly) {
  std::string Path;
  if (!ToHostPath(Filename, Path))
    return 0;
  std::error_code Ec;
  const fs::file_status Status = fs::symlink_status(Path, Ec);
  if (!fs::exists(Status))
    return RequireExists ? 0 : 1;
  if (fs::is_directory(Status))
    return 0;
  return fs::remove(Path, Ec) && !Ec ? 1 : 0;
}

QWORD FFileManagerHost::GetGlobalTime(const TCHAR* Filename) {
  std::string Path;
  if (!ToHostPath(Filename, Path))
    return 0;
  std::error_code Ec;
  const fs::file_time_type Time = fs::last_write_time(Path, Ec);
  if (Ec)
    return 0;
  const auto Ticks = Time.time_since_epoch().count();
  return Ticks ? (QWORD)Ticks : 1;
}

UBOOL FFileManagerHost::SetGlobalTime(const TCHAR* Filename) {
  std::string Path;
  if (!ToHostPath(Filename, Path))
    return 0;
  std::error_code Ec;
  fs::last_write_time(Path, fs::file_time_type::clock::now(), Ec);
  return Ec ? 0 : 1;
}

UBOOL FFileManagerHost::MakeDirectory(const TCHAR* Path, UBOOL Tree) {
  if (Tree)
    return FFileManagerGeneric::MakeDirectory(Path, 1);
  std::string Host;
  if (!ToHostPath(Path, Host))
    return 0;
  std::error_code Ec;
  fs::create_directory(Host, Ec);
  return !Ec && fs::is_directory(fs::symlink_status(Host, Ec)) ? 1 : 0;
}

UBOOL FFileManagerHost::DeleteDirectory(const TCHAR* Path, UBOOL RequireExists, UBOOL Tree) {
  if (Tree)
    return FFileManagerGeneric::DeleteDirectory(Path, RequireExists, 1);
  std::string Host;
  if (!ToHostPath(Path, Host))
    return 0;
  std::error_code Ec;
  if (fs::equivalent(Host, Root, Ec))
    return 0;
  const fs::file_status Status = fs::symlink_status(Host, Ec);
  if (!fs::exists(Status))
    return RequireExists ? 0 : 1;
  if (!fs::is_directory(Status))
    return 0;
  return fs::remove(Host, Ec) && !Ec ? 1 : 0;
}

void FFileManagerHost::FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files, UBOOL Directories) {
  std::string Spec(Wildcard ? Wildcard : "");
  std::replace(Spec.begin(), Spec.end(), '\\', '/');
  const size_t Slash = Spec.rfind('/');
  std::string Dir, Pattern;
  if (Slash == std::string::npos) {
    Pattern = Spec;
  } else {
    Dir = Slash == 0 ? std::string("/") : Spec.substr(0, Slash);
    Pattern = Spec.substr(Slash + 1);
  }
  std::string HostDir;
  if (!ToHostPath(Dir.c_str(), HostDir))
    return;
  std::vector<std::string> Names;
  std::error_code Ec;
  for (fs::directory_iterator It(HostDir, Ec), End; !Ec && It != End; It.increment(Ec)) {
    const std::string Name = It->path().filename().string();
    if (IsShadowName(Name))
      continue;
    std::error_code StatusEc;
    const bool IsDir = fs::is_directory(It->symlink_status(StatusEc));
    if ((IsDir ? Directories : Files) && WildcardMatch(Pattern.c_str(), Name.c_str()))
      Names.push_back(Name);
  }
  std::sort(Names.begin(), Names.end());
  for (const std::string& Name : Names)
    new (Result) FString(Name.c_str());
}

UBOOL FFileManagerHost::SetDefaultDirectory(const TCHAR* Path) {
  DefaultDirectory = Path;
  return 1;
}

FString FFileManagerHost::GetDefaultDirectory() { return DefaultDirectory; }
