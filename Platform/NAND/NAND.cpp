/*
 * Presents a directory of the host as the console's flash file system. A call that takes a path or
 * an open file starts with an FCall, which takes the one library lock and sets up the root;
 * Resolve then turns a path into a normalised flash path, and HostPath maps that into the host
 * root. Files opened for writing are edited in a shadow next to the unchanged target, and
 * NANDClose puts the shadow in the target's place. Open files, the root and the current directory
 * live in one FNandState. Host failures become NAND results in FromErrno, which also keeps the
 * errno for NANDHostLastReason.
 */
#include "Platform/NAND/NAND.h"

#include "Platform/Host/ConfinedPath.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/ShadowFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The current directory starts here, and NANDCheck measures usage against the home limits only
// below it.
const char* const HomeDir = "/title/00010000/564d4f45/data";
const char* const TmpDir = "/tmp";

// A plain record that does not close Fd when it is destroyed. Copies share the descriptor, so
// exactly one of them must end it, through close, Abandon or HostCommitShadow.
struct FOpenFile {
  int Fd = -1;
  uint8_t Mode = 0;
  std::string Target;  // host path of the file
  std::string Shadow;  // host path of its shadow; empty when opened for reading
};

struct FNandState {
  bool Ready = false;
  std::string Root;     // host directory of the flash root
  std::string Current;  // current directory, a normalised flash path
  std::map<int32_t, FOpenFile> Files;
};

// Handles are never reused in a run, so a stale record cannot reach another file.
int32_t NextHandle = 1;

// The mutex is not recursive: code that holds an FCall must not call another public NAND function,
// or the thread waits for itself.
std::mutex& NandLock() {
  static std::mutex Lock;
  return Lock;
}

FNandState& NandState() {
  static FNandState S;
  return S;
}

enum EEntry { ENTRY_None, ENTRY_File, ENTRY_Dir };

// Symbolic links and special files are not flash entries: they count as absent.
EEntry EntryType(const std::string& HostPath) {
  struct stat St;
  // lstat looks at the link itself instead of following it. Any failure counts as absent, not just
  // a missing entry, and LastHostError is left alone.
  if (lstat(HostPath.c_str(), &St) != 0) return ENTRY_None;
  if (S_ISREG(St.st_mode)) return ENTRY_File;
  if (S_ISDIR(St.st_mode)) return ENTRY_Dir;
  return ENTRY_None;
}

// The host error behind this thread's last failed call, for NANDHostLastReason.
thread_local int LastHostError = 0;

int32_t FromErrno(int Err) {
  // Success does not clear the stored error, so it keeps the last failure that passed through
  // here.
  if (Err) LastHostError = Err;
  switch (Err) {
    case 0: return NAND_RESULT_OK;
    case ENOENT:
    case ENOTDIR: return NAND_RESULT_NOEXISTS;
    case EEXIST: return NAND_RESULT_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS: return NAND_RESULT_ACCESS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return NAND_RESULT_MAXBLOCKS;
    case EMFILE:
    case ENFILE: return NAND_RESULT_MAXFD;
    case ENOTEMPTY: return NAND_RESULT_NOTEMPTY;
    case ENOMEM: return NAND_RESULT_ALLOC_FAILED;
    case EINVAL:
    case ENAMETOOLONG: return NAND_RESULT_INVALID;
    case EIO: return NAND_RESULT_CORRUPT;
    default: return NAND_RESULT_UNKNOWN;
  }
}

// True only strictly below Dir, and only at a whole path component. With Dir "/tmp", "/tmp/a"
// passes because the character at index 4 is '/'; "/tmpfile" has 'f' there and fails, and "/tmp"
// itself is too short. Dir must not end in a slash.
bool IsBelow(const std::string& Path, const std::string& Dir) {
  return Path.size() > Dir.size() && Path.compare(0, Dir.size(), Dir) == 0 && Path[Dir.size()] == '/';
}

