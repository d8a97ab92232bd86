/*
 * Turns engine file names into disc paths and serves their contents through readers that share one
 * archive interface. CreateFileReader picks the reader: names containing ".lin" get a
 * double-buffered streaming reader or its inflating form, others a plain synchronous reader under
 * the read cache. In the streaming readers Serialize copies from whichever buffer holds the
 * position and otherwise calls UpdateBuffers, which collects a finished transfer and queues the
 * next, so the caller's own thread drives the read-ahead. The inflating reader feeds those same
 * buffers to zlib and keeps a second position for decompressed bytes. Code that waits on the disc
 * polls the command block and passes the drive status to a disc-error object meanwhile.
 */
#include "Core/Foundation/FileManagerOrbDVD.h"

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/DiscError.h"
#include "Core/Foundation/ReadCache.h"
#include "Platform/OS/OS.h"

#include <zlib.h>

#include <cstring>

std::atomic<INT> GLinearBytesSerialized{0};
INT GLinearFileSize = 0;
UBOOL DVDInitDone = 0;

void FileUtilsOrb::ToDvdFilename(const TCHAR* Name, FString& Out) {
  // The tests stop at the first mismatch, so a name shorter than three characters is never read
  // past its terminator. "../Maps/a" loses its first three characters and becomes "/Maps/a".
  if (Name[0] == '.' && Name[1] == '.' && (Name[2] == '\\' || Name[2] == '/'))
    Out = FString("/") + (Name + 3);
  else
    Out = FString("/System/") + Name;
}

UBOOL FileUtilsOrb::GetFileInfo(const TCHAR* Name, DVDFileInfo* Info, INT* Entry) {
  FString Path;
  ToDvdFilename(Name, Path);
  const INT Num = DVDConvertPathToEntrynum(*Path);
  if (Num == INDEX_NONE) return 0;
  // The entry number is stored before the open is tried, so a directory sets it even though the
  // call then returns 0.
  if (Entry) *Entry = Num;
  // A directory has an entry number too, but it is not a file.
  return DVDFastOpen(Num, Info) ? 1 : 0;
}

UBOOL appDVDReadAsync(DVDFileInfo* Info, void* Buffer, INT Length, INT Offset, DVDCallback Callback, INT Priority) {
  return DVDReadAsyncPrio(Info, Buffer, Length, Offset, Callback, Priority) ? 1 : 0;
}

INT appDVDReadSync(DVDFileInfo* Info, void* Buffer, INT Length, INT Offset) {
  if (!DVDReadAsyncPrio(Info, Buffer, Length, Offset, nullptr, DVD_PRIO_MEDIUM)) return INDEX_NONE;
  FOrbDVDError DiscError;
  // No callback was given, so the command block is polled until it settles. The count returned is
  // what was transferred, which callers must compare with what they asked for.
  for (;;) {
    const INT Status = DVDGetCommandBlockStatus(&Info->cb);
    DiscError.TestForError(DVDGetDriveStatus());
    if (Status == DVD_STATE_END) return (INT)Info->cb.transferredSize;
    // A read that ended in error or was cancelled never finishes: stop waiting.
    if (Status == DVD_STATE_FATAL_ERROR || Status == DVD_STATE_CANCELED) return INDEX_NONE;
  }
}

namespace {

// Marks a seek that has not reported yet. The wait in appDVDSeek ends as soon as inFlightResult
// holds anything else.
const INT SEEK_IN_FLIGHT = 0x0BADF00D;
// The one seek that may be in flight; the slot is claimed with interrupts disabled.
DVDFileInfo* inFlightSeekInfo = nullptr;
std::atomic<INT> inFlightResult{0};

void inFlightCallback(int32_t Result, DVDFileInfo*) { inFlightResult = Result; }

void SleepMicroseconds(INT Us) { OSSleepTicks(OSMicrosecondsToTicks(Us)); }

}  // namespace

