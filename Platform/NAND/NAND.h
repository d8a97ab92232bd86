// The console's flash-memory library, on the host.
//
// Flash memory is a host directory (HostSettings().Nand). Every call is
// synchronous and answers with the console's result codes (NAND_RESULT_*), never
// by exception. Paths use '/' separators; a path that starts with '/' is absolute,
// any other resolves against the current directory, which starts at the title's
// home directory. "." and ".." resolve as usual, but a path that would climb above
// the flash root is refused (NAND_RESULT_INVALID), as is a name longer than
// NAND_MAX_NAME characters or a path of NAND_MAX_PATH characters or more (given
// or resolved). Entries may be created, written, moved and deleted only below the
// home directory and below "/tmp" (elsewhere NAND_RESULT_ACCESS); reading works
// anywhere inside the root.
//
// Writes are crash-safe: a file opened for writing is written to a hidden shadow
// file beside it, which NANDClose flushes and renames over the file. Until then
// readers see the old contents, and a write that is never closed leaves the file
// as it was. NAND_ACCESS_WRITE starts the shadow empty, so the file is rewritten
// and truncated to what was written (on the console it keeps the old tail; the
// host truncates so that a shorter rewrite never leaves stale bytes);
// NAND_ACCESS_RW starts the shadow as a copy of the file, keeping its contents.
//
// The library keeps process-wide state (root, current directory, open files)
// under its own lock; like the console's, its current directory is shared by
// every thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum : int32_t {
  NAND_RESULT_OK = 0,
  NAND_RESULT_ACCESS = -1,          // not permitted (outside the writable areas, wrong open mode)
  NAND_RESULT_ALLOC_FAILED = -2,
  NAND_RESULT_BUSY = -3,
  NAND_RESULT_CORRUPT = -4,
  NAND_RESULT_ECC_CRIT = -5,
  NAND_RESULT_EXISTS = -6,          // the entry to be created already exists
  NAND_RESULT_INVALID = -8,         // bad argument, name or path; a path leaving the root
  NAND_RESULT_MAXBLOCKS = -9,       // out of space
  NAND_RESULT_MAXFD = -10,          // too many open files
  NAND_RESULT_MAXFILES = -11,
  NAND_RESULT_NOEXISTS = -12,       // no such entry
  NAND_RESULT_NOTEMPTY = -13,
  NAND_RESULT_OPENFD = -14,
  NAND_RESULT_AUTHENTICATION = -15,
  NAND_RESULT_MAXDEPTH = -16,
  NAND_RESULT_UNKNOWN = -64,
  NAND_RESULT_FATAL_ERROR = -128,   // the flash root cannot be used
};

// Longest entry name (characters, no terminator) and the size of a path buffer
// (so a path holds at most NAND_MAX_PATH - 1 characters).
enum : uint32_t {
  NAND_MAX_NAME = 12,
  NAND_MAX_PATH = 64,
};

// Open modes of NANDOpen.
enum : uint8_t {
  NAND_ACCESS_READ = 1,
  NAND_ACCESS_WRITE = 2,  // rewrite: the file is truncated to what is written
  NAND_ACCESS_RW = 3,     // read and write, existing contents kept
};

// Origins of NANDSeek.
enum : int32_t {
  NAND_SEEK_SET = 0,
  NAND_SEEK_CUR = 1,
  NAND_SEEK_END = 2,
};

// Entry types answered by NANDGetType.
enum : uint8_t {
  NAND_TYPE_FILE = 1,
  NAND_TYPE_DIR = 2,
};

// Permission bits of NANDCreate and NANDCreateDir (the host keeps every entry
// readable and writable by its owner and records nothing else).
enum : uint8_t {
  NAND_PERM_OTHER_READ = 0x01,
  NAND_PERM_OTHER_WRITE = 0x02,
  NAND_PERM_GROUP_READ = 0x04,
  NAND_PERM_GROUP_WRITE = 0x08,
  NAND_PERM_OWNER_READ = 0x10,
  NAND_PERM_OWNER_WRITE = 0x20,
};

// Answer bits of NANDCheck.
enum : uint32_t {
  NAND_CHECK_HOME_NOSPACE = 0x1,  // the title's quota lacks blocks
  NAND_CHECK_HOME_NOINODE = 0x2,  // the title's quota lacks file-system entries
  NAND_CHECK_SYS_NOSPACE = 0x4,   // the device lacks blocks
  NAND_CHECK_SYS_NOINODE = 0x8,   // the device lacks file-system entries
};

// Flash blocks are 16 KB; a title's home directory may use at most
// NAND_HOME_MAX_BLOCKS blocks and NAND_HOME_MAX_INODES entries (files and folders,
// the home directory itself not counted).
enum : uint32_t {
  NAND_FS_BLOCK_SIZE = 16384,
  NAND_HOME_MAX_BLOCKS = 1024,
  NAND_HOME_MAX_INODES = 33,
};

// The caller-owned record of an open file. Only the library reads its fields.
struct NANDFileInfo {
  int32_t fileDescriptor = -1;  // handle of the open file; -1 when closed
  uint8_t accType = 0;          // NAND_ACCESS_*
};

// Prepares the library (the root, the home directory and "/tmp"). Every other
// call does this itself on first use, so calling it is optional.
int32_t NANDInit();

// The title's home directory, "/title/00010000/564d4f45/data", and the current
// directory, each copied with its terminator into Path (NAND_MAX_PATH bytes).
int32_t NANDGetHomeDir(char* Path);
int32_t NANDGetCurrentDir(char* Path);

// Makes Path, which must name an existing directory, the current directory.
int32_t NANDChangeDir(const char* Path);