// Entries may be created, changed and removed only below the home directory and
// below the shared temporary directory, as on the console.
bool IsWritable(const std::string& Flash) { return IsBelow(Flash, HomeDir) || IsBelow(Flash, TmpDir); }

// Expects an absolute path. "/tmp/a" gives "/tmp"; for "/tmp" the only slash is at 0, where a
// plain substr would give an empty string, so "/" is returned. The parent of "/" is "/" too.
std::string FlashParentOf(const std::string& Flash) {
  size_t Slash = Flash.rfind('/');
  return Slash == 0 ? std::string("/") : Flash.substr(0, Slash);
}

std::string NameOf(const std::string& Flash) { return Flash.substr(Flash.rfind('/') + 1); }

// A name that the flash could hold: 1 to NAND_MAX_NAME characters, no '/'.
bool IsFlashName(const char* Name) {
  // Used on names read from the host, which may be longer than the flash allows; it also drops the
  // "." and ".." that readdir delivers.
  size_t Len = strlen(Name);
  return Len >= 1 && Len <= NAND_MAX_NAME && strcmp(Name, ".") != 0 && strcmp(Name, "..") != 0 &&
         !strchr(Name, '/');
}

// Resolves a caller's path into a normalised flash path (absolute, no "." or "..").
int32_t Resolve(const FNandState& S, const char* Path, std::string& Flash) {
  // Flash is written only on success. Callers test the result as a condition, which relies on
  // NAND_RESULT_OK being zero.
  if (!Path || !*Path) return NAND_RESULT_INVALID;
  // strnlen stops at the limit, so an overlong or unterminated argument is not scanned any
  // further.
  if (strnlen(Path, NAND_MAX_PATH) >= NAND_MAX_PATH) return NAND_RESULT_INVALID;
  std::string Out;
  if (!HostNormalizeConfined(S.Current, Path, Out)) return NAND_RESULT_INVALID;
  // Checked again on the result, since a short relative path can grow past the limit once the
  // current directory is put before it.
  if (Out.size() >= NAND_MAX_PATH) return NAND_RESULT_INVALID;
  size_t i = 1;
  // Measures each component. For "/tmp/ab", i = 1 and j = 4 give length 3, then i = 5 and j = 7
  // give length 2, and i = 8 ends the loop. "/" has no component and skips it.
  while (i < Out.size()) {
    size_t j = Out.find('/', i);
    if (j == std::string::npos) j = Out.size();
    if (j - i > NAND_MAX_NAME) return NAND_RESULT_INVALID;
    i = j + 1;
  }
  Flash.swap(Out);
  return NAND_RESULT_OK;
}

std::string HostPath(const FNandState& S, const std::string& Flash) { return HostJoinRoot(S.Root, Flash); }

// Sets up the root on first use: the root itself, the home directory and "/tmp".
// Shadows left by a run that stopped mid-write are removed.
int32_t Ready(FNandState& S) {
  // The flag is set last, so a setup that failed is tried again by the next call.
  if (S.Ready) return NAND_RESULT_OK;
  const std::string Root = HostSettings().Nand;
  if (Root.empty()) return NAND_RESULT_FATAL_ERROR;
  std::error_code Ec;
  // Creates the missing parents as well, the root among them.
  fs::create_directories(HostJoinRoot(Root, HomeDir), Ec);
  if (Ec) return NAND_RESULT_FATAL_ERROR;
  fs::create_directories(HostJoinRoot(Root, TmpDir), Ec);
  if (Ec) return NAND_RESULT_FATAL_ERROR;
  // Has to run before the first file is opened, as it would otherwise take the shadows of this run
  // for leftovers.
  HostRemoveStaleShadows(Root);
  S.Root = Root;
  S.Current = HomeDir;
  S.Ready = true;
  return NAND_RESULT_OK;
}

