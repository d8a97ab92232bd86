// An in-memory file manager for tests of managers that sit on an inner one.
// Files are byte strings under their exact engine names (compared without
// regard to letter case). Readers count the seeks that move them and can be
// made to fail; writers store their bytes when they close without error.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/FileManager.h"

class FTestMemoryFileManager : public FFileManagerGeneric {
public:
  struct FStats {
    int Readers = 0;      // readers handed out
    int Seeks = 0;        // seeks that moved a reader
    int Reads = 0;        // Serialize calls
    long long Bytes = 0;  // bytes read
  };

  void SetFile(const std::string& Name, const std::string& Bytes);
  void SetFile(const std::string& Name, std::string&& Bytes);
  bool HasFile(const std::string& Name) const;
  std::string GetFile(const std::string& Name) const;
  // Reads of this file that touch the bytes [From, To) fail (error flag,
  // zeros).
  void FailReadsIn(const std::string& Name, int From, int To);
  // Statistics of the readers of one file.
  FStats& Stats(const std::string& Name);
  // CreateFileWriter answers null.
  bool bRefuseWriters = false;
  int InitCalls = 0;
  int LastInitFlag = -1;

  void Init(INT Startup) override {
    InitCalls++;
    LastInitFlag = Startup;
  }
  FArchive* CreateFileReader(const TCHAR* Filename, DWORD ReadFlags = 0, FOutputDevice* Error = nullptr) override;
  FArchive* CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags = 0, FOutputDevice* Error = nullptr) override;
  INT FileSize(const TCHAR* Filename) override;
  UBOOL Delete(const TCHAR* Filename, UBOOL RequireExists = 0, UBOOL EvenReadOnly = 0) override;
  QWORD GetGlobalTime(const TCHAR* Filename) override { return 0; }
  UBOOL SetGlobalTime(const TCHAR* Filename) override { return 0; }
  UBOOL MakeDirectory(const TCHAR* Path, UBOOL Tree = 0) override { return 1; }
  UBOOL DeleteDirectory(const TCHAR* Path, UBOOL RequireExists = 0, UBOOL Tree = 0) override { return 1; }
  // Names whose text matches the wildcard (WildcardMatch), whole names.
  void FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files, UBOOL Directories) override;
  UBOOL SetDefaultDirectory(const TCHAR* Path) override { return 0; }
  FString GetDefaultDirectory() override { return FString(); }

  struct FLess {
    bool operator()(const std::string& A, const std::string& B) const;
  };
  struct FFile {
    std::shared_ptr<std::string> Bytes = std::make_shared<std::string>();
    int FailFrom = -1, FailTo = -1;
    std::shared_ptr<FStats> Stats = std::make_shared<FStats>();
  };
  std::map<std::string, FFile, FLess> Files;
};
