/*
 * Stands between callers and an inner file manager, and swaps in a special reader when one
 * particular archive is opened. CreateFileReader settles the mode, then returns a replay, one of
 * two recorders, or the inner reader when no recording can be used. Each special reader owns the
 * readers or writers it wraps and deletes them with itself. Close matters to the result: it writes
 * or checks the end mark, or prints the last logged run. The indirect recorders share one open run
 * in file-level variables, so a read on one archive ends the run of another.
 */
#include "Core/Foundation/FileManagerLinear.h"

#include <cstdarg>

#include "Core/Foundation/MemUtils.h"
#include "Platform/OS/OS.h"
#include "Core/Foundation/OutputDevice.h"

INT GLinearLoad = 0;
INT GLinearSave = 0;
INT GLinearSaveIndirect = 0;
INT GLinearLoadingComplete = 0;
FString GLinearURL;

namespace {

// Run state of the indirect recorder, shared by all its readers.
INT GIndirectArchiveCount = 0;
// -1 means that no run is open.
INT GIndirectLastArchive = -1;
INT GIndirectLastPos = 0;
INT GIndirectLastLength = 0;
// Starts at -1 because it is raised before printing, so the first run is number 0.
INT GIndirectRunLine = -1;

// The smallest gzip stream: 10-byte header, an empty deflate block, 8-byte trailer.
enum { GZIP_MIN_SIZE = 18 };

}  // namespace

void FSlowerLogger::Logf(const TCHAR* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  const FString Text = FString::PrintfV(Format, Args);
  va_end(Args);
  // The finished text goes through "%s" so that a percent sign in it is not taken as a format.
  OSReport("%s", *Text);
}

FFileManagerLinear::FFileManagerLinear(FFileManager* InInner, const TCHAR* Path) : Inner(InInner), Filename(Path) {}

FArchive* FFileManagerLinear::CreateFileReader(const TCHAR* Name, DWORD ReadFlags, FOutputDevice* Error) {
  // Recording sets both save flags, so the indirect flag has to be tested before the copy flag or
  // it would have no effect. A call for any name can settle the mode; with no flag set it stays
  // open for the next call.
  if (Mode == LINEAR_Undecided) {
    if (GLinearLoad)
      Mode = LINEAR_Load;
    else if (GLinearSaveIndirect)
      Mode = LINEAR_SaveIndirect;
    else if (GLinearSave)
      Mode = LINEAR_SaveCopy;
  }
  if (!Inner)
    return nullptr;
  // Only letter case is ignored: another spelling of the same path is not recognised as the
  // archive.
  const UBOOL bTarget = appStricmp(Name, *Filename) == 0;
  // Without a recording's name there is nothing to replay: the archive is read
  // as it is.
  if (!bTarget || Mode == LINEAR_Undecided || (Mode == LINEAR_Load && !LinearFilename.Len()))
    return Inner->CreateFileReader(Name, ReadFlags, Error);

  if (Mode == LINEAR_Load) {
    FArchive* Recording = Inner->CreateFileReader(*LinearFilename, ReadFlags, Error);
    if (!Recording)
      return nullptr;
    // Replay now owns Recording. Its constructor has already read the header, so the error flag
    // and TotalSize can be tested at once.
    FArchiveFileReaderLoadLinear* Replay = new FArchiveFileReaderLoadLinear(Recording, RecordingStreamSize(), *LinearFilename);
    const INT ArchiveSize = Inner->FileSize(Name);
    // An ArchiveSize of -1 skips the comparison, so a recording can be replayed when the archive
    // itself is not there.
    if (!Replay->GetError() && ArchiveSize >= 0 && ArchiveSize != Replay->TotalSize()) {
      GLog->Logf("Linear load: %s was recorded from %s at %d bytes, which is now %d bytes; the recording is not used",
                 *LinearFilename, Name, Replay->TotalSize(), ArchiveSize);
      Replay->ArIsError = 1;
    }
    // Both a bad header and a size mismatch end up here. Deleting Replay deletes Recording too,
    // and the caller gets an ordinary reader.
    if (Replay->GetError()) {
      Replay->Discard();
      delete Replay;
      return Inner->CreateFileReader(Name, ReadFlags, Error);
    }
    return Replay;
  }

  FArchive* Reader = Inner->CreateFileReader(Name, ReadFlags, Error);
  if (!Reader)
    return nullptr;
  // In this mode LinearFilename only appears in the log; no recording file is opened.
  if (Mode == LINEAR_SaveIndirect)
    return new FArchiveFileReaderSaveLinearIndirect(Reader, *LinearFilename);
  // Mode LINEAR_SaveCopy.
  FArchive* Writer = Inner->CreateFileWriter(*LinearFilename, 1, Error);
  if (!Writer) {
    GLog->Logf("Linear load: the recording %s cannot be written; %s is read without recording", *LinearFilename, Name);
    return Reader;
  }
  return new FArchiveFileReaderSaveLinear(Reader, Writer);
}

