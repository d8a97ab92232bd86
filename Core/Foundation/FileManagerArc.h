// Packed archives (".umd"): one file that holds many engine files, a table of
// contents and, in its last 20 bytes, a trailer with the table's offset.
//
// `FFileManagerArc` serves the names in an archive's table out of that one file
// and passes every other request to its inner manager. Items are named in
// archive form: the path from the disc's root with backslashes ("System\\Core.u",
// "Maps\\Town.zulmap"), compared without regard to letter case.
//
// Archive file layout (numbers little-endian):
//   item data   anywhere, at the offsets the table gives
//   table       count (4 bytes), then per item: name (string), offset, size,
//               reserved (4 bytes each)
//   trailer     tag, table offset, three words (4 bytes each); the last 20
//               bytes of the file
// A trailer, table or item that does not lie inside the file makes the whole
// table be refused (the archive reader's error flag is set and the log names
// the file); every name then goes to the inner manager.
#pragma once

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/String.h"

// One entry of the table of contents.
struct FArchiveItem {
  FString Name;  // archive form
  INT Offset = 0;
  INT Size = 0;
  INT Reserved = 0;
  friend FArchive& operator<<(FArchive& Ar, FArchiveItem& Item);
};

// The trailer and the table it points at.
struct FArchiveHeader {
  DWORD Tag = 0x9FE3C5A3u;
  INT TableOffset = -1;
  INT Word2 = 0;
  INT Word3 = 1;
  INT Word4 = 0;
  TArray<FArchiveItem> Items;
};

// The archive form of an engine name: "/x" and "../x" lose their prefix, any
// other name gains "System\\"; every '/' becomes '\\'.
FString ToArcFilename(const TCHAR* Name);
// The engine form of an archive name: the rest after "System/", else "../"
// and the name.
FString FromArcFilename(const TCHAR* Name);

class FFileManagerArc : public FFileManager {
public:
  class FFileReaderArc;
  class FFileReaderArcAwfulSpeedupHack;

  // The archive path is kept, not copied. Unused is not consulted (every
  // caller passes 1). Nothing is opened until Init.
  FFileManagerArc(FFileManager* InInner, const TCHAR* InArchivePath, INT Unused = 1);
  ~FFileManagerArc() override;

  // Initialises the inner manager, then opens the archive through it and
  // reads the trailer and the table.
  void Init(INT Startup) override;
  // Adopts an open reader as the archive reader and reads the trailer and the
  // table through it. Size is not used.
  void InitForAr(FArchive* Reader, INT Size);
  // Closes and deletes the archive reader; the table stays.
  void CloseAr();
  // The table item named Name (engine form), or null.
  FArchiveItem* Lookup(const TCHAR* Name);

  // A name in the table gets a reader over its item; any other goes inward.
  FArchive* CreateFileReader(const TCHAR* Filename, DWORD ReadFlags = 0, FOutputDevice* Error = nullptr) override;
  // The item's size for a name in the table, else the inner manager's answer.
  INT FileSize(const TCHAR* Filename) override;
  // "packed archive" for a name in the table, else the inner manager's answer.
  const TCHAR* FileOrigin(const TCHAR* Filename) override;
  // The inner manager's matches first, then the table items whose archive
  // name matches the wildcard in archive form, in engine form, unless the
  // result already holds that name (letter case aside).
  void FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files, UBOOL Directories) override;
  // The inner manager's answer only: a file found only in the archive is not
  // reported.
  UBOOL Exists(const TCHAR* Filename) override;

  // Passed to the inner manager unchanged.
  FArchive* CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags = 0, FOutputDevice* Error = nullptr) override;
  UBOOL Delete(const TCHAR* Filename, UBOOL RequireExists = 0, UBOOL EvenReadOnly = 0) override;
  UBOOL NewCopy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0,
                UBOOL Attributes = 0, FCopyCallback Callback = nullptr) override;
  DWORD Copy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0, UBOOL Attributes = 0,
             DWORD Compress = 0, FCopyProgress* Progress = nullptr) override;
  UBOOL Move(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace = 1, UBOOL EvenIfReadOnly = 0,
             UBOOL Attributes = 0) override;
  QWORD GetGlobalTime(const TCHAR* Filename) override;
  UBOOL SetGlobalTime(const TCHAR* Filename) override;
  UBOOL MakeDirectory(const TCHAR* Path, UBOOL Tree = 0) override;
  UBOOL DeleteDirectory(const TCHAR* Path, UBOOL RequireExists = 0, UBOOL Tree = 0) override;
  UBOOL SetDefaultDirectory(const TCHAR* Path) override;
  FString GetDefaultDirectory() override;
  UBOOL Bloat(const TCHAR* Filename, DWORD Size) override;
  UBOOL WriteSignature(const TCHAR* Filename, DWORD A, DWORD B) override;
  UBOOL VerifySignature(const TCHAR* Filename, DWORD A, DWORD B, UBOOL C) override;

  FFileManager* Inner;
  const TCHAR* ArchivePath;
  FArchiveHeader Header;
  FArchive* ArchiveReader = nullptr;  // shared by every slice reader
  FFileReaderArc* LastSlice = nullptr;  // the slice that moved the archive reader last

private:
  // Reads the trailer and the table; false (table emptied) when they do not
  // fit the file.
  UBOOL ReadTable(FArchive& Reader, const TCHAR*& Problem);
};

// Reads one item of the archive through the manager's shared archive reader.
// Reads stop at the item's end: bytes asked for past it read as zeros and set
// the error flag. A failed read of the archive reader sets the flag too.
class FFileManagerArc::FFileReaderArc : public FArchive {
public:
  FFileReaderArc(FFileManagerArc* InOwner, INT InOffset, INT InSize);
  ~FFileReaderArc() override;

  void Serialize(void* V, INT Length) override;
  // Moves the archive reader at once only when this slice moved it last;
  // otherwise the next read does.
  void Seek(INT InPos) override;
  INT Tell() override { return Pos; }
  INT TotalSize() override { return Size; }
  INT GetOrbEntryNum() override;
  // The absolute place in the archive file.
  INT OrbAsyncTell() override { return Offset + Pos; }

protected:
  // Reads through the archive reader, after moving it when needed.
  void ReadSlice(void* V, INT Length);

  FFileManagerArc* Owner;
  INT Offset;
  INT Size;
  INT Pos = 0;
};

// The slice reader the manager hands out; its Serialize is the one place
// where a replayed load may be served straight from the streaming buffer.
class FFileManagerArc::FFileReaderArcAwfulSpeedupHack : public FFileManagerArc::FFileReaderArc {
public:
  using FFileReaderArc::FFileReaderArc;
  void Serialize(void* V, INT Length) override;
};
