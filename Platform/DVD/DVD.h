// DVD: files on the disc. The disc is a host directory (HostSettings().Disc).
// Paths are absolute from the disc's root or relative to the disc's current
// directory, which starts at "/System"; every path resolves inside the root (one
// that would leave it is refused), and names are matched without regard to ASCII
// letter case. '\' is an ordinary character of a name, not a separator.
//
// Asynchronous commands (reads, seeks) are queued by priority (0 first, 3 last)
// and carried out one at a time by a worker thread. A command's callback runs on
// that thread with interrupts disabled (the process-wide interrupt lock). A
// command block carries one command at a time.
//
// Reads follow the console's transfer rules: the buffer 32-byte aligned, the
// length a multiple of 32, the offset a multiple of 4, and the range inside the
// file's length raised to a multiple of 32 (the bytes past the file's end read as
// zeros). A request that breaks them is refused (the call answers false) and
// reported, where the console would stop on a panic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Command block states, also the drive states of DVDGetDriveStatus.
enum : int32_t {
  DVD_STATE_FATAL_ERROR = -1,
  DVD_STATE_END = 0,  // finished (also: idle, never used)
  DVD_STATE_BUSY = 1,
  DVD_STATE_WAITING = 2,  // queued
  DVD_STATE_COVER_CLOSED = 3,
  DVD_STATE_NO_DISK = 4,
  DVD_STATE_COVER_OPEN = 5,
  DVD_STATE_WRONG_DISK = 6,
  DVD_STATE_MOTOR_STOPPED = 7,
  DVD_STATE_PAUSING = 8,
  DVD_STATE_IGNORED = 9,
  DVD_STATE_CANCELED = 10,
  DVD_STATE_RETRY = 11,
};

// Results passed to callbacks (a read passes the bytes read when it succeeds).
enum : int32_t {
  DVD_RESULT_GOOD = 0,
  DVD_RESULT_FATAL_ERROR = -1,
  DVD_RESULT_IGNORED = -2,
  DVD_RESULT_CANCELED = -3,
};

enum : int32_t { DVD_PRIO_HIGHEST = 0, DVD_PRIO_HIGH = 1, DVD_PRIO_MEDIUM = 2, DVD_PRIO_LOW = 3 };

struct DVDCommandBlock;
struct DVDFileInfo;
typedef void (*DVDCBCallback)(int32_t Result, DVDCommandBlock* Block);
typedef void (*DVDCallback)(int32_t Result, DVDFileInfo* FileInfo);

struct DVDCommandBlock {
  uint32_t command;          // host: 1 read, 2 seek
  int32_t state;             // DVD_STATE_*; read with DVDGetCommandBlockStatus
  uint32_t offset;           // of the command
  uint32_t length;           // of the command
  void* addr;                // the read's buffer
  uint32_t transferredSize;  // bytes read by the last read
  int32_t priority;          // of the command
  void* userData;
};

struct DVDFileInfo {
  DVDCommandBlock cb;  // first, as on the console: the block's address is the file's
  uint32_t startAddr;  // not used on this host
  uint32_t length;     // the file's length in bytes
  DVDCallback callback;
  int HostFd;          // host: the open file, -1 when closed
  int32_t HostEntry;   // host: the entry number of the open file
};

struct DVDDir {
  int32_t entryNum;  // of the directory
  uint32_t location; // index of the next entry to read
  uint32_t next;     // not used on this host
};

struct DVDDirEntry {
  int32_t entryNum;
  int32_t isDir;
  const char* name;  // stays valid for the life of the process
};

// Starts the library (the worker starts with the first command); may be called again.
void DVDInit();
// Whether the library shows its own messages on fatal errors; the host never does.
bool DVDSetAutoFatalMessaging(bool Enable);

// Entry numbers name files and directories of the disc for the life of the process;
// the root is entry 0.

// The entry number of the file or directory at Path, or -1 when there is none.
int32_t DVDConvertPathToEntrynum(const char* Path);
// Sets the current directory; false when Path is not a directory of the disc.
bool DVDChangeDir(const char* DirName);
// The current directory as a root-relative path ("/System" at first).
bool DVDGetCurrentDir(char* Path, uint32_t MaxLength);

// Opens a regular file of the disc; false when there is none at Path.
bool DVDOpen(const char* FileName, DVDFileInfo* FileInfo);
// Opens the file with the entry number; false for a directory or an unknown number.
bool DVDFastOpen(int32_t EntryNum, DVDFileInfo* FileInfo);
// Closes the file. A command of the file still queued is cancelled, one being
// carried out is waited for (never call it with interrupts disabled, except from
// the file's own callback).
bool DVDClose(DVDFileInfo* FileInfo);
inline uint32_t DVDGetLength(const DVDFileInfo* FileInfo) { return FileInfo->length; }

