// Files in the console's flash memory: profiles, save games, user configuration
// and temporary files, in the title's own data directory.
//
// Engine names become flash paths relative to the title's data directory
// (FileUtilsOrb::ToNandFilename): "../x" becomes "<T>/x", "/x" stays as it is,
// any other name becomes "<T>/System/x", where <T> is "G" for the first game
// of the compilation and "S" for the second. Flash files are not trusted: every
// length, count and position read from the flash is checked before use.
#pragma once

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/FileManager.h"
#include "Platform/NAND/NAND.h"
#include "Core/Foundation/String.h"

class FOutputDevice;

// 1 when the disc is the first game of the compilation; picks the flash title
// folder ("G" or "S").
extern INT GIsGWF42;

// Flash-path helpers of the platform layer.
namespace FileUtilsOrb {
// The flash path of an engine name. The title letter is fixed at the first call.
void ToNandFilename(const TCHAR* Name, FString& Out);
// Changes the flash library's current directory: an absolute directory as it
// is, any other relative to the title's data directory ("" is the data
// directory itself). True on success.
UBOOL NandChDir(const TCHAR* Directory);
// Opens the flash file at Path (absolute, or relative to the data directory)
// in an access mode; the current directory is the data directory again
// afterwards. True on success.
UBOOL GetNANDFileInfo(const TCHAR* Path, NANDFileInfo* Info, BYTE Access);
// Forgets the title letter so that the next conversion works it out again
// (tests only: in the program it is fixed for the whole run).
void ResetNandPrefix();
}  // namespace FileUtilsOrb

// Reads one flash file. The flash file's own pointer is moved only when a read
// does not start where the last one ended.
class FArchiveFileReaderOrbNAND : public FArchive {
public:
  FArchiveFileReaderOrbNAND(const TCHAR* Filename, FOutputDevice* InError);
  ~FArchiveFileReaderOrbNAND() override;

  // Reads at the position. Bytes past the end of the file read as zeros (the
  // read cache asks for whole blocks); a flash failure sets ArIsError.
  void Serialize(void* V, INT Length) override;
  void Seek(INT InPos) override { Pos = InPos; }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return Size; }
  INT Precache(INT) override { return 0; }
  UBOOL Close() override;

protected:
  NANDFileInfo FileInfo;
  FOutputDevice* Error;  // kept; never written to
  INT Size = -1;
  INT Pos = 0;
  INT FilePos = 0;  // where the flash file's pointer stands
  UBOOL bOpen = 0;
};

// Writes one flash file through a 16 KB buffer.
//
// A rewrite replaces the whole file: the new file holds exactly what was
// written, whatever its old length. Until the first bytes reach the flash the
// file is only held open with its contents kept, so a writer that fails or is
// closed in error before then leaves the old file as it was. Once bytes have
// gone out, the flash library has no way to drop them: closing commits them.
// An append writer keeps the contents and writes at their end. Either way the
// flash library commits the file only when it is closed, so a write that is
// cut off (power loss, crash) leaves the old file intact.
class FArchiveFileWriterOrbNAND : public FArchive {
public:
  // Opens (creating when missing) the file; ArIsError tells whether it worked.
  FArchiveFileWriterOrbNAND(const TCHAR* Filename, FOutputDevice* InError, INT InPos, UBOOL bAppend);
  ~FArchiveFileWriterOrbNAND() override;

  void Serialize(void* V, INT Length) override;
  void Flush() override;
  // Writes what is buffered, then moves the file pointer. A failure is
  // reported to the error device, when there is one.
  void Seek(INT InPos) override;
  INT Tell() override { return Pos; }
  INT TotalSize() override { return Size; }
  // Writes what is buffered and closes (commits) the file; true when no error
  // occurred. A writer already in error writes nothing more.
  UBOOL Close() override;

