// A file manager over a host directory, for tests and tools. The directory
// stands for the disc's root: "../x" and "/x" name root/x, any other name
// root/System/x; '\\' counts as '/'. A name that would leave the root is
// refused (no file). Each component is matched without regard to letter case
// when no entry has its exact spelling.
//
// A writer (without FWF_Append) writes to a shadow file beside its target and
// renames it over the target when it closes without error, so the old file is
// untouched until then and a failed or abandoned write never damages it.
// Closing a writer in error, or deleting one whose ArIsError is set, drops
// the shadow. An append writer writes to the file itself.
#pragma once

#include <string>

#include "Core/Foundation/FileManager.h"

class FFileManagerHost : public FFileManagerGeneric {
public:
  // Root: the host directory that stands for the disc's root.
  explicit FFileManagerHost(const char* InRoot);

  FArchive* CreateFileReader(const TCHAR* Filename, DWORD ReadFlags = 0, FOutputDevice* Error = nullptr) override;
  FArchive* CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags = 0, FOutputDevice* Error = nullptr) override;
  INT FileSize(const TCHAR* Filename) override;
  const TCHAR* FileOrigin(const TCHAR* Filename) override;
  UBOOL Delete(const TCHAR* Filename, UBOOL RequireExists = 0, UBOOL EvenReadOnly = 0) override;
  QWORD GetGlobalTime(const TCHAR* Filename) override;
  UBOOL SetGlobalTime(const TCHAR* Filename) override;
  // Creating a directory that exists succeeds.
  UBOOL MakeDirectory(const TCHAR* Path, UBOOL Tree = 0) override;
  // Only an empty directory is removed (the tree form empties it first); a
  // missing one counts as removed unless RequireExists. The root stays.
  UBOOL DeleteDirectory(const TCHAR* Path, UBOOL RequireExists = 0, UBOOL Tree = 0) override;
  // The wildcard's directory (before its last '/') follows the path rules; its
  // pattern is matched by WildcardMatch. Names come in sorted order; symbolic
  // links count as files.
  void FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files, UBOOL Directories) override;
  UBOOL SetDefaultDirectory(const TCHAR* Path) override;
  FString GetDefaultDirectory() override;

  // The host path of an engine name; false when it would leave the root.
  bool ToHostPath(const TCHAR* Name, std::string& Out) const;

private:
  std::string Root;
  FString DefaultDirectory;
};
