/*
 * Serves disc file calls from a host directory. A path is resolved to the disc's own spelling,
 * given an entry number on first sight, and opened by that number into a host descriptor kept in
 * the file record. Asynchronous reads and seeks go through four priority queues to one worker
 * thread, which publishes the end state and runs the callback; DVDReadPrio reads on the calling
 * thread instead. Shared state sits in one FDiscState behind its mutex M, while a block's state is
 * also polled atomically without it. M is released before callbacks run, since these may call back
 * in.
 */
#include "Platform/DVD/DVD.h"

#include "Platform/Host/ConfinedPath.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/OS/OS.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

enum : uint32_t { CMD_READ = 1, CMD_SEEK = 2 };

struct FEntry {
  std::string Rel;   // root-relative path in the disc's own letter case ("/" for the root)
  std::string Name;  // last component ("" for the root)
  bool IsDir;
};

// The library's state. It is never destroyed: the worker thread may still wait on
// it while the process exits.
struct FDiscState {
  std::mutex M;
  std::condition_variable CV;
  std::string CurrentDir = "/System";
  std::vector<std::unique_ptr<FEntry>> Entries;
  std::map<std::string, int32_t> EntryByRel;
  std::deque<DVDFileInfo*> Queues[4];
  // Stays set until the callback has returned, so a cancelling thread also waits for the callback.
  DVDFileInfo* Current = nullptr;  // the command being carried out
  bool WorkerStarted = false;
  std::thread::id WorkerId;
  bool Hold = false;
  int32_t Problem = 0;  // scripted drive state, 0 = none
  int32_t ProblemPolls = -1;
  int64_t Polls = 0;
  int32_t FailReads = 0;
  int32_t FailEntry = -1;  // the file whose next FailEntryReads reads fail
  int32_t FailEntryReads = 0;
  std::vector<FHostDVDRequest> Requests;

  bool AnyQueued() const {
    for (const auto& Q : Queues)
      if (!Q.empty()) return true;
    return false;
  }
  bool Blocked() const { return Hold || Problem != 0 || DiscMissing(); }
  // The disc's root directory is gone (moved away): the drive has no disc until it
  // is back.
  static bool DiscMissing() {
    struct stat St;
    return stat(HostSettings().Disc.c_str(), &St) != 0 || !S_ISDIR(St.st_mode);
  }
};

FDiscState& State() {
  static FDiscState* S = new FDiscState;
  return *S;
}

// Acquire here pairs with release in StoreState: a poller that sees the end state without holding
// M also sees transferredSize and the bytes the worker stored before it.
int32_t LoadState(const DVDCommandBlock* B) { return __atomic_load_n(&B->state, __ATOMIC_ACQUIRE); }
void StoreState(DVDCommandBlock* B, int32_t V) { __atomic_store_n(&B->state, V, __ATOMIC_RELEASE); }

// Returns a copy so that path resolution, with its host file calls, runs without M. M is not
// recursive, so callers must not hold it.
std::string CurrentDirCopy() {
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  return S.CurrentDir;
}

// Resolves Path into the disc's own spelling of it (root-relative) and whether it
// is a directory; false when it leaves the disc or names nothing.
bool ResolveRel(const char* Path, std::string& Rel, bool& IsDir) {
  std::string Normal;
  if (!Path || !HostNormalizeConfined(CurrentDirCopy(), Path, Normal)) return false;
  std::string Result;
  if (!HostMatchCase(HostSettings().Disc, Normal, Result)) return false;
  const std::string Host = HostJoinRoot(HostSettings().Disc, Result);
  struct stat St;
  if (stat(Host.c_str(), &St) != 0) return false;
  if (!S_ISDIR(St.st_mode) && !S_ISREG(St.st_mode)) return false;
  IsDir = S_ISDIR(St.st_mode);
  Rel = Result;
  return true;
}

std::string HostPathOf(const std::string& Rel) { return HostJoinRoot(HostSettings().Disc, Rel); }

