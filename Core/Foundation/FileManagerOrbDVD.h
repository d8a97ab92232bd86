// The disc: its file manager, its readers and the engine's wrappers around the
// disc library's read and seek calls.
//
// Engine names become disc paths (FileUtilsOrb::ToDvdFilename): "../x" or "..\x"
// becomes "/x", any other name "/System/<name>". The disc library keeps every
// path inside the disc's root.
//
// Readers: linear-load recordings (names containing ".lin") are read forward by
// a double-buffered streaming reader, or by its gzip-inflating form when only the
// ".gz" file exists; every other file by a plain reader under the read cache
// (ReadCache.h), whose block reads meet the disc's transfer rules.
//
// Failures reach the caller: a device read that fails, a read past the end of a
// file and a corrupt or truncated gzip stream set the reader's ArIsError and give
// zeros, never stale or foreign bytes. Drive problems (no disc, wrong disc, retry)
// are handed to the disc-error check while a reader waits, and the read goes on
// once they clear.
#pragma once

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/FileManager.h"
#include "Platform/DVD/DVD.h"

#include <atomic>

class FOutputDevice;
struct z_stream_s;

// Bytes brought in by the streaming reads: the loading screen's progress figure,
// read from its own thread.
extern std::atomic<INT> GLinearBytesSerialized;
// Total size of the map's two linear-load recordings; -1 while recording, 0 when
// the load uses none. Set by the launcher before a load.
extern INT GLinearFileSize;
// Set once the disc library is initialised.
extern UBOOL DVDInitDone;

// Disc-path helpers of the platform layer.
namespace FileUtilsOrb {
// The disc path of an engine name (nothing else in the name changes).
void ToDvdFilename(const TCHAR* Name, FString& Out);
// Opens the file at the engine name: true when it is a file of the disc. The
// entry number is stored through Entry when it is given.
UBOOL GetFileInfo(const TCHAR* Name, DVDFileInfo* Info, INT* Entry = nullptr);
}  // namespace FileUtilsOrb

// Queues a read (DVDReadAsyncPrio); true when accepted.
UBOOL appDVDReadAsync(DVDFileInfo* Info, void* Buffer, INT Length, INT Offset, DVDCallback Callback, INT Priority);
// Reads at priority 2 and waits, handing every drive status seen meanwhile to the
// disc-error check. Returns the bytes read, or -1 when the read was refused,
// failed or was cancelled.
INT appDVDReadSync(DVDFileInfo* Info, void* Buffer, INT Length, INT Offset);
// Seeks the drive to the file's offset and waits; one seek is in flight at a time.
// Returns the seek's result (0, or negative on failure).
INT appDVDSeek(DVDFileInfo* Info, INT Offset);

// zlib's allocation hooks: engine memory.
void* zlib_alloc_func(void* Opaque, unsigned Items, unsigned Size);
void zlib_free_func(void* Opaque, void* Address);

// Reads one disc file by synchronous transfers. Requests go to the disc unchanged,
// so they must meet its transfer rules (the read cache's blocks do).
class FArchiveFileReaderOrbDVD : public FArchive {
public:
  FArchiveFileReaderOrbDVD(const TCHAR* Filename, FOutputDevice* InError);
  ~FArchiveFileReaderOrbDVD() override;

  // Reads at the position and advances it; a refused or failed read sets
  // ArIsError and zeroes the destination.
  void Serialize(void* V, INT Length) override;
  void Seek(INT InPos) override { Pos = InPos; }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return Size; }
  INT GetOrbEntryNum() override { return EntryNum; }
  INT Precache(INT) override { return 0; }
  UBOOL Close() override;

protected:
  void CloseFile();

  INT EntryNum = INDEX_NONE;
  DVDFileInfo FileInfo;
  FOutputDevice* Error;  // kept; never written to
  INT Size = INDEX_NONE;
  INT Pos = 0;
  UBOOL bOpen = 0;
};

// Reads a file forward through two buffers of BufferSize bytes: while the caller
// consumes one block the disc reads the next.
class FArchiveFileReaderOrbDVDStreaming : public FArchiveFileReaderOrbDVD {
public:
  FArchiveFileReaderOrbDVDStreaming(const TCHAR* Filename, FOutputDevice* InError, INT InBufferSize);
  // Waits for a read still in flight before the buffers go.
  ~FArchiveFileReaderOrbDVDStreaming() override;