  enum { BUFFER_SIZE = 16384 };

protected:
  // Before the first write of a rewrite, swaps the handle that kept the old
  // contents for one that starts the file empty.
  UBOOL BeginRewrite();

  NANDFileInfo FileInfo;
  FString FlashPath;
  FOutputDevice* Error;
  INT Size = -1;  // length of the file as written so far
  INT Pos = 0;
  UBOOL bOpen = 0;
  UBOOL bKeepingOld = 0;  // the open handle still holds the old contents
  INT BufferCount = 0;
  BYTE* Buffer = nullptr;
};

// The file manager of the flash memory.
//
// Reads are served for three areas only (the profile folders, anything under
// "/tmp", and ini files of the system folder); for any other name the file is
// reported absent, so that the disc answers for it.
class FFileManagerOrbNAND : public FFileManagerGeneric {
public:
  FArchive* CreateFileReader(const TCHAR* Filename, DWORD ReadFlags = 0, FOutputDevice* Error = nullptr) override;
  FArchive* CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags = 0, FOutputDevice* Error = nullptr) override;
  INT FileSize(const TCHAR* Filename) override;
  // "flash" for a readable file (FileSize's rule).
  const TCHAR* FileOrigin(const TCHAR* Filename) override;
  // A missing file counts as deleted unless RequireExists.
  UBOOL Delete(const TCHAR* Filename, UBOOL RequireExists = 0, UBOOL EvenReadOnly = 0) override;
  // Renames instead of copying: a file moved to another folder under the same
  // name is moved by the flash library in one step. The flash library cannot
  // give a file a new name, so a move that renames copies the file in full to
  // a staging folder under its new name first and only then moves it into
  // place; the destination is replaced only by a complete copy, and the source
  // is deleted only after that.
  UBOOL Move(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0,
             UBOOL Attributes = 0) override;
  QWORD GetGlobalTime(const TCHAR* Filename) override { return 0; }
  UBOOL SetGlobalTime(const TCHAR* Filename) override { return 0; }
  // A folder that exists already counts as made.
  UBOOL MakeDirectory(const TCHAR* Path, UBOOL Tree = 0) override;
  // The flash library removes a folder with everything in it.
  UBOOL DeleteDirectory(const TCHAR* Path, UBOOL RequireExists = 0, UBOOL Tree = 0) override;
  // Lists one flash folder. The pattern "*" (or none) takes every name, a
  // pattern without '*' takes the name equal to it (letter case aside), and
  // any other pattern takes nothing. Names come bare, in the flash's order.
  void FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files, UBOOL Directories) override;
  UBOOL SetDefaultDirectory(const TCHAR* Path) override { return 0; }
  FString GetDefaultDirectory() override { return FString(); }
  // Lengthens the file with zero bytes to Size. 1 when it has that length
  // afterwards; 0 when it cannot be opened, a write fails, or it is already
  // longer (it is never shortened).
  UBOOL Bloat(const TCHAR* Filename, DWORD Size) override;

  // The save banner ("banner.bin" in the title's data directory, 29344 bytes:
  // the header with the running game's title, the first texture of
  // "../media/nand_banner.tpl" and of "../media/nand_icons.tpl"). It is built
  // in "/tmp/vmo" and moved home in one step. False when it exists already
  // (it is never rewritten) or any step fails. Used by the flash load/save
  // manager only.
  UBOOL MakeBanner();
  // Whether "banner.bin" can be opened in the data directory.
  UBOOL NandBannerExists();
  // Creates the title folder ("G" or "S") in the data directory, owner read
  // and write; true when it was created.
  UBOOL MakeGameDir();
  // Whether the title folder exists.
  UBOOL TestGameDir();
  // Flash blocks a file of that many bytes occupies.
  static DWORD CalcBlocks(DWORD Bytes) { return DWORD((QWORD(Bytes) + 16383) >> 14); }

  // Whether reads of this name are served here.
  static UBOOL IsReadable(const TCHAR* Filename);
};