INT appDVDSeek(DVDFileInfo* Info, INT Offset) {
  FOrbDVDError DiscError;
  INT Level = OSDisableInterrupts();
  // Testing and claiming the slot happen with interrupts off, so two threads cannot both find it
  // free. They are turned back on for each sleep, or the holder could not finish and release it.
  while (inFlightSeekInfo) {
    OSRestoreInterrupts(Level);
    SleepMicroseconds(50);
    Level = OSDisableInterrupts();
  }
  inFlightSeekInfo = Info;
  // The marker has to be in place before the seek is queued: set afterwards, it could overwrite a
  // result the callback had already stored, and the wait would not end.
  inFlightResult = SEEK_IN_FLIGHT;
  OSRestoreInterrupts(Level);

  // Returned as it stands when the library refuses the seek for good.
  INT Result = DVD_RESULT_FATAL_ERROR;
  for (;;) {
    if (DVDSeekAsyncPrio(Info, Offset, inFlightCallback, DVD_PRIO_MEDIUM)) {
      while (inFlightResult == SEEK_IN_FLIGHT) {
        DiscError.TestForError(DVDGetDriveStatus());
        SleepMicroseconds(50);
      }
      Result = inFlightResult;
      break;
    }
    // Only a block still busy with another command is worth waiting for; any
    // other refusal (closed file, offset outside it) would never be accepted.
    const INT Status = DVDGetCommandBlockStatus(&Info->cb);
    if (Status != DVD_STATE_BUSY && Status != DVD_STATE_WAITING) break;
    DiscError.TestForError(DVDGetDriveStatus());
    SleepMicroseconds(50);
  }

  // The slot is given up on success and on refusal alike; a path that kept it would leave later
  // seeks waiting forever.
  Level = OSDisableInterrupts();
  inFlightSeekInfo = nullptr;
  OSRestoreInterrupts(Level);
  return Result;
}

void* zlib_alloc_func(void*, unsigned Items, unsigned Size) {
  // The product is formed in 64 bits because 65536 items of 65536 bytes would wrap to 0 in 32 bits
  // and yield a block far too small. Z_NULL makes zlib report a lack of memory instead.
  const QWORD Bytes = (QWORD)Items * Size;
  if (Bytes > 0xFFFFFFFFull) return Z_NULL;
  return appMalloc((DWORD)Bytes);
}

void zlib_free_func(void*, void* Address) { appFree(Address); }

FArchiveFileReaderOrbDVD::FArchiveFileReaderOrbDVD(const TCHAR* Filename, FOutputDevice* InError) : Error(InError) {
  ArIsLoading = 1;
  ArIsPersistent = 1;
  memset(&FileInfo, 0, sizeof(FileInfo));
  FileInfo.HostFd = -1;
  // When the open fails, Size keeps INDEX_NONE, which is how CreateFileReader learns that there is
  // no file.
  if (FileUtilsOrb::GetFileInfo(Filename, &FileInfo, &EntryNum)) {
    bOpen = 1;
    Size = (INT)DVDGetLength(&FileInfo);
  }
}

FArchiveFileReaderOrbDVD::~FArchiveFileReaderOrbDVD() { CloseFile(); }

void FArchiveFileReaderOrbDVD::CloseFile() {
  // bOpen makes a second call harmless, as happens when Close is followed by the destructor.
  if (bOpen) DVDClose(&FileInfo);
  bOpen = 0;
}

UBOOL FArchiveFileReaderOrbDVD::Close() {
  CloseFile();
  return !ArIsError;
}

void FArchiveFileReaderOrbDVD::Serialize(void* V, INT Length) {
  if (Length == 0) return;
  if (Length < 0) {
    ArIsError = 1;
    return;
  }
  const INT Read = bOpen ? appDVDReadSync(&FileInfo, V, Length, Pos) : INDEX_NONE;
  // A short read counts as a failure too: the whole destination is zeroed, including bytes that
  // did arrive.
  if (Read != Length) {
    ArIsError = 1;
    memset(V, 0, (size_t)Length);
  }
  // The position moves by the full request even after a failure, so later reads stay at the
  // offsets the caller expects.
  Pos += Length;
}

FArchiveFileReaderOrbDVDStreaming::FArchiveFileReaderOrbDVDStreaming(const TCHAR* Filename, FOutputDevice* InError,
                                                                     INT InBufferSize)
    : FArchiveFileReaderOrbDVD(Filename, InError), BufferSize(InBufferSize) {
  Buffers[0] = appMallocTransferBuffer((DWORD)BufferSize);
  Buffers[1] = appMallocTransferBuffer((DWORD)BufferSize);
  // With either buffer missing, Size goes back to INDEX_NONE, so CreateFileReader treats the file
  // as one that could not be opened.
  if (!Buffers[0] || !Buffers[1]) {
    CloseFile();
    Size = INDEX_NONE;
  }
}

// UpdateBuffers clears Pending whether the read succeeded or failed, so the loop ends either way.
// The base destructor closes the file afterwards.
FArchiveFileReaderOrbDVDStreaming::~FArchiveFileReaderOrbDVDStreaming() {
  // The disc must not write into buffers that are gone.
  while (Pending != INDEX_NONE) UpdateBuffers(1);
  appFreeTransferBuffer(Buffers[0]);
  appFreeTransferBuffer(Buffers[1]);
}