// Queues a read of Length bytes at Offset into Addr; the callback (may be null)
// gets the bytes read, or DVD_RESULT_FATAL_ERROR, or DVD_RESULT_CANCELED. False when
// the request is refused: a closed file, a block already carrying a command, or a
// request outside the transfer rules above.
bool DVDReadAsyncPrio(DVDFileInfo* FileInfo, void* Addr, int32_t Length, int32_t Offset, DVDCallback Callback, int32_t Priority);
inline bool DVDReadAsync(DVDFileInfo* FileInfo, void* Addr, int32_t Length, int32_t Offset, DVDCallback Callback) {
  return DVDReadAsyncPrio(FileInfo, Addr, Length, Offset, Callback, DVD_PRIO_MEDIUM);
}
// Queues a seek to Offset (at most the file's length); the callback gets 0, or an
// error or cancel result.
bool DVDSeekAsyncPrio(DVDFileInfo* FileInfo, int32_t Offset, DVDCallback Callback, int32_t Priority);

// Reads Length bytes at Offset into Addr on the calling thread and waits for them.
// Returns the number of bytes read (fewer at the end of the file), or -1 for a
// closed file, a negative offset or length, or a failed read. The host accepts any
// buffer, length and offset here (the console's rules hold for asynchronous reads).
int32_t DVDReadPrio(DVDFileInfo* FileInfo, void* Addr, int32_t Length, int32_t Offset, int32_t Priority);
inline int32_t DVDRead(DVDFileInfo* FileInfo, void* Addr, int32_t Length, int32_t Offset) {
  return DVDReadPrio(FileInfo, Addr, Length, Offset, DVD_PRIO_MEDIUM);
}

// The state of the block's command: waiting, busy, end, fatal error or canceled.
int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* Block);
inline int32_t DVDGetFileInfoStatus(const DVDFileInfo* FileInfo) { return DVDGetCommandBlockStatus(&FileInfo->cb); }
// The drive's state: a disc problem (no disc, wrong disc, retry, fatal error) while
// one is in force, else busy while a command is queued or carried out, else 0.
int32_t DVDGetDriveStatus();
// Cancels the block's command and waits: a queued command ends as canceled (its
// callback gets DVD_RESULT_CANCELED); one being carried out is waited for. Returns 0.
int32_t DVDCancel(DVDCommandBlock* Block);
// Cancels every queued command and waits for the one being carried out.
int32_t DVDCancelAll();

// Opens the directory at Path for reading; false when it is not a directory.
bool DVDOpenDir(const char* DirName, DVDDir* Dir);
// The next entry (files and directories, in byte order of their names, without
// "." and ".."); false at the end.
bool DVDReadDir(DVDDir* Dir, DVDDirEntry* Entry);
bool DVDCloseDir(DVDDir* Dir);

// The host path of the disc entry at Path (file or directory), found without regard
// to letter case; false when Path leaves the disc or names nothing.
bool HostDVDResolvePath(const char* Path, std::string& HostPath);

// Scripts a disc problem: DVDGetDriveStatus reports Status for its next Polls calls
// (Polls < 0: until changed), then the drive is well again. While a problem is in
// force no command is carried out (they wait, as the console's wait for the disc).
// Status 0 ends a problem at once.
void HostDVDSetDriveStatus(int32_t Status, int32_t Polls = -1);
// The number of DVDGetDriveStatus calls made so far.
int64_t HostDVDDriveStatusPolls();
// The next Count reads (asynchronous or not) fail as a damaged disc would.
void HostDVDFailNextRead(int32_t Count = 1);
// The next Count reads of the file at Path fail as a damaged disc would (reads
// of other files go on); a Count of 0, or a path naming no file, ends that.
void HostDVDFailReadsOf(const char* Path, int32_t Count);
// While held, queued commands wait (to observe them pending); releasing lets them run.
void HostDVDHoldCommands(bool Hold);
// Waits until no command is queued or carried out. False at once when commands
// are queued but held (by HostDVDHoldCommands or a scripted disc problem).
bool HostDVDWaitIdle();

// One accepted read or seek, as requested (tests count and check transfers).
struct FHostDVDRequest {
  bool Seek;
  int32_t Entry;
  int32_t Offset;
  int32_t Length;
  int32_t Priority;
};
std::vector<FHostDVDRequest> HostDVDRequests();
void HostDVDClearRequests();
// Forgets the current directory and scripted state (tests that change the disc).
void HostDVDReset();