// The entry number of a resolved path, assigned on first sight. Caller holds S.M.
int32_t EntryNumLocked(FDiscState& S, const std::string& Rel, bool IsDir) {
  // The root must take index 0 before any other path, since a number is the index into Entries.
  if (S.Entries.empty()) {
    S.Entries.push_back(std::make_unique<FEntry>(FEntry{"/", "", true}));
    S.EntryByRel["/"] = 0;
  }
  auto It = S.EntryByRel.find(Rel);
  if (It != S.EntryByRel.end()) {
    // The path may have changed between file and directory since it was numbered; the number
    // stays.
    S.Entries[size_t(It->second)]->IsDir = IsDir;
    return It->second;
  }
  const int32_t Num = int32_t(S.Entries.size());
  // The record sits behind a pointer so that it keeps its address when the vector grows:
  // DVDReadDir hands out Name.c_str(). For /a/b.txt rfind gives 2, so Name is b.txt.
  S.Entries.push_back(std::make_unique<FEntry>(FEntry{Rel, Rel.substr(Rel.rfind('/') + 1), IsDir}));
  S.EntryByRel[Rel] = Num;
  return Num;
}

int32_t EntryNum(const std::string& Rel, bool IsDir) {
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  return EntryNumLocked(S, Rel, IsDir);
}

// A copy of the entry's record; false for an unknown number.
bool EntryOf(int32_t Num, FEntry& Out) {
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  if (S.Entries.empty()) EntryNumLocked(S, "/", true);
  if (Num < 0 || size_t(Num) >= S.Entries.size()) return false;
  Out = *S.Entries[size_t(Num)];
  return true;
}

// Reads Length bytes at Offset; bytes past the end of the host file read as zeros.
// Returns Length, or -1 when the host read fails.
int32_t ReadPadded(int Fd, void* Addr, int32_t Length, int32_t Offset) {
  // A 100-byte file read at 96 for 32 bytes yields 4 from the file and 28 zeros, and the result is
  // still 32. pread does not use the descriptor's file position, so reads need not agree on one.
  int32_t Done = 0;
  while (Done < Length) {
    const ssize_t N = pread(Fd, static_cast<char*>(Addr) + Done, size_t(Length - Done), off_t(Offset) + Done);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return -1;
    if (N == 0) break;
    Done += int32_t(N);
  }
  if (Done < Length) memset(static_cast<char*>(Addr) + Done, 0, size_t(Length - Done));
  return Length;
}

// Decides whether a scripted failure hits this read and uses one up. The count for reads of any
// file goes first and leaves the per-file count alone. Caller holds S.M.
bool TakeFailure(FDiscState& S, int32_t Entry) {
  if (S.FailReads > 0) {
    --S.FailReads;
    return true;
  }
  if (Entry < 0 || Entry != S.FailEntry || S.FailEntryReads <= 0) return false;
  --S.FailEntryReads;
  return true;
}

// Runs the block's callback with interrupts disabled after setting its end state.
// The callback is read before: a waiter that sees the end state may start the
// block's next read at once, which sets a callback of its own.
void Complete(DVDFileInfo* F, int32_t Result, int32_t EndState) {
  // Must be called without S.M, because the callback may queue, cancel or close. transferredSize
  // is set before the end state, as a poller may read it as soon as the state changes.
  const int Level = OSDisableInterrupts();
  const DVDCallback Callback = F->callback;
  F->cb.transferredSize = Result > 0 ? uint32_t(Result) : 0;
  StoreState(&F->cb, EndState);
  if (Callback) Callback(Result, F);
  OSRestoreInterrupts(Level);
}

