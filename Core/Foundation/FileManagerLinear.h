// Linear-load recordings (".lin", or ".lin.gz" gzip-compressed): the bytes of
// every read one map load made from one packed archive, in order. Replaying a
// recording turns the load into one forward stream while the engine above
// still seeks about in the archive.
//
// Recording layout (numbers little-endian):
//   source size   4 bytes, the archive's length when it was recorded
//   URL           string (the launch URL; empty in recordings made here)
//   data          the bytes of every read, back to back; seeks are not kept
//   end mark      the byte 0xB3
//
// `FFileManagerLinear` sits in the chain just inside an archive manager. For
// the archive's own name it wraps the inner manager's reader: in load mode it
// opens the recording instead and replays it; in the save modes it records.
// Every other name and operation passes straight through.
#pragma once

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/String.h"

// Linear-load state of one engine life. Start-up sets the modes from the
// command line (recording sets both save flags together).
extern INT GLinearLoad;             // replaying recordings
extern INT GLinearSave;             // recording by copying
extern INT GLinearSaveIndirect;     // recording by logging the runs of reads
extern INT GLinearLoadingComplete;  // the replayed load has finished
// The launch URL written into recordings (nothing sets it: recordings made
// here carry the empty string).
extern FString GLinearURL;

// The end mark of a recording.
enum { LINEAR_END_MARK = 0xB3 };

// Modes of a linear manager.
enum ELinearMode {
  LINEAR_Undecided = 0,
  LINEAR_Load = 1,          // replay
  LINEAR_SaveCopy = 2,      // record by copying every byte read
  LINEAR_SaveIndirect = 3,  // record by logging where each run of reads came from
};

// Writes the indirect recorder's lines to the platform's debug console.
class FSlowerLogger {
public:
  static void Logf(const TCHAR* Format, ...) __attribute__((format(printf, 1, 2)));
  static void Flush() {}
};

class FFileManagerLinear : public FFileManagerGeneric {
public:
  // Path: the engine path of the archive whose reads are recorded or replayed.
  FFileManagerLinear(FFileManager* InInner, const TCHAR* Path);

  // For the archive's name: a replay or a recorder over the inner manager's
  // reader, by mode (decided at the first call with a mode flag set). A
  // recording that does not match the archive (another source size, a header
  // that cannot be read) is reported in the log and not used: the archive is
  // read as it is.
  FArchive* CreateFileReader(const TCHAR* Filename, DWORD ReadFlags = 0, FOutputDevice* Error = nullptr) override;

  // Passed to the inner manager unchanged.
  void Init(INT Startup) override;
  FArchive* CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags = 0, FOutputDevice* Error = nullptr) override;
  INT FileSize(const TCHAR* Filename) override;
  // The inner manager's answer: recordings are read through it too.
  const TCHAR* FileOrigin(const TCHAR* Filename) override;
  UBOOL Delete(const TCHAR* Filename, UBOOL RequireExists = 0, UBOOL EvenReadOnly = 0) override;
  QWORD GetGlobalTime(const TCHAR* Filename) override;
  UBOOL SetGlobalTime(const TCHAR* Filename) override;
  UBOOL MakeDirectory(const TCHAR* Path, UBOOL Tree = 0) override;
  UBOOL DeleteDirectory(const TCHAR* Path, UBOOL RequireExists = 0, UBOOL Tree = 0) override;
  void FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files, UBOOL Directories) override;
  UBOOL SetDefaultDirectory(const TCHAR* Path) override;
  FString GetDefaultDirectory() override;
  UBOOL WriteSignature(const TCHAR* Filename, DWORD A, DWORD B) override;
  UBOOL VerifySignature(const TCHAR* Filename, DWORD A, DWORD B, UBOOL C) override;

  FFileManager* Inner;
  FString Filename;        // the archive's engine path
  FString LinearFilename;  // the recording's path; set by start-up
  INT Mode = LINEAR_Undecided;

private:
  // The length of the recording's byte stream (after gunzip), or -1 when it
  // cannot be told.
  INT RecordingStreamSize();
};

// Replays a recording: every read takes the next bytes of the recording,
// wherever the engine last sought; TotalSize is the recorded archive size.
//
// A read past the recorded data (into the end mark or beyond the stream) is
// not served: the bytes read as zeros, the error flag is set and the log says
// so. Close expects the end mark to be the next byte and reports otherwise.
class FArchiveFileReaderLoadLinear : public FArchive {
public:
  // Takes the recording's reader (owned) and reads the header. StreamSize is
  // the length of the recording's bytes when known (else -1); Name is used in
  // messages.
  FArchiveFileReaderLoadLinear(FArchive* InSource, INT InStreamSize = -1, const TCHAR* InName = "");
  ~FArchiveFileReaderLoadLinear() override;

  void Serialize(void* V, INT Length) override;
  // Only the position moves: the recording is read strictly forward.
  void Seek(INT InPos) override { Pos = InPos; }
  INT Tell() override { return Pos; }
  INT TotalSize() override { return Total; }
  INT GetOrbEntryNum() override { return Source->GetOrbEntryNum(); }
  // Reads the end mark; false when it is not there or any error occurred.
  UBOOL Close() override;

  // The recording's reader (the archive manager's fast path reads its buffer).
  FArchive* GetSource() const { return Source; }
  // Bytes served without Serialize (the fast path) advance the position.
  void Advance(INT Count) { Pos += Count; }
  // Marks a replay that is not used as closed, so that it is deleted without
  // looking for its end mark.
  void Discard();

protected:
  FArchive* Source;
  INT Pos = 0;
  INT Total = -1;
  INT StreamSize;  // -1 when not known
  UBOOL bOpen = 1;
  FString Name;
};

// Records by copying: every byte read from the archive is also written to the
// recording.
class FArchiveFileReaderSaveLinear : public FArchive {
public:
  // Writes the header (the source's size and GLinearURL) into the destination.
  FArchiveFileReaderSaveLinear(FArchive* InSource, FArchive* InDest);
  ~FArchiveFileReaderSaveLinear() override;

  void Serialize(void* V, INT Length) override;
  INT Tell() override { return Source->Tell(); }
  INT TotalSize() override { return Source->TotalSize(); }
  void Seek(INT InPos) override { Source->Seek(InPos); }
  INT GetOrbEntryNum() override { return Source->GetOrbEntryNum(); }
  // Writes the end mark, closes the source and then the recording.
  UBOOL Close() override;

protected:
  FArchive* Source;
  FArchive* Dest;
  UBOOL bOpen = 1;
};

// Records by logging: each run of adjacent reads on one archive becomes a
// line on the debug console (twice), after a line naming the archive.
class FArchiveFileReaderSaveLinearIndirect : public FArchive {
public:
  FArchiveFileReaderSaveLinearIndirect(FArchive* InSource, const TCHAR* RecordingPath);
  ~FArchiveFileReaderSaveLinearIndirect() override;

  void Serialize(void* V, INT Length) override;
  INT Tell() override { return Source->Tell(); }
  INT TotalSize() override { return Source->TotalSize(); }
  void Seek(INT InPos) override { Source->Seek(InPos); }
  INT GetOrbEntryNum() override { return Source->GetOrbEntryNum(); }
  // Prints the open run, then closes the source.
  UBOOL Close() override;

  // Prints the current run (if any) and ends it.
  static void FlushIndirectOutput(UBOOL bFlush);
  // Forgets the shared run state (a new engine life).
  static void ResetIndirectState();

protected:
  FArchive* Source;
  INT ArchiveIndex;
};