// Locks the library, prepares it and resolves one path: the common start of
// every call that takes a path.
struct FCall {
  // Members are initialised in the order they are declared, so the lock is held before Ready
  // touches the state, and it is released last, when the caller's FCall goes out of scope. Keep
  // Guard first. Setup failure shows only in Result, which callers check before anything else.
  std::lock_guard<std::mutex> Guard{NandLock()};
  FNandState& S = NandState();
  int32_t Result = Ready(S);
};

// The pointer leads into the map: use it only under the lock and not after the entry is erased.
// NANDClose leaves -1 in the caller's record, which matches nothing because handles start at 1.
FOpenFile* FindFile(FNandState& S, const NANDFileInfo* Info) {
  if (!Info) return nullptr;
  auto It = S.Files.find(Info->fileDescriptor);
  return It == S.Files.end() ? nullptr : &It->second;
}

// The test hook of NANDHostSetChangeHook, called as each changing call begins.
void (*ChangeHook)() = nullptr;
// Callers run this before they build their FCall, so the hook runs without the lock and may itself
// call the library. It also runs for calls that then fail.
void NoteChange() {
  if (ChangeHook) ChangeHook();
}

// Creates a file or a directory after the checks both share.
int32_t CreateEntry(const char* Path, bool Directory) {
  NoteChange();
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  std::string Flash;
  if (int32_t R = Resolve(C.S, Path, Flash)) return R;
  if (Flash == "/") return NAND_RESULT_EXISTS;
  // Missing parent directories are not created.
  if (EntryType(HostPath(C.S, FlashParentOf(Flash))) != ENTRY_Dir) return NAND_RESULT_NOEXISTS;
  const std::string Host = HostPath(C.S, Flash);
  struct stat St;
  // lstat instead of EntryType: a symbolic link or special file counts as absent there, yet it
  // still occupies the name.
  if (lstat(Host.c_str(), &St) == 0) return NAND_RESULT_EXISTS;
  // Tested after existence, so creating "/tmp" answers EXISTS, while a new name directly under "/"
  // answers ACCESS.
  if (!IsWritable(Flash)) return NAND_RESULT_ACCESS;
  if (Directory) {
    if (mkdir(Host.c_str(), 0755) != 0) return FromErrno(errno);
    return NAND_RESULT_OK;
  }
  // O_EXCL makes the open fail if the name has appeared since the check above, instead of opening
  // what is there.
  int Fd = open(Host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (Fd < 0) return FromErrno(errno);
  close(Fd);
  return NAND_RESULT_OK;
}

bool CopyContents(int From, int To) {
  char Buffer[65536];
  for (;;) {
    ssize_t N = read(From, Buffer, sizeof(Buffer));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return false;
    if (N == 0) return true;
    // write may take fewer bytes than asked, so the rest is offered again until the whole block is
    // out.
    for (ssize_t Done = 0; Done < N;) {
      ssize_t W = write(To, Buffer + Done, size_t(N - Done));
      if (W < 0 && errno == EINTR) continue;
      if (W <= 0) return false;
      Done += W;
    }
  }
}

int64_t FileLength(int Fd) {
  struct stat St;
  return fstat(Fd, &St) == 0 ? int64_t(St.st_size) : -1;
}

// Drops an open file without committing it.
void Abandon(FOpenFile& F) {
  // A shadow name marks a file opened for writing. The map entry is not touched here; the caller
  // drops it.
  if (!F.Shadow.empty())
    HostAbandonShadow(F.Fd, F.Shadow);
  else if (F.Fd >= 0)
    close(F.Fd);
  // Keeps a second Abandon of a read-only file from closing a descriptor number the host may have
  // given out again.
  F.Fd = -1;
}

// Counts the blocks and entries below a host directory (shadows not counted).
void CountUsage(const std::string& HostDir, uint64_t& Blocks, uint64_t& Inodes) {
  // Adds to the caller's totals, which must start at zero. HostDir itself is not counted, and an
  // error while walking ends the count with what was reached.
  std::error_code Ec;
  for (fs::recursive_directory_iterator It(HostDir, Ec), End; !Ec && It != End; It.increment(Ec)) {
    if (HostIsShadowName(It->path().filename().c_str())) continue;
    // Must come before the type tests, because is_directory and is_regular_file follow links.
    if (It->is_symlink(Ec)) continue;
    if (It->is_directory(Ec)) {
      ++Inodes;
    } else if (It->is_regular_file(Ec)) {
      ++Inodes;
      uint64_t Size = It->file_size(Ec);
      // Rounds up to whole blocks: an empty file takes none, one byte takes one, and one byte more
      // than a block takes two.
      if (!Ec) Blocks += (Size + NAND_FS_BLOCK_SIZE - 1) / NAND_FS_BLOCK_SIZE;
    }
  }
}

}  // namespace

