/*
 * Serves the files packed into one archive by name and hands other requests to an inner manager.
 * Init opens the archive through that inner manager and loads its table; Lookup then decides for
 * each reader, size or origin request whether the table answers or the inner manager does. The
 * slice readers handed out share one archive reader, and LastSlice records which of them its
 * position belongs to, so interleaved reads seek again. Slices keep a pointer to the manager and
 * use it even in their destructor, so they must be deleted before it.
 */
#include "Core/Foundation/FileManagerArc.h"

#include "Core/Foundation/FileManagerLinear.h"
#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Foundation/MemUtils.h"
#include "Core/Foundation/OutputDevice.h"

namespace {

// The trailer: five 4-byte words at the end of the file.
enum { ARC_TRAILER_SIZE = 20 };

}  // namespace

// The field order is the layout of a table entry in the file; changing it makes existing archives
// unreadable.
FArchive& operator<<(FArchive& Ar, FArchiveItem& Item) {
  return Ar << Item.Name << Item.Offset << Item.Size << Item.Reserved;
}

// "../Maps/Town.zulmap" gives "Maps\\Town.zulmap" and "Core.u" gives "System\\Core.u". Only one
// leading prefix is removed, and Name must not be null.
FString ToArcFilename(const TCHAR* Name) {
  FString Result;
  if (Name[0] == '/' || Name[0] == '\\')
    Result = Name + 1;
  else if (Name[0] == '.' && Name[1] == '.' && (Name[2] == '\\' || Name[2] == '/'))
    Result = Name + 3;
  else
    Result = FString("System\\") + Name;
  for (INT i = 0; i < Result.Len(); i++)
    if (Result[i] == '/')
      Result[i] = '\\';
  return Result;
}

FString FromArcFilename(const TCHAR* Name) {
  if (appStrnicmp(Name, "System/", 7) == 0)
    return FString(Name + 7);
  return FString("..") * Name;
}

// The path's storage must outlive the manager's use of it: Init opens it and InitForAr logs it.
FFileManagerArc::FFileManagerArc(FFileManager* InInner, const TCHAR* InArchivePath, INT Unused)
    : Inner(InInner), ArchivePath(InArchivePath) {}

// Inner is not deleted here; it belongs to whoever supplied it.
FFileManagerArc::~FFileManagerArc() { CloseAr(); }

void FFileManagerArc::Init(INT Startup) {
  if (!Inner)
    return;
  // The inner manager comes first because the archive itself is opened through it.
  Inner->Init(Startup);
  // A reader left open by an earlier Init is replaced.
  CloseAr();
  // With no archive on a first Init the reader is null, the table stays empty and lookups fall
  // through to the inner manager.
  InitForAr(Inner->CreateFileReader(ArchivePath, 0, GNull), 0);
}

// Takes ownership of Reader, which CloseAr later deletes. A reader already held is not closed
// here, so CloseAr must come first, as in Init.
void FFileManagerArc::InitForAr(FArchive* Reader, INT Size) {
  ArchiveReader = Reader;
  LastSlice = nullptr;
  if (!Reader)
    return;
  const TCHAR* Problem = nullptr;
  if (!ReadTable(*Reader, Problem)) {
    // A failure may come after some items were loaded; emptying the table keeps Lookup from
    // finding any of them.
    Header.Items.Empty();
    Reader->ArIsError = 1;
    GLog->Logf("Packed archive %s is damaged (%s); its files are not served from it", ArchivePath, Problem);
  }
}