INT FFileManagerLinear::RecordingStreamSize() {
  // An uncompressed recording takes precedence over a ".gz" one.
  const INT Plain = Inner->FileSize(*LinearFilename);
  if (Plain >= 0)
    return Plain;
  // A gzip stream ends with the length of what it holds (modulo 2^32).
  const FString Compressed = LinearFilename + ".gz";
  const INT CompressedSize = Inner->FileSize(*Compressed);
  // This also covers a missing file, whose size is -1.
  if (CompressedSize < GZIP_MIN_SIZE)
    return -1;
  FArchive* Reader = Inner->CreateFileReader(*Compressed, 0, GNull);
  if (!Reader)
    return -1;
  Reader->Seek(CompressedSize - 4);
  DWORD Length = 0;
  *Reader << Length;
  // For a compressed size of 1000 the read starts at 996 and must end at 1000; any other position
  // means the length was not fully read.
  const UBOOL bOk = !Reader->GetError() && Reader->Tell() == CompressedSize;
  Reader->Close();
  delete Reader;
  // A length too large for INT counts as unknown, and the replay then works without its checks
  // against the stream size.
  return bOk && Length <= 0x7fffffffu ? (INT)Length : -1;
}

// This and the other forwarding methods do nothing, or return null, 0, -1 or an empty string, when
// there is no inner manager.
void FFileManagerLinear::Init(INT Startup) {
  if (Inner)
    Inner->Init(Startup);
}

FArchive* FFileManagerLinear::CreateFileWriter(const TCHAR* Name, DWORD WriteFlags, FOutputDevice* Error) {
  return Inner ? Inner->CreateFileWriter(Name, WriteFlags, Error) : nullptr;
}

// -1 and not 0 without an inner manager, since 0 is the size of an empty file.
INT FFileManagerLinear::FileSize(const TCHAR* Name) { return Inner ? Inner->FileSize(Name) : -1; }

const TCHAR* FFileManagerLinear::FileOrigin(const TCHAR* Name) { return Inner ? Inner->FileOrigin(Name) : nullptr; }

UBOOL FFileManagerLinear::Delete(const TCHAR* Name, UBOOL RequireExists, UBOOL EvenReadOnly) {
  return Inner ? Inner->Delete(Name, RequireExists, EvenReadOnly) : 0;
}

QWORD FFileManagerLinear::GetGlobalTime(const TCHAR* Name) { return Inner ? Inner->GetGlobalTime(Name) : 0; }

UBOOL FFileManagerLinear::SetGlobalTime(const TCHAR* Name) { return Inner ? Inner->SetGlobalTime(Name) : 0; }

UBOOL FFileManagerLinear::MakeDirectory(const TCHAR* Path, UBOOL Tree) {
  return Inner ? Inner->MakeDirectory(Path, Tree) : 0;
}

UBOOL FFileManagerLinear::DeleteDirectory(const TCHAR* Path, UBOOL RequireExists, UBOOL Tree) {
  return Inner ? Inner->DeleteDirectory(Path, RequireExists, Tree) : 0;
}

void FFileManagerLinear::FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files,
                                   UBOOL Directories) {
  if (Inner)
    Inner->FindFiles(Wildcard, Result, Files, Directories);
}