UBOOL FArchiveFileReaderOrbDVDStreaming::Close() {
  while (Pending != INDEX_NONE) UpdateBuffers(1);
  return FArchiveFileReaderOrbDVD::Close();
}

INT FArchiveFileReaderOrbDVDStreaming::GetBufferForPos() {
  for (INT i = 0; i < 2; ++i) {
    // A buffer in flight already carries its block's offset but may be only partly filled, so it
    // must not be served yet.
    if (i == Pending || BufferOffsets[i] == INDEX_NONE) continue;
    if (BufferOffsets[i] <= Pos && (SQWORD)Pos < (SQWORD)BufferOffsets[i] + BufferSize) return i;
  }
  return INDEX_NONE;
}

// Takes one step and returns without waiting; callers loop. A read found complete falls through to
// the code that starts the next one, so the disc is given new work in the same call.
void FArchiveFileReaderOrbDVDStreaming::UpdateBuffers(UBOOL WaitOnly) {
  // The flag describes this call alone, unlike ArIsError, which stays set.
  bReadFailed = 0;
  if (Pending != INDEX_NONE) {
    FOrbDVDError DiscError;
    DiscError.TestForError(DVDGetDriveStatus());
    const INT Status = DVDGetCommandBlockStatus(&FileInfo.cb);
    if (Status == DVD_STATE_END) {
      GLinearBytesSerialized += BufferSize;
      Pending = INDEX_NONE;
    } else if (Status == DVD_STATE_FATAL_ERROR || Status == DVD_STATE_CANCELED) {
      // The block never arrived: the buffer holds nothing.
      BufferOffsets[Pending] = INDEX_NONE;
      Pending = INDEX_NONE;
      ArIsError = 1;
      bReadFailed = 1;
      return;
    }
  }
  if (WaitOnly || Pending != INDEX_NONE || !bOpen) return;

  // True for a block that holds the position or starts at most one block ahead. With BufferSize
  // 100 and Pos 150, blocks at 100 and 200 are worth keeping, while a block at 0 is used up and
  // its buffer can be refilled.
  auto Near = [this](INT i) {
    return BufferOffsets[i] != INDEX_NONE && (SQWORD)BufferOffsets[i] - BufferSize <= Pos &&
           (SQWORD)Pos < (SQWORD)BufferOffsets[i] + BufferSize;
  };
  const UBOOL Near0 = Near(0);
  if (Near0 && Near(1)) return;
  const INT Target = Near0 ? 1 : 0;

  // Blocks start at multiples of BufferSize. With 102400-byte buffers, Pos 250000 gives Start
  // 204800; if the other buffer already has that block, the read moves on to 307200.
  INT Start = Pos - Pos % BufferSize;
  if (BufferOffsets[1 - Target] == Start) Start += BufferSize;
  INT Length = BufferSize;
  // The last block is shortened to the file's end and rounded up to 32 bytes: for a Size of 300010
  // and Start 204800, 95210 bytes remain and 95232 are requested. The padding lies past the file's
  // end, so readers must cap their counts by Size.
  if ((SQWORD)Start + BufferSize > Size) Length = (INT)(((SQWORD)Size - Start + 31) & ~(SQWORD)31);
  // Start is at or beyond the end of the file, so nothing is left to read ahead.
  if (Length <= 0) return;

  BufferOffsets[Target] = Start;
  if (!appDVDReadAsync(&FileInfo, Buffers[Target], Length, Start, nullptr, DVD_PRIO_HIGH)) {
    BufferOffsets[Target] = INDEX_NONE;
    ArIsError = 1;
    bReadFailed = 1;
    return;
  }
  Pending = Target;
}

// Pos stays where service stopped, unlike in the plain reader, which advances over a failed
// request.
void FArchiveFileReaderOrbDVDStreaming::FailRest(BYTE* Dest, INT Count) {
  ArIsError = 1;
  if (Count > 0) memset(Dest, 0, (size_t)Count);
}

void FArchiveFileReaderOrbDVDStreaming::Serialize(void* V, INT Length) {
  BYTE* Dest = (BYTE*)V;
  if (Length < 0) {
    ArIsError = 1;
    return;
  }
  while (Length > 0) {
    // Nothing lies outside the file: refuse rather than serve stale buffer bytes.
    if (Pos < 0 || Pos >= Size || !bOpen) return FailRest(Dest, Length);
    const INT b = GetBufferForPos();
    if (b != INDEX_NONE) {
      const INT InBuffer = Pos - BufferOffsets[b];
      INT Count = Length;
      if (Count > BufferSize - InBuffer) Count = BufferSize - InBuffer;
      // Keeps the padding of a rounded last block away from the caller.
      if (Count > Size - Pos) Count = Size - Pos;
      memcpy(Dest, Buffers[b] + InBuffer, (size_t)Count);
      Pos += Count;
      Dest += Count;
      Length -= Count;
    }
    // Bytes are still owed, so the next block is needed. The loop polls UpdateBuffers until that
    // block has arrived or failed.
    if (Length > 0) {
      if (Pos >= Size) return FailRest(Dest, Length);
      UpdateBuffers(0);
      if (bReadFailed) return FailRest(Dest, Length);
    }
  }
}