void WorkerMain() {
  FDiscState& S = State();
  std::unique_lock<std::mutex> L(S.M);
  for (;;) {
    // Nothing signals the disc's return, so a wait for it polls.
    while (S.Blocked() || !S.AnyQueued()) {
      // With commands queued and neither Hold nor Problem set, the missing disc is the only reason
      // left to wait, so the check repeats every 20 ms; the other changes come with a notify.
      if (S.AnyQueued() && !S.Hold && S.Problem == 0)
        S.CV.wait_for(L, std::chrono::milliseconds(20));
      else
        S.CV.wait(L);
    }
    DVDFileInfo* F = nullptr;
    for (auto& Q : S.Queues) {
      if (!Q.empty()) {
        F = Q.front();
        Q.pop_front();
        break;
      }
    }
    if (!F) continue;
    S.Current = F;
    StoreState(&F->cb, DVD_STATE_BUSY);
    // The command is tested first so that a seek does not use up a scripted failure.
    const bool Fail = F->cb.command == CMD_READ && TakeFailure(S, F->HostEntry);
    const int Fd = F->HostFd;
    L.unlock();

    int32_t Result = 0;
    // The slow read runs without M, so other threads can queue, cancel and poll. A seek moves no
    // data and ends with 0.
    if (F->cb.command == CMD_READ)
      Result = Fail ? DVD_RESULT_FATAL_ERROR : ReadPadded(Fd, F->cb.addr, int32_t(F->cb.length), int32_t(F->cb.offset));
    Complete(F, Result, Result < 0 ? DVD_STATE_FATAL_ERROR : DVD_STATE_END);

    L.lock();
    S.Current = nullptr;
    S.CV.notify_all();
  }
}

// Lets cancel calls made from a callback skip the wait for the current command, which would be a
// wait for themselves. It locks M, so call it before taking the lock.
bool OnWorker() {
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  return S.WorkerStarted && std::this_thread::get_id() == S.WorkerId;
}

bool IsQueuedOrBusy(const DVDCommandBlock* B) {
  const int32_t St = LoadState(B);
  return St == DVD_STATE_WAITING || St == DVD_STATE_BUSY;
}

// Queues the file's block with the command set up by the caller. Caller holds S.M.
void EnqueueLocked(FDiscState& S, DVDFileInfo* F, int32_t Priority) {
  if (!S.WorkerStarted) {
    S.WorkerStarted = true;
    // The new thread blocks on M, held by the caller, so WorkerId is set before it runs any
    // command.
    std::thread T(WorkerMain);
    S.WorkerId = T.get_id();
    T.detach();
  }
  StoreState(&F->cb, DVD_STATE_WAITING);
  S.Queues[Priority].push_back(F);
  S.CV.notify_all();
}

bool Refuse(const char* Function, const char* Why) {
  OSReport("%s(): %s\n", Function, Why);
  return false;
}

// Removes the block from the queues; true when it was queued. Caller holds S.M.
bool UnqueueLocked(FDiscState& S, const DVDCommandBlock* B) {
  for (auto& Q : S.Queues) {
    for (auto It = Q.begin(); It != Q.end(); ++It) {
      if (&(*It)->cb == B) {
        Q.erase(It);
        return true;
      }
    }
  }
  return false;
}

// Assumes nothing about the old contents and does not close HostFd. Zeroing the block sets its
// state to 0, DVD_STATE_END, so it counts as free.
void ResetFileInfo(DVDFileInfo* F) {
  memset(&F->cb, 0, sizeof(F->cb));
  F->startAddr = 0;
  F->length = 0;
  F->callback = nullptr;
  F->HostFd = -1;
  F->HostEntry = -1;
}

}  // namespace

void DVDInit() { State(); }

bool DVDSetAutoFatalMessaging(bool) { return false; }

bool HostDVDResolvePath(const char* Path, std::string& HostPath) {
  std::string Rel;
  bool IsDir = false;
  if (!ResolveRel(Path, Rel, IsDir)) return false;
  HostPath = HostPathOf(Rel);
  return true;
}

int32_t DVDConvertPathToEntrynum(const char* Path) {
  std::string Rel;
  bool IsDir = false;
  if (!ResolveRel(Path, Rel, IsDir)) return -1;
  return EntryNum(Rel, IsDir);
}

bool DVDChangeDir(const char* DirName) {
  std::string Rel;
  bool IsDir = false;
  if (!ResolveRel(DirName, Rel, IsDir) || !IsDir) return false;
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  S.CurrentDir = Rel;
  return true;
}

bool DVDGetCurrentDir(char* Path, uint32_t MaxLength) {
  const std::string Dir = CurrentDirCopy();
  // The terminator counts: /System needs a MaxLength of at least 8.
  if (!Path || Dir.size() + 1 > MaxLength) return false;
  memcpy(Path, Dir.c_str(), Dir.size() + 1);
  return true;
}