int32_t NANDInit() {
  // The setup happens in FCall, so this merely brings it forward. Repeated calls do no harm, and a
  // call after a failure tries again.
  FCall C;
  return C.Result;
}

void NANDHostReset() {
  // Takes the lock directly, since an FCall would set up the root just to discard it.
  std::lock_guard<std::mutex> Guard(NandLock());
  FNandState& S = NandState();
  // Has to come before the state is replaced: destroying the map would not close the descriptors.
  // NextHandle is not reset, so records from before the reset match no later file.
  for (auto& Entry : S.Files) Abandon(Entry.second);
  S = FNandState();
}

std::string NANDHostPath(const char* Path) {
  FCall C;
  std::string Flash;
  // An empty string stands for any failure. The entry need not exist, as only the path is checked.
  if (C.Result != NAND_RESULT_OK || Resolve(C.S, Path, Flash) != NAND_RESULT_OK) return std::string();
  return HostPath(C.S, Flash);
}

// The pointer is not guarded by the lock, so set it while no other thread is making changing
// calls. Null turns the hook off.
void NANDHostSetChangeHook(void (*Hook)()) { ChangeHook = Hook; }

// Ask on the thread whose call failed. Results decided by the library's own checks, such as a
// missing entry, do not set a reason, so an older one may still be here.
std::string NANDHostLastReason() { return LastHostError ? std::string(strerror(LastHostError)) : std::string(); }

int32_t NANDGetHomeDir(char* Path) {
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  if (!Path) return NAND_RESULT_INVALID;
  // The path has 29 characters, so the caller's buffer needs 30 bytes with the terminator.
  memcpy(Path, HomeDir, strlen(HomeDir) + 1);
  return NAND_RESULT_OK;
}

int32_t NANDGetCurrentDir(char* Path) {
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  if (!Path) return NAND_RESULT_INVALID;
  // Resolve keeps a directory set by NANDChangeDir shorter than NAND_MAX_PATH, terminator not
  // counted.
  memcpy(Path, C.S.Current.c_str(), C.S.Current.size() + 1);
  return NAND_RESULT_OK;
}

int32_t NANDChangeDir(const char* Path) {
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  std::string Flash;
  if (int32_t R = Resolve(C.S, Path, Flash)) return R;
  switch (EntryType(HostPath(C.S, Flash))) {
    case ENTRY_None: return NAND_RESULT_NOEXISTS;
    case ENTRY_File: return NAND_RESULT_INVALID;
    case ENTRY_Dir: break;
  }
  // Only the path text is kept. If the directory is later moved or deleted, relative paths still
  // start from the old name.
  C.S.Current = Flash;
  return NAND_RESULT_OK;
}

// Permissions and attributes are ignored; the host entry gets fixed modes in CreateEntry.
int32_t NANDCreate(const char* Path, uint8_t /*Perm*/, uint8_t /*Attr*/) { return CreateEntry(Path, false); }

int32_t NANDCreateDir(const char* Path, uint8_t /*Perm*/, uint8_t /*Attr*/) { return CreateEntry(Path, true); }