INT FArchiveFileReaderOrbDVDStreaming::InitFastPath() {
  const INT b = (Pos >= 0 && Pos < Size) ? GetBufferForPos() : INDEX_NONE;
  if (b == INDEX_NONE) {
    FastPathCounter = nullptr;
    FastPathNext = FastPathEnd = nullptr;
    return 0;
  }
  // The window ends with the file's bytes, not with the buffer.
  INT Valid = Size - BufferOffsets[b];
  if (Valid > BufferSize) Valid = BufferSize;
  // The window counts on Pos itself, so Serialize and Tell carry on from wherever direct copying
  // stopped.
  FastPathCounter = &Pos;
  FastPathNext = Buffers[b] + (Pos - BufferOffsets[b]);
  FastPathEnd = Buffers[b] + Valid;
  return 1;
}

FArchiveFileReaderOrbDVDStreamingGunzip::FArchiveFileReaderOrbDVDStreamingGunzip(const TCHAR* Filename,
                                                                                 FOutputDevice* InError,
                                                                                 INT InBufferSize)
    : FArchiveFileReaderOrbDVDStreaming(Filename, InError, InBufferSize) {
  Stream = (z_stream_s*)appMalloc(sizeof(z_stream));
  // Without a stream bInflateReady stays 0, and Serialize then fails any request for bytes.
  if (Stream) {
    memset(Stream, 0, sizeof(z_stream));
    Stream->zalloc = zlib_alloc_func;
    Stream->zfree = zlib_free_func;
    Stream->opaque = Z_NULL;
    Stream->next_in = Z_NULL;
    Stream->avail_in = 0;
    Stream->avail_out = (uInt)BufferSize;
    // Window bits 31: a 15-bit window and a gzip wrapper.
    bInflateReady = inflateInit2(Stream, 31) == Z_OK;
  }
  OutBuffer = (BYTE*)appMalloc((DWORD)BufferSize);
  if (!OutBuffer) bInflateReady = 0;
}

FArchiveFileReaderOrbDVDStreamingGunzip::~FArchiveFileReaderOrbDVDStreamingGunzip() {
  if (Stream) {
    if (bInflateReady) inflateEnd(Stream);
    appFree(Stream);
  }
  if (OutBuffer) appFree(OutBuffer);
}

void FArchiveFileReaderOrbDVDStreamingGunzip::Serialize(void* V, INT Length) {
  BYTE* Dest = (BYTE*)V;
  if (Length < 0) {
    ArIsError = 1;
    return;
  }
  while (Length > 0) {
    // OutBase is the decompressed offset of OutBuffer's first byte and OutCount the number of
    // valid bytes there. With OutBase 1000, OutCount 300 and DecompressedPos 1200, 100 bytes are
    // left, starting at OutBuffer + 200.
    const INT Available = OutBase + OutCount - DecompressedPos;
    if (Available > 0) {
      const INT Count = Length < Available ? Length : Available;
      memcpy(Dest, OutBuffer + (DecompressedPos - OutBase), (size_t)Count);
      DecompressedPos += Count;
      Dest += Count;
      Length -= Count;
      continue;
    }
    // The output is used up. Past the end of the stream, after corrupt data, or
    // with the compressed file used up before its stream ended, nothing more
    // can come.
    if (!bInflateReady || bStreamEnd || bCorrupt || !bOpen || Pos >= Size) return FailRest(Dest, Length);

    const INT b = GetBufferForPos();
    if (b != INDEX_NONE) {
      const INT InBuffer = Pos - BufferOffsets[b];
      INT InAvailable = BufferSize - InBuffer;
      if (InAvailable > Size - Pos) InAvailable = Size - Pos;  // only the file's own bytes
      Stream->next_in = Buffers[b] + InBuffer;
      Stream->avail_in = (uInt)InAvailable;
      Stream->next_out = OutBuffer;
      Stream->avail_out = (uInt)BufferSize;
      // Output restarts at the front of OutBuffer, which is allowed because this point is reached
      // only once its old contents are used up. Z_BUF_ERROR just means no progress was possible
      // this time and is not treated as corruption.
      const int Result = inflate(Stream, Z_NO_FLUSH);
      OutBase = DecompressedPos;
      OutCount = BufferSize - (INT)Stream->avail_out;
      // Pos counts compressed bytes and moves only by what inflate took. If 95210 bytes were
      // offered and 60000 remain, it advances by 35210 and the rest is offered again next time.
      Pos += InAvailable - (INT)Stream->avail_in;
      if (Result == Z_STREAM_END)
        bStreamEnd = 1;
      else if (Result != Z_OK && Result != Z_BUF_ERROR)
        bCorrupt = 1;  // the bytes inflated before the fault are still served
      if (bCorrupt) ArIsError = 1;
    }
    // Runs after an inflate as well as when input is missing, so the disc reads ahead while
    // decompressed bytes are handed out.
    UpdateBuffers(0);
    if (bReadFailed) return FailRest(Dest, Length);
  }
}