bool DVDFastOpen(int32_t EntryNum, DVDFileInfo* FileInfo) {
  ResetFileInfo(FileInfo);
  FEntry E;
  if (!EntryOf(EntryNum, E) || E.IsDir) return false;
  const int Fd = open(HostPathOf(E.Rel).c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return false;
  struct stat St;
  // The type is checked on the open descriptor, because the entry may be out of date. Sizes above
  // INT32_MAX are refused since offsets are int32_t.
  if (fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode) || St.st_size > int64_t(INT32_MAX)) {
    close(Fd);
    return false;
  }
  FileInfo->HostFd = Fd;
  FileInfo->HostEntry = EntryNum;
  FileInfo->length = uint32_t(St.st_size);
  return true;
}

bool DVDOpen(const char* FileName, DVDFileInfo* FileInfo) {
  ResetFileInfo(FileInfo);
  const int32_t Num = DVDConvertPathToEntrynum(FileName);
  return Num >= 0 && DVDFastOpen(Num, FileInfo);
}

bool DVDClose(DVDFileInfo* FileInfo) {
  if (FileInfo->HostFd < 0) return false;
  // Must come before close: otherwise the worker could still read through the descriptor, whose
  // number the host may have given to another file. In the file's own callback the read is already
  // over.
  DVDCancel(&FileInfo->cb);
  close(FileInfo->HostFd);
  FileInfo->HostFd = -1;
  return true;
}

bool DVDReadAsyncPrio(DVDFileInfo* FileInfo, void* Addr, int32_t Length, int32_t Offset, DVDCallback Callback,
                      int32_t Priority) {
  static const char* const Fn = "DVDReadAsync";
  if (!FileInfo || FileInfo->HostFd < 0) return Refuse(Fn, "file is not open");
  if (reinterpret_cast<uintptr_t>(Addr) % 32 != 0) return Refuse(Fn, "address must be aligned with 32 byte boundaries");
  if (Length <= 0 || Length % 32 != 0) return Refuse(Fn, "length must be a positive multiple of 32");
  if (Offset < 0 || Offset % 4 != 0) return Refuse(Fn, "offset must be a non-negative multiple of 4");
  // Rounds the length up to 32: 100 gives 128, so offset 96 with length 32 passes and offset 100
  // with length 32 (132) is refused. The sums are 64-bit so that they cannot overflow. An empty
  // file gives 0 and takes no read.
  const int64_t Limit = (int64_t(FileInfo->length) + 31) & ~int64_t(31);
  if (uint32_t(Offset) > FileInfo->length || int64_t(Offset) + Length > Limit)
    return Refuse(Fn, "specified area is out of the file");
  if (Priority < 0 || Priority > 3) return Refuse(Fn, "priority must be 0 to 3");
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  // Checked and queued under one lock, so two threads cannot both claim the block. The end state
  // is stored before the callback, so a callback may start the next read on its own block.
  if (IsQueuedOrBusy(&FileInfo->cb)) return Refuse(Fn, "command block is in use");
  FileInfo->cb.command = CMD_READ;
  FileInfo->cb.addr = Addr;
  FileInfo->cb.length = uint32_t(Length);
  FileInfo->cb.offset = uint32_t(Offset);
  FileInfo->cb.priority = Priority;
  FileInfo->cb.transferredSize = 0;
  FileInfo->callback = Callback;
  S.Requests.push_back({false, FileInfo->HostEntry, Offset, Length, Priority});
  EnqueueLocked(S, FileInfo, Priority);
  return true;
}

bool DVDSeekAsyncPrio(DVDFileInfo* FileInfo, int32_t Offset, DVDCallback Callback, int32_t Priority) {
  static const char* const Fn = "DVDSeekAsync";
  if (!FileInfo || FileInfo->HostFd < 0) return Refuse(Fn, "file is not open");
  if (Offset < 0 || Offset % 4 != 0 || uint32_t(Offset) > FileInfo->length)
    return Refuse(Fn, "offset must be a multiple of 4 inside the file");
  if (Priority < 0 || Priority > 3) return Refuse(Fn, "priority must be 0 to 3");
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  if (IsQueuedOrBusy(&FileInfo->cb)) return Refuse(Fn, "command block is in use");
  FileInfo->cb.command = CMD_SEEK;
  FileInfo->cb.addr = nullptr;
  FileInfo->cb.length = 0;
  FileInfo->cb.offset = uint32_t(Offset);
  FileInfo->cb.priority = Priority;
  FileInfo->callback = Callback;
  S.Requests.push_back({true, FileInfo->HostEntry, Offset, 0, Priority});
  EnqueueLocked(S, FileInfo, Priority);
  return true;
}