int32_t NANDDelete(const char* Path) {
  NoteChange();
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  std::string Flash;
  if (int32_t R = Resolve(C.S, Path, Flash)) return R;
  const std::string Host = HostPath(C.S, Flash);
  const EEntry Type = EntryType(Host);
  if (Type == ENTRY_None) return NAND_RESULT_NOEXISTS;
  // The home directory and "/tmp" themselves are refused here, since IsWritable accepts only what
  // lies below them.
  if (!IsWritable(Flash)) return NAND_RESULT_ACCESS;
  if (Type == ENTRY_File) return unlink(Host.c_str()) == 0 ? NAND_RESULT_OK : FromErrno(errno);
  std::error_code Ec;
  // Removes a directory with everything in it, so it need not be empty. On an error part of the
  // contents may already be gone.
  fs::remove_all(Host, Ec);
  return Ec ? FromErrno(Ec.value()) : NAND_RESULT_OK;
}

int32_t NANDMove(const char* Path, const char* DestDir) {
  NoteChange();
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  std::string From, Dest;
  if (int32_t R = Resolve(C.S, Path, From)) return R;
  if (int32_t R = Resolve(C.S, DestDir, Dest)) return R;
  if (From == "/") return NAND_RESULT_ACCESS;
  const std::string FromHost = HostPath(C.S, From);
  if (EntryType(FromHost) == ENTRY_None) return NAND_RESULT_NOEXISTS;
  switch (EntryType(HostPath(C.S, Dest))) {
    case ENTRY_None: return NAND_RESULT_NOEXISTS;
    case ENTRY_File: return NAND_RESULT_INVALID;
    case ENTRY_Dir: break;
  }
  // DestDir is the receiving directory and the entry keeps its name: "/tmp/a" moved to "/x"
  // becomes "/x/a". For "/" the prefix is emptied, which avoids "//a".
  const std::string To = (Dest == "/" ? std::string() : Dest) + "/" + NameOf(From);
  if (To.size() >= NAND_MAX_PATH) return NAND_RESULT_INVALID;
  if (To == From) return NAND_RESULT_EXISTS;
  if (IsBelow(To, From)) return NAND_RESULT_INVALID;  // a directory into itself
  const std::string ToHost = HostPath(C.S, To);
  struct stat St;
  // Needed because rename would silently replace an existing file.
  if (lstat(ToHost.c_str(), &St) == 0) return NAND_RESULT_EXISTS;
  // Both ends must be writable: a move removes an entry at one and creates it at the other.
  if (!IsWritable(From) || !IsWritable(To)) return NAND_RESULT_ACCESS;
  if (rename(FromHost.c_str(), ToHost.c_str()) != 0) return FromErrno(errno);
  HostSyncDirectory(HostPath(C.S, Dest));
  return NAND_RESULT_OK;
}

int32_t NANDHostReplace(const char* Path, const char* Target) {
  NoteChange();
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  std::string From, To;
  if (int32_t R = Resolve(C.S, Path, From)) return R;
  if (int32_t R = Resolve(C.S, Target, To)) return R;
  const std::string FromHost = HostPath(C.S, From), ToHost = HostPath(C.S, To);
  // Unlike NANDMove, this takes the full path of an existing file as its target. Both must be
  // regular files.
  for (const std::string* Host : {&FromHost, &ToHost})
    switch (EntryType(*Host)) {
      case ENTRY_None: return NAND_RESULT_NOEXISTS;
      case ENTRY_Dir: return NAND_RESULT_INVALID;
      case ENTRY_File: break;
    }
  if (To == From) return NAND_RESULT_OK;
  if (!IsWritable(From) || !IsWritable(To)) return NAND_RESULT_ACCESS;
  // rename swaps the target in one step, so its name leads to either the old file or the new one.
  if (rename(FromHost.c_str(), ToHost.c_str()) != 0) return FromErrno(errno);
  HostSyncDirectory(HostPath(C.S, FlashParentOf(To)));
  // The source directory lost an entry and needs its own sync, unless it is the directory just
  // synced.
  if (FlashParentOf(To) != FlashParentOf(From)) HostSyncDirectory(HostPath(C.S, FlashParentOf(From)));
  return NAND_RESULT_OK;
}

