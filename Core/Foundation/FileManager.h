// File managers. Every file the engine reads or writes is reached through
// `GFileManager`, one implementation of `FFileManager`. Managers stack: some wrap
// an inner manager and serve part of the name space themselves, some reach a
// device, `FFileManagerCombined` tries an ordered list, and `FFileManagerError`
// answers every request with failure.
//
// Names are engine paths: "../x" lies under the disc's root, "/x" is absolute,
// any other name lies under "System". Each device manager converts them to its
// own form.
//
// Readers and writers are archives that the caller owns: it reads or writes,
// calls Close, and deletes them.
// - A reader is loading and persistent; Serialize reads at the position and
//   advances it; TotalSize is the file's length; Close is true when no error
//   occurred.
// - A writer is saving and persistent; Flush pushes buffered bytes to the
//   device, Close flushes and closes, ArIsError reports any failure.
// - Managers never hand out a reader whose TotalSize is -1 or a writer whose
//   ArIsError is set at creation.
// No operation writes to an output device: failures are reported by result.
#pragma once

#include "Core/Foundation/String.h"

class FArchive;
class FOutputDevice;

// Bits of the write-flags argument of CreateFileWriter (readers ignore theirs).
enum EFileWriteFlags : DWORD {
  FWF_NoReplace = 0x02,       // no writer when the file already exists
  FWF_EvenIfReadOnly = 0x04,  // write even over a read-only file
  FWF_Append = 0x10,          // keep the contents and write at their end
};

// Results of Copy.
enum ECopyResult : DWORD {
  COPYRES_Ok = 0,
  COPYRES_MiscFail = 1,
  COPYRES_ReadFail = 2,
  COPYRES_WriteFail = 3,
  COPYRES_Canceled = 6,
};

// Progress of a Copy.
class FCopyProgress {
public:
  virtual ~FCopyProgress() = default;
  // Fraction done (0 to 1); 0 asks the copy to stop.
  virtual INT ReportProgress(FLOAT Fraction) = 0;
};

// Progress of a NewCopy: the fraction done.
typedef void (*FCopyCallback)(FLOAT Fraction);

class FFileManager {
public:
  // Managers are long-lived objects; the destructor is virtual only so that a
  // manager made on the heap (tools, tests) can be deleted through the base.
  virtual ~FFileManager() = default;

  virtual void Init(INT Startup) {}
  // A new reader, or null. Error may be null (no messages).
  virtual FArchive* CreateFileReader(const TCHAR* Filename, DWORD ReadFlags = 0, FOutputDevice* Error = nullptr) = 0;
  // A new writer (flags: EFileWriteFlags), or null.
  virtual FArchive* CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags = 0, FOutputDevice* Error = nullptr) = 0;
  // Length in bytes, -1 when the file is not there.
  virtual INT FileSize(const TCHAR* Filename) = 0;
  virtual UBOOL Delete(const TCHAR* Filename, UBOOL RequireExists = 0, UBOOL EvenReadOnly = 0) = 0;
  // 1 on success, 0 on failure.
  virtual UBOOL NewCopy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0,
                        UBOOL Attributes = 0, FCopyCallback Callback = nullptr) = 0;
  // An ECopyResult. Every caller passes 0 for Compress.
  virtual DWORD Copy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0,
                     UBOOL Attributes = 0, DWORD Compress = 0, FCopyProgress* Progress = nullptr) = 0;
  // 1 on success.
  virtual UBOOL Move(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0,
                     UBOOL Attributes = 0) = 0;
  // A time stamp; 0 when the manager keeps none.
  virtual QWORD GetGlobalTime(const TCHAR* Filename) = 0;
  virtual UBOOL SetGlobalTime(const TCHAR* Filename) = 0;
  virtual UBOOL MakeDirectory(const TCHAR* Path, UBOOL Tree = 0) = 0;
  virtual UBOOL DeleteDirectory(const TCHAR* Path, UBOOL RequireExists = 0, UBOOL Tree = 0) = 0;
  // Appends the names (without their directory) that match Wildcard.
  virtual void FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files, UBOOL Directories) = 0;
  virtual UBOOL SetDefaultDirectory(const TCHAR* Path) = 0;
  virtual FString GetDefaultDirectory() = 0;
  // The base directory, "/System".
  virtual const TCHAR* CalcHomeDir();
  // Its third argument as a string.
  virtual FString GetFilename(const TCHAR* Name, INT Unused, const TCHAR* Other);
  // 1 when FileSize is 0 or more: a file of length 0 exists.
  virtual UBOOL Exists(const TCHAR* Filename);
  // The medium that would serve a reader of Filename ("disc", "flash", "packed
  // archive", "host files"), or null when none would. A manager that names no
  // medium of its own answers "files" for a file that exists.
  virtual const TCHAR* FileOrigin(const TCHAR* Filename);
  virtual UBOOL Bloat(const TCHAR* Filename, DWORD Size) { return 0; }
  virtual UBOOL WriteSignature(const TCHAR* Filename, DWORD A, DWORD B) { return 0; }
  virtual UBOOL VerifySignature(const TCHAR* Filename, DWORD A, DWORD B, UBOOL C) { return 0; }
};