// Checks each value before it is used for a seek or a slice. Problem is set only when the result
// is 0.
UBOOL FFileManagerArc::ReadTable(FArchive& Reader, const TCHAR*& Problem) {
  const INT FileSize = Reader.TotalSize();
  if (FileSize < ARC_TRAILER_SIZE) {
    Problem = "too short for its trailer";
    return 0;
  }
  Reader.Seek(FileSize - ARC_TRAILER_SIZE);
  Reader << Header.Tag << Header.TableOffset << Header.Word2 << Header.Word3 << Header.Word4;
  if (Reader.GetError()) {
    Problem = "the trailer cannot be read";
    return 0;
  }
  // In a file of 1000 bytes the trailer starts at 980, so offsets 0 to 980 pass and 981 is
  // refused.
  if (Header.TableOffset < 0 || Header.TableOffset > FileSize - ARC_TRAILER_SIZE) {
    Problem = "the table offset lies outside the file";
    return 0;
  }
  Reader.Seek(Header.TableOffset);
  Reader << Header.Items;
  if (Reader.GetError()) {
    Problem = "the table cannot be read";
    return 0;
  }
  for (INT i = 0; i < Header.Items.Num(); i++) {
    const FArchiveItem& Item = Header.Items(i);
    // The sum is taken in 64 bits: offset 0x7fffffff with size 1 would wrap negative in 32 bits
    // and pass the test.
    if (Item.Offset < 0 || Item.Size < 0 || (SQWORD)Item.Offset + Item.Size > FileSize) {
      Problem = "an item lies outside the file";
      return 0;
    }
  }
  return 1;
}

// Slices may outlive this call: they find no archive reader, so their reads give zeros and set
// their error flag. LastSlice is cleared so that no slice takes a newly opened reader to be at its
// own position.
void FFileManagerArc::CloseAr() {
  if (ArchiveReader) {
    ArchiveReader->Close();
    delete ArchiveReader;
  }
  ArchiveReader = nullptr;
  LastSlice = nullptr;
}

// A linear search in which the first of several equal names wins. The result points into
// Header.Items, so it holds only until the table changes.
FArchiveItem* FFileManagerArc::Lookup(const TCHAR* Name) {
  const FString ArcName = ToArcFilename(Name);
  for (INT i = 0; i < Header.Items.Num(); i++)
    if (appStricmp(*Header.Items(i).Name, *ArcName) == 0)
      return &Header.Items(i);
  return nullptr;
}

// The slice gets the offset and size by value, so it does not depend on the table entry
// afterwards. ReadFlags and Error matter only to the inner manager.
FArchive* FFileManagerArc::CreateFileReader(const TCHAR* Filename, DWORD ReadFlags, FOutputDevice* Error) {
  if (FArchiveItem* Item = Lookup(Filename))
    return new FFileReaderArcAwfulSpeedupHack(this, Item->Offset, Item->Size);
  return Inner ? Inner->CreateFileReader(Filename, ReadFlags, Error) : nullptr;
}

INT FFileManagerArc::FileSize(const TCHAR* Filename) {
  if (FArchiveItem* Item = Lookup(Filename))
    return Item->Size;
  return Inner ? Inner->FileSize(Filename) : -1;
}

const TCHAR* FFileManagerArc::FileOrigin(const TCHAR* Filename) {
  if (Lookup(Filename))
    return "packed archive";
  return Inner ? Inner->FileOrigin(Filename) : nullptr;
}

void FFileManagerArc::FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files, UBOOL Directories) {
  if (Inner)
    Inner->FindFiles(Wildcard, Result, Files, Directories);
  // "*.u" becomes "System\\*.u"; as '*' also crosses separators, it matches items in directories
  // below System too.
  const FString Pattern = ToArcFilename(Wildcard);
  for (INT i = 0; i < Header.Items.Num(); i++) {
    if (!WildcardMatch(*Pattern, *Header.Items(i).Name))
      continue;
    FString Name = FromArcFilename(*Header.Items(i).Name);
    // The scan covers names the caller already had in Result, the inner manager's and those of
    // earlier items, so a repeated table name is added once.
    INT j = 0;
    while (j < Result.Num() && Result(j) != Name)
      j++;
    if (j == Result.Num())
      Result.AddItem(Name);
  }
}

// Without this override the base version, which goes by FileSize, would report names in the table
// as well.
UBOOL FFileManagerArc::Exists(const TCHAR* Filename) { return Inner ? Inner->Exists(Filename) : 0; }

// Writing a name that is in the table does not change what is read back through this manager:
// CreateFileReader still finds the item first.
FArchive* FFileManagerArc::CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags, FOutputDevice* Error) {
  return Inner ? Inner->CreateFileWriter(Filename, WriteFlags, Error) : nullptr;
}