int32_t NANDReadDir(const char* Path, char* NameList, uint32_t* Num) {
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  if (!Num) return NAND_RESULT_INVALID;
  std::string Flash;
  if (int32_t R = Resolve(C.S, Path, Flash)) return R;
  const std::string Host = HostPath(C.S, Flash);
  switch (EntryType(Host)) {
    case ENTRY_None: return NAND_RESULT_NOEXISTS;
    case ENTRY_File: return NAND_RESULT_INVALID;
    case ENTRY_Dir: break;
  }
  DIR* D = opendir(Host.c_str());
  if (!D) return FromErrno(errno);
  std::vector<std::string> Names;
  while (dirent* E = readdir(D)) {
    // Names the flash could not hold are left out, since a caller could not open them through
    // Resolve.
    if (!IsFlashName(E->d_name)) continue;
    if (EntryType(Host + "/" + E->d_name) == ENTRY_None) continue;
    Names.push_back(E->d_name);
  }
  closedir(D);
  // Host directory order is arbitrary; byte order keeps listings repeatable.
  std::sort(Names.begin(), Names.end());
  // Without a list the call only reports how many names there are, and the incoming value of Num
  // is not used.
  if (!NameList) {
    *Num = uint32_t(Names.size());
    return NAND_RESULT_OK;
  }
  // Num comes in as the most names wanted and goes out as the number written. Asking for 3 of 5
  // gives the first three in byte order.
  const uint32_t Count = std::min<uint32_t>(*Num, uint32_t(Names.size()));
  char* Out = NameList;
  for (uint32_t i = 0; i < Count; ++i) {
    // Names are packed one after another with their terminators: "a" and "bc" take 2 + 3 = 5
    // bytes. NameList must have room for up to NAND_MAX_NAME + 1 bytes a name.
    memcpy(Out, Names[i].c_str(), Names[i].size() + 1);
    Out += Names[i].size() + 1;
  }
  *Num = Count;
  return NAND_RESULT_OK;
}

int32_t NANDGetType(const char* Path, uint8_t* Type) {
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  if (!Type) return NAND_RESULT_INVALID;
  std::string Flash;
  if (int32_t R = Resolve(C.S, Path, Flash)) return R;
  switch (EntryType(HostPath(C.S, Flash))) {
    case ENTRY_None: return NAND_RESULT_NOEXISTS;
    case ENTRY_File: *Type = NAND_TYPE_FILE; break;
    case ENTRY_Dir: *Type = NAND_TYPE_DIR; break;
  }
  return NAND_RESULT_OK;
}