// Copy, move and the tree forms of directory creation and deletion, built out
// of the other operations.
//
// A failed copy never deletes a destination that existed before it, and marks
// its writer in error before releasing it, so a writer that commits only on a
// clean close (the host's does) leaves the old file as it was.
class FFileManagerGeneric : public FFileManager {
public:
  // Copies in 4096-byte chunks, calling Callback with 0, the offset of each
  // chunk as a fraction, and 1 (also after a failure).
  UBOOL NewCopy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0,
                UBOOL Attributes = 0, FCopyCallback Callback = nullptr) override;
  // Copies in 32768-byte chunks, reporting whole percents to Progress.
  DWORD Copy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0,
             UBOOL Attributes = 0, DWORD Compress = 0, FCopyProgress* Progress = nullptr) override;
  // Copy, then delete the source (whose result is not consulted); the source
  // stays unless the copy succeeded.
  UBOOL Move(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0,
             UBOOL Attributes = 0) override;
  // The tree form (0 when Tree is 0): creates every prefix of Path ending at a
  // '/' or at its end, except the first (a root or drive) and drives, through
  // the manager's own MakeDirectory(prefix, 0). 1 when at least one creation
  // was asked and none failed; a path without '/' creates nothing (0).
  UBOOL MakeDirectory(const TCHAR* Path, UBOOL Tree = 0) override;
  // The tree form (0 when Tree is 0): deletes the files, then the directories
  // below Path, then Path itself through DeleteDirectory(Path, RequireExists, 0).
  UBOOL DeleteDirectory(const TCHAR* Path, UBOOL RequireExists = 0, UBOOL Tree = 0) override;

  // True for "", "\\", "\\\\", a letter and a colon, "\\\\server" and
  // "\\\\server\\share".
  static UBOOL IsDrive(const TCHAR* Path);
};

// An ordered list of managers, tried from the first: the first success
// answers; FindFiles asks every one; SetDefaultDirectory tells every one.
class FFileManagerCombined : public FFileManagerGeneric {
public:
  // The array is owned by whoever built the combined manager; null and 0 are
  // allowed and filled in later.
  explicit FFileManagerCombined(FFileManager** InManagers = nullptr, INT InCount = 0)
      : Managers(InManagers), Count(InCount) {}