UBOOL FFileManagerLinear::SetDefaultDirectory(const TCHAR* Path) {
  return Inner ? Inner->SetDefaultDirectory(Path) : 0;
}

FString FFileManagerLinear::GetDefaultDirectory() { return Inner ? Inner->GetDefaultDirectory() : FString(); }

UBOOL FFileManagerLinear::WriteSignature(const TCHAR* Name, DWORD A, DWORD B) {
  return Inner ? Inner->WriteSignature(Name, A, B) : 0;
}

UBOOL FFileManagerLinear::VerifySignature(const TCHAR* Name, DWORD A, DWORD B, UBOOL C) {
  return Inner ? Inner->VerifySignature(Name, A, B, C) : 0;
}

FArchiveFileReaderLoadLinear::FArchiveFileReaderLoadLinear(FArchive* InSource, INT InStreamSize,
                                                           const TCHAR* InName)
    : Source(InSource), StreamSize(InStreamSize), Name(InName) {
  // The header is read directly from Source, so Pos stays 0: it counts in the archive, not in the
  // recording. The URL is read just to get past it.
  ArIsLoading = ArIsPersistent = 1;
  *Source << Total;
  FString Url;
  *Source << Url;
  if (Source->GetError() || Total < 0) {
    GLog->Logf("Linear load: the recording %s has no readable header", *Name);
    ArIsError = 1;
  }
}

FArchiveFileReaderLoadLinear::~FArchiveFileReaderLoadLinear() {
  // A replay deleted while open still gets its end mark checked, though only the log can tell of a
  // failure.
  if (bOpen)
    FArchiveFileReaderLoadLinear::Close();
  delete Source;
}

void FArchiveFileReaderLoadLinear::Serialize(void* V, INT Length) {
  if (Length <= 0) {
    if (Length < 0)
      ArIsError = 1;
    return;
  }
  // The recorded data stops one byte before the end of the stream: the last
  // byte is the end mark.
  const INT At = Source->Tell();
  // With StreamSize 100 and At 90, a read of 9 ends at 99 and is served; a read of 10 would take
  // the end mark and is refused. The sum is made in 64 bits so that a large Length cannot
  // overflow.
  UBOOL bPast = StreamSize >= 0 && At >= 0 && (SQWORD)At + Length > (SQWORD)StreamSize - 1;
  if (!bPast) {
    Source->Serialize(V, Length);
    // When the stream size is unknown, a short read shows up here, as an error or as a source
    // position that did not move by Length.
    bPast = Source->GetError() || (At >= 0 && Source->Tell() != At + Length);
  }
  if (bPast) {
    appMemzero(V, Length);
    // Only the first failure is logged, as the flag is set just after.
    if (!ArIsError)
      GLog->Logf("Linear load: a read of %d bytes at %d runs past the recording %s", Length, Pos, *Name);
    ArIsError = 1;
  }
  // Pos advances after a failed read too, so Tell matches what the caller asked for.
  Pos += Length;
}

UBOOL FArchiveFileReaderLoadLinear::Close() {
  if (!bOpen)
    return !ArIsError;
  bOpen = 0;
  const INT At = Source->Tell();
  BYTE Mark = 0;
  Source->Serialize(&Mark, 1);
  // The mark's value alone proves little, since a data byte may also be 0xB3. With a known size
  // the mark must also be the last byte: offset 99 of 100.
  const UBOOL bAtEnd = StreamSize < 0 || At < 0 || At == StreamSize - 1;
  if (Source->GetError() || (At >= 0 && Source->Tell() != At + 1) || !bAtEnd || Mark != LINEAR_END_MARK) {
    if (!ArIsError)
      GLog->Logf("Linear load: the replay of %s ended at %d without reaching the end mark", *Name, Pos);
    ArIsError = 1;
  }
  const UBOOL bSourceOk = Source->Close();
  return bSourceOk && !ArIsError;
}

// Close then returns early without closing Source; the destructor still deletes it.
void FArchiveFileReaderLoadLinear::Discard() { bOpen = 0; }