int32_t NANDOpen(const char* Path, NANDFileInfo* Info, uint8_t AccType) {
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  if (!Info) return NAND_RESULT_INVALID;
  if (AccType != NAND_ACCESS_READ && AccType != NAND_ACCESS_WRITE && AccType != NAND_ACCESS_RW)
    return NAND_RESULT_INVALID;
  std::string Flash;
  if (int32_t R = Resolve(C.S, Path, Flash)) return R;
  FOpenFile F;
  F.Mode = AccType;
  F.Target = HostPath(C.S, Flash);
  switch (EntryType(F.Target)) {
    // Opening never creates a file, not even for writing; NANDCreate has to come first.
    case ENTRY_None: return NAND_RESULT_NOEXISTS;
    case ENTRY_Dir: return NAND_RESULT_INVALID;
    case ENTRY_File: break;
  }
  if (AccType == NAND_ACCESS_READ) {
    // O_NOFOLLOW refuses a symbolic link that took the file's place after the type check.
    F.Fd = open(F.Target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (F.Fd < 0) return FromErrno(errno);
  } else {
    if (!IsWritable(Flash)) return NAND_RESULT_ACCESS;
    // With write access alone nothing is copied in, so what is written before the close becomes
    // the whole file.
    F.Fd = HostCreateShadow(F.Target, F.Shadow);
    if (F.Fd < 0) return FromErrno(errno);
    if (AccType == NAND_ACCESS_RW) {
      // Read and write keeps the contents: the shadow starts as a copy.
      int Source = open(F.Target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (Source < 0) {
        // Saved first, because the calls in Abandon may change errno.
        const int Err = errno;
        Abandon(F);
        return FromErrno(Err);
      }
      // Copying leaves the position at the end; the caller expects to start at 0.
      const bool Copied = CopyContents(Source, F.Fd) && lseek(F.Fd, 0, SEEK_SET) == 0;
      const int Err = errno;
      close(Source);
      if (!Copied) {
        Abandon(F);
        return FromErrno(Err);
      }
    }
  }
  const int32_t Handle = NextHandle++;
  // The map's copy takes over the descriptor, so F must not be closed or abandoned from here on.
  C.S.Files.emplace(Handle, F);
  Info->fileDescriptor = Handle;
  Info->accType = AccType;
  return NAND_RESULT_OK;
}

int32_t NANDClose(NANDFileInfo* Info) {
  NoteChange();
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  FOpenFile* Found = FindFile(C.S, Info);
  if (!Found) return NAND_RESULT_INVALID;
  // Copied out because erasing the entry destroys what Found points to.
  FOpenFile F = *Found;
  // The handle is gone whatever the commit answers, so a failed close cannot be repeated with the
  // same record.
  C.S.Files.erase(Info->fileDescriptor);
  Info->fileDescriptor = -1;
  if (F.Shadow.empty()) return close(F.Fd) == 0 ? NAND_RESULT_OK : FromErrno(errno);
  // Commit: the file is always either the old one or the whole new one.
  if (!HostCommitShadow(F.Fd, F.Shadow, F.Target)) return FromErrno(errno);
  return NAND_RESULT_OK;
}

int32_t NANDRead(NANDFileInfo* Info, void* Buffer, uint32_t Length) {
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  FOpenFile* F = FindFile(C.S, Info);
  if (!F || (!Buffer && Length)) return NAND_RESULT_INVALID;
  // The mode is tested as bits, so a file opened for both reading and writing passes here and in
  // NANDWrite.
  if (!(F->Mode & NAND_ACCESS_READ)) return NAND_RESULT_ACCESS;
  // The answer is a signed count, so one call moves at most 2 GB.
  const size_t Want = std::min<uint32_t>(Length, INT32_MAX);
  size_t Done = 0;
  while (Done < Want) {
    ssize_t N = read(F->Fd, static_cast<char*>(Buffer) + Done, Want - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return FromErrno(errno);
    // End of file: the answer is then shorter than asked, and 0 when the position was already at
    // the end.
    if (N == 0) break;
    Done += size_t(N);
  }
  return int32_t(Done);
}

int32_t NANDWrite(NANDFileInfo* Info, const void* Buffer, uint32_t Length) {
  NoteChange();
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  FOpenFile* F = FindFile(C.S, Info);
  if (!F || (!Buffer && Length)) return NAND_RESULT_INVALID;
  if (!(F->Mode & NAND_ACCESS_WRITE)) return NAND_RESULT_ACCESS;
  // Lengths and positions are signed 32-bit: a file cannot grow past 2 GB.
  const off_t Position = lseek(F->Fd, 0, SEEK_CUR);
  if (Position < 0) return FromErrno(errno);
  // Refuses the whole write before a byte is moved. At position 2147483000 a length of 647 just
  // reaches the limit, while 1000 is turned away. The 64-bit sum cannot wrap.
  if (int64_t(Position) + int64_t(Length) > INT32_MAX) return NAND_RESULT_MAXBLOCKS;
  size_t Done = 0;
  while (Done < Length) {
    ssize_t N = write(F->Fd, static_cast<const char*>(Buffer) + Done, Length - Done);
    if (N < 0 && errno == EINTR) continue;
    // A write that moves nothing is reported as a full device; trying again could loop forever.
    if (N <= 0) return FromErrno(N < 0 ? errno : ENOSPC);
    Done += size_t(N);
  }
  return int32_t(Done);
}

int32_t NANDSeek(NANDFileInfo* Info, int32_t Offset, int32_t Whence) {
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  FOpenFile* F = FindFile(C.S, Info);
  if (!F) return NAND_RESULT_INVALID;
  const int64_t Length = FileLength(F->Fd);
  if (Length < 0) return FromErrno(errno);
  int64_t Base;
  switch (Whence) {
    case NAND_SEEK_SET: Base = 0; break;
    case NAND_SEEK_CUR: Base = lseek(F->Fd, 0, SEEK_CUR); break;
    case NAND_SEEK_END: Base = Length; break;
    default: return NAND_RESULT_INVALID;
  }
  if (Base < 0) return FromErrno(errno);
  const int64_t Target = Base + Offset;
  // Positions stay within the file, so no gap can be made by seeking past the end. With a length
  // of 100, offset -10 from the end gives 90, while +1 gives 101 and is refused with the position
  // unchanged.
  if (Target < 0 || Target > Length || Target > INT32_MAX) return NAND_RESULT_INVALID;
  if (lseek(F->Fd, off_t(Target), SEEK_SET) < 0) return FromErrno(errno);
  return int32_t(Target);
}

int32_t NANDGetLength(NANDFileInfo* Info, uint32_t* Length) {
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  FOpenFile* F = FindFile(C.S, Info);
  if (!F || !Length) return NAND_RESULT_INVALID;
  // For a file open for writing this is the shadow's length, including what has not been committed
  // yet.
  const int64_t Size = FileLength(F->Fd);
  if (Size < 0) return FromErrno(errno);
  *Length = uint32_t(std::min<int64_t>(Size, INT32_MAX));
  return NAND_RESULT_OK;
}

int32_t NANDCheck(uint32_t FsBlock, uint32_t Inode, uint32_t* Answer) {
  FCall C;
  if (C.Result != NAND_RESULT_OK) return C.Result;
  if (!Answer) return NAND_RESULT_INVALID;
  uint64_t Blocks = 0, Inodes = 0;
  CountUsage(HostPath(C.S, HomeDir), Blocks, Inodes);
  // Zero bits mean that the request fits. A shortage is reported in Answer, while the return value
  // only tells whether the check could be made.
  uint32_t Bits = 0;
  if (Blocks + FsBlock > NAND_HOME_MAX_BLOCKS) Bits |= NAND_CHECK_HOME_NOSPACE;
  if (Inodes + Inode > NAND_HOME_MAX_INODES) Bits |= NAND_CHECK_HOME_NOINODE;
  // The device's free space is the host file system's.
  struct statvfs Vfs;
  if (statvfs(C.S.Root.c_str(), &Vfs) != 0) return FromErrno(errno);
  // f_bavail counts units of f_frsize, so it is turned into bytes before being divided into flash
  // blocks.
  const uint64_t FreeBlocks = uint64_t(Vfs.f_bavail) * Vfs.f_frsize / NAND_FS_BLOCK_SIZE;
  if (FreeBlocks < FsBlock) Bits |= NAND_CHECK_SYS_NOSPACE;
  // A file system that reports no inode total gives 0 for f_files; its free count says nothing
  // then, so the test is skipped.
  if (Vfs.f_files != 0 && uint64_t(Vfs.f_favail) < Inode) Bits |= NAND_CHECK_SYS_NOINODE;
  *Answer = Bits;
  return NAND_RESULT_OK;
}