  void Init(INT Startup) override;
  FArchive* CreateFileReader(const TCHAR* Filename, DWORD ReadFlags = 0, FOutputDevice* Error = nullptr) override;
  FArchive* CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags = 0, FOutputDevice* Error = nullptr) override;
  INT FileSize(const TCHAR* Filename) override;
  // The first member's answer that is not null.
  const TCHAR* FileOrigin(const TCHAR* Filename) override;
  UBOOL Delete(const TCHAR* Filename, UBOOL RequireExists = 0, UBOOL EvenReadOnly = 0) override;
  // The first member whose own copy succeeds (the one that holds the source),
  // else the generic copy through the chain's reader and writer (between members).
  DWORD Copy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0, UBOOL Attributes = 0,
             DWORD Compress = 0, FCopyProgress* Progress = nullptr) override;
  // The first member whose own move succeeds: the member that holds the source
  // moves it by its own means (the flash renames in place, where a copy through
  // the chain could not even read a file it keeps unreadable).
  UBOOL Move(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0,
             UBOOL Attributes = 0) override;
  QWORD GetGlobalTime(const TCHAR* Filename) override;
  UBOOL SetGlobalTime(const TCHAR* Filename) override;
  UBOOL MakeDirectory(const TCHAR* Path, UBOOL Tree = 0) override;
  UBOOL DeleteDirectory(const TCHAR* Path, UBOOL RequireExists = 0, UBOOL Tree = 0) override;
  void FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files, UBOOL Directories) override;
  UBOOL SetDefaultDirectory(const TCHAR* Path) override;
  FString GetDefaultDirectory() override;
  UBOOL Bloat(const TCHAR* Filename, DWORD Size) override;

  FFileManager** Managers;
  INT Count;
};

// The null manager: no files, every request fails.
class FFileManagerError : public FFileManager {
public:
  FArchive* CreateFileReader(const TCHAR*, DWORD = 0, FOutputDevice* = nullptr) override { return nullptr; }
  FArchive* CreateFileWriter(const TCHAR*, DWORD = 0, FOutputDevice* = nullptr) override { return nullptr; }
  INT FileSize(const TCHAR*) override { return -1; }
  const TCHAR* FileOrigin(const TCHAR*) override { return nullptr; }
  UBOOL Delete(const TCHAR*, UBOOL = 0, UBOOL = 0) override { return 0; }
  UBOOL NewCopy(const TCHAR*, const TCHAR*, UBOOL = 1, UBOOL = 0, UBOOL = 0, FCopyCallback = nullptr) override {
    return 0;
  }
  DWORD Copy(const TCHAR*, const TCHAR*, UBOOL = 1, UBOOL = 0, UBOOL = 0, DWORD = 0,
             FCopyProgress* = nullptr) override {
    return COPYRES_MiscFail;
  }
  UBOOL Move(const TCHAR*, const TCHAR*, UBOOL = 1, UBOOL = 0, UBOOL = 0) override { return 0; }
  QWORD GetGlobalTime(const TCHAR*) override { return 0; }
  UBOOL SetGlobalTime(const TCHAR*) override { return 0; }
  UBOOL MakeDirectory(const TCHAR*, UBOOL = 0) override { return 0; }
  UBOOL DeleteDirectory(const TCHAR*, UBOOL = 0, UBOOL = 0) override { return 0; }
  void FindFiles(const TCHAR*, TArray<FString>&, UBOOL, UBOOL) override {}
  UBOOL SetDefaultDirectory(const TCHAR*) override { return 0; }
  FString GetDefaultDirectory() override { return FString(); }
};

// The head of the chain; the null manager until core start-up sets it.
extern FFileManager* GFileManager;
// The null manager GFileManager starts on.
extern FFileManagerError FileError;

// File-name pattern test: '*' matches any run of characters, separators
// included; letter case is ignored and '\\' equals '/'. No other wildcard.
UBOOL WildcardMatch(const TCHAR* Pattern, const TCHAR* Name);

// True when Name, put after a directory, stays inside it: no '/', '\\' or
// ':', not ".", and no "..". The empty name is plain. Callers check names that
// come from script, the command line or files before they build paths of them.
UBOOL appIsPlainFileName(const TCHAR* Name);