  // Reads at the position. A read past the end of the file or a failed transfer
  // sets ArIsError and zeroes what could not be served.
  void Serialize(void* V, INT Length) override;
  // Waits until no read is in flight, then closes.
  UBOOL Close() override;
  // Opens the fast-path window over the buffered bytes at the position (the
  // archive manager copies straight out of it, advancing FastPathNext and
  // *FastPathCounter); false, with the window cleared, when none holds them.
  virtual INT InitFastPath();

  // The buffer (0 or 1, not in flight) whose block holds the position; -1 when none.
  INT GetBufferForPos();
  // Collects a finished read and, unless WaitOnly, starts the read of the block
  // at or after the position that no buffer holds yet.
  void UpdateBuffers(UBOOL WaitOnly);

  INT GetBufferSize() const { return BufferSize; }
  INT GetBufferOffset(INT Index) const { return BufferOffsets[Index]; }
  INT GetPendingBuffer() const { return Pending; }

  INT* FastPathCounter = nullptr;
  BYTE* FastPathNext = nullptr;
  BYTE* FastPathEnd = nullptr;

protected:
  // Zeroes what is left of a request that cannot be served and flags the error.
  void FailRest(BYTE* Dest, INT Count);

  INT BufferSize;
  BYTE* Buffers[2] = {nullptr, nullptr};
  INT BufferOffsets[2] = {INDEX_NONE, INDEX_NONE};
  INT Pending = INDEX_NONE;
  UBOOL bReadFailed = 0;  // the last UpdateBuffers met a failed or refused read
};

// Reads a gzip-compressed file through the streaming reader and inflates it.
// Tell counts decompressed bytes; Seek does nothing; TotalSize is the compressed
// file's length.
class FArchiveFileReaderOrbDVDStreamingGunzip : public FArchiveFileReaderOrbDVDStreaming {
public:
  FArchiveFileReaderOrbDVDStreamingGunzip(const TCHAR* Filename, FOutputDevice* InError, INT InBufferSize);
  ~FArchiveFileReaderOrbDVDStreamingGunzip() override;

  // Reads decompressed bytes. Reading past the end of the stream, a corrupt
  // stream and a file that ends before its stream does set ArIsError and zero
  // what could not be served.
  void Serialize(void* V, INT Length) override;
  void Seek(INT) override {}
  INT Tell() override { return DecompressedPos; }
  INT InitFastPath() override;

protected:
  z_stream_s* Stream = nullptr;
  UBOOL bInflateReady = 0;
  UBOOL bStreamEnd = 0;
  UBOOL bCorrupt = 0;
  BYTE* OutBuffer = nullptr;
  INT OutBase = 0;
  INT OutCount = 0;
  INT DecompressedPos = 0;
};

// The file manager of the disc (read only).
class FFileManagerOrbDVD : public FFileManagerGeneric {
public:
  enum {
    STREAM_LARGE_FILE = 3145728,  // recordings above this use large buffers
    STREAM_BUFFER_LARGE = 1048576,
    STREAM_BUFFER_SMALL = 102400,
  };

  // A non-zero flag initialises the disc library.
  void Init(INT Startup) override;
  FArchive* CreateFileReader(const TCHAR* Filename, DWORD ReadFlags = 0, FOutputDevice* Error = nullptr) override;
  FArchive* CreateFileWriter(const TCHAR*, DWORD = 0, FOutputDevice* = nullptr) override { return nullptr; }
  INT FileSize(const TCHAR* Filename) override;
  // "disc" when a reader would open: for a recording (".lin"), exactly one of
  // its plain and gzip forms.
  const TCHAR* FileOrigin(const TCHAR* Filename) override;
  UBOOL Delete(const TCHAR*, UBOOL = 0, UBOOL = 0) override { return 0; }
  QWORD GetGlobalTime(const TCHAR*) override { return 0; }
  UBOOL SetGlobalTime(const TCHAR*) override { return 0; }
  UBOOL MakeDirectory(const TCHAR*, UBOOL = 0) override { return 0; }
  UBOOL DeleteDirectory(const TCHAR*, UBOOL = 0, UBOOL = 0) override { return 0; }
  // The files (never directories) of the wildcard's directory, as the disc
  // library resolves it, whose names the pattern after the last '/' accepts.
  void FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files, UBOOL Directories) override;
  // Changes the disc library's current directory; returns 0.
  UBOOL SetDefaultDirectory(const TCHAR* Path) override;
  FString GetDefaultDirectory() override { return FString(); }

  // The streaming buffer size for a recording of FileSize bytes.
  static INT StreamBufferSize(INT FileSize) { return FileSize > STREAM_LARGE_FILE ? STREAM_BUFFER_LARGE : STREAM_BUFFER_SMALL; }
};