// Exposes only bytes already inflated and never inflates more, so once they are used up it returns
// false until Serialize refills OutBuffer.
INT FArchiveFileReaderOrbDVDStreamingGunzip::InitFastPath() {
  FastPathCounter = &DecompressedPos;
  FastPathNext = OutBuffer + (DecompressedPos - OutBase);
  FastPathEnd = OutBuffer + OutCount;
  return FastPathNext < FastPathEnd;
}

void FFileManagerOrbDVD::Init(INT Startup) {
  if (Startup) {
    DVDInit();
    DVDInitDone = 1;
  }
}

// Opens and closes the file to learn its length, so each call costs a disc open. A directory gives
// INDEX_NONE, like a missing file.
INT FFileManagerOrbDVD::FileSize(const TCHAR* Filename) {
  DVDFileInfo Info;
  if (!FileUtilsOrb::GetFileInfo(Filename, &Info)) return INDEX_NONE;
  const INT Size = (INT)DVDGetLength(&Info);
  DVDClose(&Info);
  return Size;
}

const TCHAR* FFileManagerOrbDVD::FileOrigin(const TCHAR* Filename) {
  const bool Plain = FileSize(Filename) >= 0;
  if (appStrstr(Filename, ".lin")) {
    const bool Compressed = FileSize(*(FString(Filename) + ".gz")) >= 0;
    return Plain != Compressed ? "disc" : nullptr;
  }
  return Plain ? "disc" : nullptr;
}

FArchive* FFileManagerOrbDVD::CreateFileReader(const TCHAR* Filename, DWORD, FOutputDevice* Error) {
  FArchive* Reader = nullptr;
  if (appStrstr(Filename, ".lin")) {
    const INT Plain = FileSize(Filename);
    const FString Compressed = FString(Filename) + ".gz";
    // The compressed length, not the inflated one, picks the buffer size for a gzip recording:
    // 5000000 bytes is above STREAM_LARGE_FILE and gets 1048576-byte buffers.
    const INT CompressedSize = FileSize(*Compressed);
    // Having both forms is refused just like having neither, matching the answer FileOrigin gives.
    if ((Plain >= 0) == (CompressedSize >= 0)) return nullptr;
    if (Plain >= 0)
      Reader = new FArchiveFileReaderOrbDVDStreaming(Filename, Error, StreamBufferSize(Plain));
    else
      Reader = new FArchiveFileReaderOrbDVDStreamingGunzip(*Compressed, Error, StreamBufferSize(CompressedSize));
  } else {
    Reader = new FArchiveCachedReader<FArchiveFileReaderOrbDVD>(Filename, Error);
  }
  if (Reader->TotalSize() == INDEX_NONE) {
    delete Reader;
    return nullptr;
  }
  return Reader;
}

void FFileManagerOrbDVD::FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL, UBOOL) {
  FString Directory, Pattern;
  if (const TCHAR* Slash = strrchr(Wildcard, '/')) {
    Directory = FString((INT)(Slash - Wildcard), Wildcard);
    Pattern = Slash + 1;
  }
  DVDDir Dir;
  // The directory is passed on without ToDvdFilename, so no "/System/" is put in front of it.
  if (!DVDOpenDir(*Directory, &Dir)) return;
  DVDDirEntry Entry;
  while (DVDReadDir(&Dir, &Entry)) {
    if (Entry.isDir) continue;
    if (WildcardMatch(*Pattern, Entry.name)) new (Result) FString(Entry.name);
  }
  DVDCloseDir(&Dir);
}

UBOOL FFileManagerOrbDVD::SetDefaultDirectory(const TCHAR* Path) {
  DVDChangeDir(Path);
  return 0;
}