FArchiveFileReaderSaveLinear::FArchiveFileReaderSaveLinear(FArchive* InSource, FArchive* InDest)
    : Source(InSource), Dest(InDest) {
  ArIsLoading = ArIsPersistent = 1;
  // Size and URL go out first, in the order the replay's constructor reads them.
  INT Size = Source->TotalSize();
  FString Url = GLinearURL;
  *Dest << Size << Url;
}

// Nothing is finished here: the end mark is written by Close, which has to be called before
// deletion for the recording to be complete.
FArchiveFileReaderSaveLinear::~FArchiveFileReaderSaveLinear() {
  delete Source;
  delete Dest;
}

void FArchiveFileReaderSaveLinear::Serialize(void* V, INT Length) {
  // The source has to fill V first; the same buffer is then written to Dest.
  Source->Serialize(V, Length);
  if (Source->GetError())
    ArIsError = 1;
  Dest->Serialize(V, Length);
}

UBOOL FArchiveFileReaderSaveLinear::Close() {
  if (!bOpen)
    return !ArIsError;
  BYTE Mark = LINEAR_END_MARK;
  // The mark has to follow the last data byte and go out before Dest is closed.
  Dest->Serialize(&Mark, 1);
  bOpen = 0;
  if (!Source->Close())
    return 0;
  return Dest->Close() && !ArIsError;
}

FArchiveFileReaderSaveLinearIndirect::FArchiveFileReaderSaveLinearIndirect(FArchive* InSource,
                                                                           const TCHAR* RecordingPath)
    : Source(InSource), ArchiveIndex(GIndirectArchiveCount++) {
  ArIsLoading = ArIsPersistent = 1;
  // Ties the number used in the run lines to a path; numbers follow the order in which readers are
  // created.
  FSlowerLogger::Logf("new %d:%s\n", ArchiveIndex, RecordingPath);
}

FArchiveFileReaderSaveLinearIndirect::~FArchiveFileReaderSaveLinearIndirect() { delete Source; }

void FArchiveFileReaderSaveLinearIndirect::Serialize(void* V, INT Length) {
  const INT At = Source->Tell();
  // A read of 10 at 100 and one of 20 at 110 join into a run at 100 of length 30. A gap, a seek
  // elsewhere or another archive starts a new run.
  if (GIndirectLastArchive == ArchiveIndex && GIndirectLastPos + GIndirectLastLength == At) {
    GIndirectLastLength += Length;
  } else {
    // The old run must be printed before its values are overwritten below.
    FlushIndirectOutput(0);
    GIndirectLastArchive = ArchiveIndex;
    GIndirectLastPos = At;
    GIndirectLastLength = Length;
  }
  Source->Serialize(V, Length);
}

UBOOL FArchiveFileReaderSaveLinearIndirect::Close() {
  // Ends the open run even if it belongs to another reader.
  FlushIndirectOutput(1);
  return Source->Close();
}

void FArchiveFileReaderSaveLinearIndirect::FlushIndirectOutput(UBOOL bFlush) {
  if (GIndirectLastArchive != -1) {
    GIndirectRunLine++;
    // Both copies carry the same run number; the run above prints as "R;000000;0
    // 0000000100(0000030)" if it is the first, on archive 0.
    for (INT i = 0; i < 2; i++)
      FSlowerLogger::Logf("R;%06d;%d %010d(%07d)\n", GIndirectRunLine, GIndirectLastArchive, GIndirectLastPos,
                          GIndirectLastLength);
    // Clearing the index is enough: reader numbers start at 0, so the old position and length
    // cannot match again.
    GIndirectLastArchive = -1;
  }
  if (bFlush)
    FSlowerLogger::Flush();
}

// An open run is dropped without being printed. Numbering restarts at 0 while existing readers
// keep their ArchiveIndex, so old and new readers must not be in use together.
void FArchiveFileReaderSaveLinearIndirect::ResetIndirectState() {
  GIndirectArchiveCount = 0;
  GIndirectLastArchive = -1;
  GIndirectLastPos = 0;
  GIndirectLastLength = 0;
  GIndirectRunLine = -1;
}