// Creates an empty file or a directory. The parent must exist (else NOEXISTS);
// an existing entry of either kind answers EXISTS.
int32_t NANDCreate(const char* Path, uint8_t Perm, uint8_t Attr);
int32_t NANDCreateDir(const char* Path, uint8_t Perm, uint8_t Attr);

// Deletes a file, or a directory with everything in it.
int32_t NANDDelete(const char* Path);

// Moves the file or directory Path into the existing directory DestDir, keeping
// its name, by renaming (never copying). EXISTS when DestDir already holds it.
int32_t NANDMove(const char* Path, const char* DestDir);

// Host only: puts the file Path in the place of the existing file Target in
// one step (a rename over it), so that Target is at every moment either the
// old file or the whole new one, and Path is gone. Both must be files, and in
// the writable areas. The console's library has no such call (its callers
// delete Target, then move); the host's flash file manager replaces files
// with it so that a stop between the two never leaves neither.
int32_t NANDHostReplace(const char* Path, const char* Target);

// Lists a directory. With NameList null, *Num receives the number of entries.
// Otherwise *Num is how many names NameList can take; the names (in byte order,
// each NUL-terminated, at most NAND_MAX_NAME characters) are stored one after
// another and *Num receives how many were stored.
int32_t NANDReadDir(const char* Path, char* NameList, uint32_t* Num);

// *Type = NAND_TYPE_FILE or NAND_TYPE_DIR; NOEXISTS when there is no such entry.
int32_t NANDGetType(const char* Path, uint8_t* Type);

// Opens an existing file (NOEXISTS otherwise) in a NAND_ACCESS_* mode. Writing
// modes need the file to lie in a writable area.
int32_t NANDOpen(const char* Path, NANDFileInfo* Info, uint8_t AccType);
// Closes the file; a file opened for writing is committed here (flushed and
// renamed over the old one). Info is closed afterwards even when this fails.
int32_t NANDClose(NANDFileInfo* Info);

// Read and write at the file position and advance it; they answer the number of
// bytes moved (a read at the end answers fewer, down to 0) or an error. Reading
// a file opened write-only, or writing one opened read-only, answers ACCESS.
int32_t NANDRead(NANDFileInfo* Info, void* Buffer, uint32_t Length);
int32_t NANDWrite(NANDFileInfo* Info, const void* Buffer, uint32_t Length);

// Moves the file position to Offset from NAND_SEEK_SET / CUR / END; the new
// position, which must lie between 0 and the length (else INVALID), is answered.
int32_t NANDSeek(NANDFileInfo* Info, int32_t Offset, int32_t Whence);
int32_t NANDGetLength(NANDFileInfo* Info, uint32_t* Length);

// Asks whether FsBlock more blocks and Inode more entries fit; *Answer receives
// NAND_CHECK_* bits for what would not (0 when everything fits).
int32_t NANDCheck(uint32_t FsBlock, uint32_t Inode, uint32_t* Answer);

// The save banner record ("banner.bin" in the home directory). Its bytes are the
// file's, so multi-byte fields hold big-endian values: read and change them with
// the byte-order helpers. A banner with N icons is NAND_BANNER_SIZE(N) bytes.
enum : uint32_t {
  NAND_BANNER_TITLE_MAX = 32,   // characters of a title or subtitle, terminator included
  NAND_BANNER_ICON_MAX = 8,
  NAND_BANNER_TEXTURE_SIZE = 192 * 64 * 2,
  NAND_BANNER_ICON_SIZE = 48 * 48 * 2,
  NAND_BANNER_SIGNATURE = 0x5749424E,  // "WIBN"
};
struct NANDBanner {
  uint8_t signature[4];
  uint8_t flag[4];
  uint8_t iconSpeed[2];  // two bits per icon, first icon in the lowest bits
  uint8_t reserved[22];
  uint8_t comment[2][NAND_BANNER_TITLE_MAX * 2];  // title and subtitle, 16-bit characters
  uint8_t bannerTexture[NAND_BANNER_TEXTURE_SIZE];
  uint8_t iconTexture[NAND_BANNER_ICON_MAX][NAND_BANNER_ICON_SIZE];
};
#define NAND_BANNER_SIZE(IconCount) (160u + NAND_BANNER_TEXTURE_SIZE + NAND_BANNER_ICON_SIZE * (IconCount))
static_assert(offsetof(NANDBanner, iconSpeed) == 8 && offsetof(NANDBanner, comment) == 32 &&
                  offsetof(NANDBanner, bannerTexture) == 160 && offsetof(NANDBanner, iconTexture) == 24736 &&
                  sizeof(NANDBanner) == NAND_BANNER_SIZE(NAND_BANNER_ICON_MAX),
              "the banner's layout is the file's");

// Clears the banner and fills its header: signature, Flag, and the title and
// subtitle (16-bit strings, cut to 31 characters; null means empty).
void NANDInitBanner(NANDBanner* Banner, uint32_t Flag, const uint16_t* Title, const uint16_t* Comment);

// Host only: forgets all state, as at power-on, and takes the root from
// HostSettings().Nand again at the next call. Open files are dropped without
// being committed, as if the program had stopped. Tests point the library at a
// temporary directory with this.
void NANDHostReset();

// Host only, for tests: Hook (null for none) is called as each call that can
// change the flash begins (create, delete, move, replace, write and close), on
// the calling thread. A test that stops its process there sees what a stop at
// that point would leave.
void NANDHostSetChangeHook(void (*Hook)());

// Host only, for messages that must say where a flash file is on this machine:
// the host path of a flash path (resolved as every call resolves it), or "" when
// the path is refused or the root cannot be used.
std::string NANDHostPath(const char* Path);

// Host only: the host system's reason for the last call of this thread that
// failed on a host error ("Permission denied", "Read-only file system"), or ""
// when none has.
std::string NANDHostLastReason();