UBOOL FFileManagerArc::Delete(const TCHAR* Filename, UBOOL RequireExists, UBOOL EvenReadOnly) {
  return Inner ? Inner->Delete(Filename, RequireExists, EvenReadOnly) : 0;
}

UBOOL FFileManagerArc::NewCopy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace, UBOOL EvenIfReadOnly,
                               UBOOL Attributes, FCopyCallback Callback) {
  return Inner ? Inner->NewCopy(Dest, Src, Replace, EvenIfReadOnly, Attributes, Callback) : 0;
}

// Without an inner manager the answer must be a failure code, since 0 here means COPYRES_Ok.
DWORD FFileManagerArc::Copy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace, UBOOL EvenIfReadOnly,
                            UBOOL Attributes, DWORD Compress, FCopyProgress* Progress) {
  return Inner ? Inner->Copy(Dest, Src, Replace, EvenIfReadOnly, Attributes, Compress, Progress)
               : (DWORD)COPYRES_MiscFail;
}

UBOOL FFileManagerArc::Move(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace, UBOOL EvenIfReadOnly,
                            UBOOL Attributes) {
  return Inner ? Inner->Move(Dest, Src, Replace, EvenIfReadOnly, Attributes) : 0;
}

QWORD FFileManagerArc::GetGlobalTime(const TCHAR* Filename) { return Inner ? Inner->GetGlobalTime(Filename) : 0; }

UBOOL FFileManagerArc::SetGlobalTime(const TCHAR* Filename) { return Inner ? Inner->SetGlobalTime(Filename) : 0; }

UBOOL FFileManagerArc::MakeDirectory(const TCHAR* Path, UBOOL Tree) {
  return Inner ? Inner->MakeDirectory(Path, Tree) : 0;
}

UBOOL FFileManagerArc::DeleteDirectory(const TCHAR* Path, UBOOL RequireExists, UBOOL Tree) {
  return Inner ? Inner->DeleteDirectory(Path, RequireExists, Tree) : 0;
}

UBOOL FFileManagerArc::SetDefaultDirectory(const TCHAR* Path) { return Inner ? Inner->SetDefaultDirectory(Path) : 0; }

FString FFileManagerArc::GetDefaultDirectory() { return Inner ? Inner->GetDefaultDirectory() : FString(); }

UBOOL FFileManagerArc::Bloat(const TCHAR* Filename, DWORD Size) { return Inner ? Inner->Bloat(Filename, Size) : 0; }

UBOOL FFileManagerArc::WriteSignature(const TCHAR* Filename, DWORD A, DWORD B) {
  return Inner ? Inner->WriteSignature(Filename, A, B) : 0;
}

UBOOL FFileManagerArc::VerifySignature(const TCHAR* Filename, DWORD A, DWORD B, UBOOL C) {
  return Inner ? Inner->VerifySignature(Filename, A, B, C) : 0;
}

// The archive reader is not moved yet; LastSlice is not this slice, so the first read seeks.
FFileManagerArc::FFileReaderArc::FFileReaderArc(FFileManagerArc* InOwner, INT InOffset, INT InSize)
    : Owner(InOwner), Offset(InOffset), Size(InSize) {
  ArIsLoading = ArIsPersistent = 1;
}

// Otherwise a new slice allocated at the same address would pass for the one that moved the
// archive reader last, and would read without seeking.
FFileManagerArc::FFileReaderArc::~FFileReaderArc() {
  if (Owner->LastSlice == this)
    Owner->LastSlice = nullptr;
}

// The entry is the archive's own, which matches OrbAsyncTell giving a place in the archive file.
INT FFileManagerArc::FFileReaderArc::GetOrbEntryNum() {
  return Owner->ArchiveReader ? Owner->ArchiveReader->GetOrbEntryNum() : INDEX_NONE;
}