int32_t DVDReadPrio(DVDFileInfo* FileInfo, void* Addr, int32_t Length, int32_t Offset, int32_t Priority) {
  if (FileInfo->HostFd < 0 || Length < 0 || Offset < 0) return -1;
  FDiscState& S = State();
  {
    // Recorded before the failure check, so reads that fail are listed too. Priority is only
    // recorded; this read does not enter the queues.
    std::lock_guard<std::mutex> L(S.M);
    S.Requests.push_back({false, FileInfo->HostEntry, Offset, Length, Priority});
    if (TakeFailure(S, FileInfo->HostEntry)) return -1;
  }
  int32_t Done = 0;
  while (Done < Length) {
    const ssize_t N = pread(FileInfo->HostFd, static_cast<char*>(Addr) + Done, size_t(Length - Done), off_t(Offset) + Done);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return -1;
    if (N == 0) break;
    Done += int32_t(N);
  }
  // Unlike ReadPadded, a short read is not filled with zeros and returns the bytes found.
  return Done;
}

int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* Block) {
  const int32_t St = LoadState(Block);
  // Pollers spin on this; let the worker have the processor.
  if (St == DVD_STATE_BUSY || St == DVD_STATE_WAITING) std::this_thread::yield();
  return St;
}

int32_t DVDGetDriveStatus() {
  FDiscState& S = State();
  int32_t Result;
  {
    std::lock_guard<std::mutex> L(S.M);
    ++S.Polls;
    if (S.Problem != 0) {
      Result = S.Problem;
      // With 3 polls the third call clears Problem but still returns it, having saved it in
      // Result; the notify wakes the worker for commands that waited.
      if (S.ProblemPolls > 0 && --S.ProblemPolls == 0) {
        S.Problem = 0;
        S.CV.notify_all();
      }
      return Result;
    }
    if (FDiscState::DiscMissing()) return DVD_STATE_NO_DISK;
    // A command that has ended (its block says so, its callback may still run) no
    // longer keeps the drive busy: whoever sees it ended finds the drive idle.
    const bool Running = S.Current && LoadState(&S.Current->cb) == DVD_STATE_BUSY;
    Result = (Running || S.AnyQueued()) ? DVD_STATE_BUSY : DVD_STATE_END;
  }
  if (Result == DVD_STATE_BUSY) std::this_thread::yield();
  return Result;
}

int32_t DVDCancel(DVDCommandBlock* Block) {
  if (!Block) return -1;
  FDiscState& S = State();
  const bool Worker = OnWorker();
  std::unique_lock<std::mutex> L(S.M);
  // Taking the block out under M settles who finishes it: this thread or the worker, not both.
  if (UnqueueLocked(S, Block)) {
    L.unlock();
    // Every command block of this library is the first member of a file record.
    Complete(reinterpret_cast<DVDFileInfo*>(Block), DVD_RESULT_CANCELED, DVD_STATE_CANCELED);
    return 0;
  }
  // Not waited for on the worker, where the current command's callback is the caller. Elsewhere a
  // block that was not queued returns at once unless it is the current one.
  if (!Worker) S.CV.wait(L, [&S, Block] { return !S.Current || &S.Current->cb != Block; });
  return 0;
}

int32_t DVDCancelAll() {
  FDiscState& S = State();
  const bool Worker = OnWorker();
  std::vector<DVDFileInfo*> Cancelled;
  std::unique_lock<std::mutex> L(S.M);
  for (auto& Q : S.Queues) {
    Cancelled.insert(Cancelled.end(), Q.begin(), Q.end());
    Q.clear();
  }
  L.unlock();
  // Run without M after all queues are emptied, so a command that one of these callbacks queues is
  // not cancelled by this call.
  for (DVDFileInfo* F : Cancelled) Complete(F, DVD_RESULT_CANCELED, DVD_STATE_CANCELED);
  L.lock();
  if (!Worker) S.CV.wait(L, [&S] { return !S.Current; });
  return 0;
}

bool DVDOpenDir(const char* DirName, DVDDir* Dir) {
  std::string Rel;
  bool IsDir = false;
  if (!Dir || !ResolveRel(DirName, Rel, IsDir) || !IsDir) return false;
  Dir->entryNum = EntryNum(Rel, true);
  Dir->location = 0;
  Dir->next = 0;
  return true;
}

bool DVDReadDir(DVDDir* Dir, DVDDirEntry* Entry) {
  FEntry E;
  if (!Dir || !EntryOf(Dir->entryNum, E) || !E.IsDir) return false;
  const std::string Host = HostPathOf(E.Rel);
  DIR* D = opendir(Host.c_str());
  if (!D) return false;
  std::vector<std::string> Names;
  while (dirent* DE = readdir(D)) {
    if (strcmp(DE->d_name, ".") != 0 && strcmp(DE->d_name, "..") != 0) Names.push_back(DE->d_name);
  }
  closedir(D);
  // readdir gives no fixed order and the list is built anew at each call, so sorting is what gives
  // location a meaning between calls.
  std::sort(Names.begin(), Names.end());
  while (Dir->location < Names.size()) {
    const std::string& Name = Names[Dir->location++];
    struct stat St;
    if (stat((Host + "/" + Name).c_str(), &St) != 0 || (!S_ISDIR(St.st_mode) && !S_ISREG(St.st_mode))) continue;
    // The root is dropped here so that its children are /name, not //name.
    const std::string ChildRel = (E.Rel == "/" ? "" : E.Rel) + "/" + Name;
    FDiscState& S = State();
    std::lock_guard<std::mutex> L(S.M);
    const int32_t Num = EntryNumLocked(S, ChildRel, S_ISDIR(St.st_mode));
    Entry->entryNum = Num;
    Entry->isDir = S_ISDIR(St.st_mode) ? 1 : 0;
    Entry->name = S.Entries[size_t(Num)]->Name.c_str();
    return true;
  }
  return false;
}

bool DVDCloseDir(DVDDir*) { return true; }

void HostDVDSetDriveStatus(int32_t Status, int32_t Polls) {
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  S.Problem = Polls == 0 ? 0 : Status;
  S.ProblemPolls = Polls;
  S.CV.notify_all();
}

int64_t HostDVDDriveStatusPolls() {
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  return S.Polls;
}

void HostDVDFailNextRead(int32_t Count) {
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  S.FailReads = Count;
}

void HostDVDFailReadsOf(const char* Path, int32_t Count) {
  // Resolved before the lock is taken, since the lookup locks M itself.
  const int32_t Entry = Path ? DVDConvertPathToEntrynum(Path) : -1;
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  S.FailEntry = Entry;
  S.FailEntryReads = Entry >= 0 ? Count : 0;
}

void HostDVDHoldCommands(bool Hold) {
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  S.Hold = Hold;
  S.CV.notify_all();
}

bool HostDVDWaitIdle() {
  FDiscState& S = State();
  std::unique_lock<std::mutex> L(S.M);
  // Ends when all is done, or when the drive is blocked and nothing is running; the return value
  // tells whether commands were left in the queues.
  S.CV.wait(L, [&S] { return (!S.Current && !S.AnyQueued()) || (S.Blocked() && !S.Current); });
  return !S.Current && !S.AnyQueued();
}

std::vector<FHostDVDRequest> HostDVDRequests() {
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  return S.Requests;
}

void HostDVDClearRequests() {
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  S.Requests.clear();
}

void HostDVDReset() {
  FDiscState& S = State();
  std::lock_guard<std::mutex> L(S.M);
  S.CurrentDir = "/System";
  // Numbering starts over, with the root put back at 0 by the next lookup. Queued commands and
  // Polls are kept.
  S.Entries.clear();
  S.EntryByRel.clear();
  S.Hold = false;
  S.Problem = 0;
  S.ProblemPolls = -1;
  S.FailReads = 0;
  S.FailEntry = -1;
  S.FailEntryReads = 0;
  S.Requests.clear();
  S.CV.notify_all();
}