void FFileManagerArc::FFileReaderArc::Seek(INT InPos) {
  Pos = InPos;
  if (Owner->LastSlice == this) {
    // Position Size is allowed, as the end of the item. With Offset 1000, Seek(50) puts the
    // archive reader at 1050.
    if (Pos >= 0 && Pos <= Size && Owner->ArchiveReader)
      Owner->ArchiveReader->Seek(Offset + Pos);
    else
      Owner->LastSlice = nullptr;  // the next read inside the item moves it
  }
}

void FFileManagerArc::FFileReaderArc::Serialize(void* V, INT Length) { ReadSlice(V, Length); }

// With Size 100 and Pos 90, a request for 25 bytes reads 10, zeroes 15, sets the error flag and
// leaves Pos at 115.
void FFileManagerArc::FFileReaderArc::ReadSlice(void* V, INT Length) {
  if (Length <= 0) {
    if (Length < 0)
      ArIsError = 1;
    return;
  }
  FArchive* Ar = Owner->ArchiveReader;
  // Only the item's own bytes are served.
  const INT Available = (Pos >= 0 && Pos < Size) ? Size - Pos : 0;
  const INT Count = Ar ? (Length < Available ? Length : Available) : 0;
  if (Count > 0) {
    // When this slice moved the reader last, it already stands at Offset + Pos, because reads
    // advance both alike and Seek repositions it.
    if (Owner->LastSlice != this) {
      Owner->LastSlice = this;
      Ar->Seek(Offset + Pos);
    }
    Ar->Serialize(V, Count);
    if (Ar->GetError())
      ArIsError = 1;
  }
  if (Count < Length) {
    appMemzero((BYTE*)V + Count, Length - Count);
    ArIsError = 1;
  }
  // Added in 64 bits and capped, so that a long over-read cannot wrap Pos to a negative value.
  const SQWORD NewPos = (SQWORD)Pos + Length;
  Pos = NewPos > 0x7fffffff ? 0x7fffffff : (INT)NewPos;
}

void FFileManagerArc::FFileReaderArcAwfulSpeedupHack::Serialize(void* V, INT Length) {
  if (!GLinearLoad || GLinearLoadingComplete) {
    ReadSlice(V, Length);
    return;
  }
  // During a replay the archive reader is the replay reader, reading a
  // recording through the disc's streaming reader; any other reader is read
  // as usual.
  FArchiveFileReaderLoadLinear* Linear = dynamic_cast<FArchiveFileReaderLoadLinear*>(Owner->ArchiveReader);
  // The cast yields null for a null archive reader too, so that case also ends in ReadSlice.
  FArchiveFileReaderOrbDVDStreaming* Stream =
      Linear ? dynamic_cast<FArchiveFileReaderOrbDVDStreaming*>(Linear->GetSource()) : nullptr;
  if (!Stream) {
    ReadSlice(V, Length);
    return;
  }
  // Served from the window only inside the item, and only while at least one
  // buffered byte stays behind: the window never hands out the last byte of
  // the recording (its end mark), which the replay reader checks.
  const PTRINT Next = (PTRINT)Stream->FastPathNext;
  // With 100 bytes left in the window, 99 may be taken but 100 may not.
  if (Length <= 0 || Pos < 0 || (SQWORD)Pos + Length > Size || !Stream->FastPathNext || !Stream->FastPathCounter ||
      Next + (PTRINT)Length >= (PTRINT)Stream->FastPathEnd) {
    ReadSlice(V, Length);
    // Runs after the ordinary read, which goes through the underlying readers; the next call tests
    // the window as this leaves it.
    Stream->InitFastPath();
    return;
  }
  // The bytes below bypass the archive reader's Serialize, so the next ordinary read must seek to
  // Offset + Pos.
  Owner->LastSlice = nullptr;
  Pos += Length;
  // The replay reader and the stream's counter must both be told of the bytes taken, or they fall
  // behind the window.
  Linear->Advance(Length);
  *Stream->FastPathCounter += Length;
  if (Length >= 32) {
    appMemcpy(V, Stream->FastPathNext, Length);
  } else {
    BYTE* Dest = (BYTE*)V;
    for (INT i = 0; i < Length; i++)
      Dest[i] = Stream->FastPathNext[i];
  }
  // Moved last, because both copies read from the old position.
  Stream->FastPathNext += Length;
}
