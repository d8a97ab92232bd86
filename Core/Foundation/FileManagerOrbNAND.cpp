#include "Core/Foundation/FileManagerOrbNAND.h"

#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/MemUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/ReadCache.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/Host/ShadowFile.h"
#include "Platform/Media/TPL.h"

#include <memory>

INT GIsGWF42 = 0;

namespace {

// The title folder's letter; empty until the first conversion.
TCHAR GNandPrefix[2] = {0, 0};

// Owner may read and write.
const BYTE FlashPermissions = NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE;

// Folder in which a move that renames builds the renamed copy, in a folder of
// the moving process's own (two runs may rename files of one name at once).
const TCHAR* const MoveStagingDir = "/tmp/vmomove";

// Splits a flash path at its last '/': the folder ("/" for a file in the root,
// "" when there is no '/') and the name.
void SplitFlashPath(const FString& Path, FString& Dir, FString& Name) {
  const INT Slash = Path.InStr("/", 1);
  if (Slash < 0) {
    Dir = FString();
    Name = Path;
  } else {
    Dir = Slash == 0 ? FString("/") : Path.Left(Slash);
    Name = Path.Mid(Slash + 1);
  }
}

// A flash path made absolute against the data directory.
FString AbsoluteFlashPath(const FString& Path) {
  if (Path.Len() && Path[0] == '/')
    return Path;
  char Home[NAND_MAX_PATH];
  if (NANDGetHomeDir(Home) != NAND_RESULT_OK)
    return Path;
  return FString::Printf("%s/%s", Home, *Path);
}

// The folder of a flash path as NANDMove takes it (never empty).
FString MoveTargetDir(const FString& Dir) {
  if (Dir.Len())
    return Dir;
  char Home[NAND_MAX_PATH];
  return NANDGetHomeDir(Home) == NAND_RESULT_OK ? FString(Home) : FString();
}

// Copies the flash file From (opened for reading) to the flash file To
// (created or rewritten), in full. To is committed only when every byte was
// read and written.
UBOOL CopyFlashFile(const FString& From, const FString& To) {
  NANDFileInfo In;
  if (!FileUtilsOrb::GetNANDFileInfo(*From, &In, NAND_ACCESS_READ))
    return 0;
  uint32_t Length = 0;
  UBOOL Ok = NANDGetLength(&In, &Length) == NAND_RESULT_OK;
  const INT Created = Ok ? NANDCreate(*To, FlashPermissions, 0) : NAND_RESULT_OK;
  NANDFileInfo Out;
  Ok = Ok && (Created == NAND_RESULT_OK || Created == NAND_RESULT_EXISTS) &&
       FileUtilsOrb::GetNANDFileInfo(*To, &Out, NAND_ACCESS_WRITE);
  if (!Ok) {
    NANDClose(&In);
    return 0;
  }
  enum { CHUNK = 16384 };
  BYTE* Chunk = (BYTE*)appMalloc(CHUNK);
  for (uint32_t Done = 0; Ok && Done < Length;) {
    const uint32_t Want = Length - Done < CHUNK ? Length - Done : (uint32_t)CHUNK;
    const INT Got = NANDRead(&In, Chunk, Want);
    Ok = Got == (INT)Want && NANDWrite(&Out, Chunk, Want) == (INT)Want;
    Done += Want;
  }
  appFree(Chunk);
  NANDClose(&In);
  // The copy lives in the staging folder: even a failed one replaces nothing.
  Ok = NANDClose(&Out) == NAND_RESULT_OK && Ok;
  return Ok;
}

// The title folder's name, fixed at the first use.
const TCHAR* TitleFolder() {
  if (!GNandPrefix[0])
    GNandPrefix[0] = GIsGWF42 ? 'G' : 'S';
  return GNandPrefix;
}

}  // namespace

void FileUtilsOrb::ToNandFilename(const TCHAR* Name, FString& Out) {
  TitleFolder();
  if (Name[0] == '.' && Name[1] == '.' && (Name[2] == '\\' || Name[2] == '/'))
    Out = FString::Printf("%s/%s", GNandPrefix, Name + 3);
  else if (Name[0] == '/')
    Out = Name;
  else
    Out = FString::Printf("%s/System/%s", GNandPrefix, Name);
  // Engine names separate folders with either slash ("..\\Save\\x"); the flash
  // takes only '/', and would read a backslash as part of a name.
  for (TCHAR* C = const_cast<TCHAR*>(*Out); *C; C++)
    if (*C == '\\')
      *C = '/';
}

void FileUtilsOrb::ResetNandPrefix() { GNandPrefix[0] = 0; }

UBOOL FileUtilsOrb::NandChDir(const TCHAR* Directory) {
  if (Directory[0] == '/')
    return NANDChangeDir(Directory) == NAND_RESULT_OK;
  char Home[NAND_MAX_PATH];
  if (NANDGetHomeDir(Home) != NAND_RESULT_OK)
    return 0;
  return NANDChangeDir(*FString::Printf("%s/%s", Home, Directory)) == NAND_RESULT_OK;
}

UBOOL FileUtilsOrb::GetNANDFileInfo(const TCHAR* Path, NANDFileInfo* Info, BYTE Access) {
  FString Dir, Name;
  SplitFlashPath(FString(Path), Dir, Name);
  if (!NandChDir(*Dir))
    return 0;
  const INT Result = NANDOpen(*Name, Info, Access);
  NandChDir("");
  return Result == NAND_RESULT_OK;
}

FArchiveFileReaderOrbNAND::FArchiveFileReaderOrbNAND(const TCHAR* Filename, FOutputDevice* InError)
    : Error(InError) {
  ArIsLoading = ArIsPersistent = 1;
  FString Path;
  FileUtilsOrb::ToNandFilename(Filename, Path);
  if (!FileUtilsOrb::GetNANDFileInfo(*Path, &FileInfo, NAND_ACCESS_READ)) {
    ArIsError = 1;
    return;
  }
  bOpen = 1;
  uint32_t Length = 0;
  if (NANDGetLength(&FileInfo, &Length) != NAND_RESULT_OK || Length > 0x7fffffffu)
    ArIsError = 1;
  else
    Size = (INT)Length;
}

FArchiveFileReaderOrbNAND::~FArchiveFileReaderOrbNAND() { FArchiveFileReaderOrbNAND::Close(); }

void FArchiveFileReaderOrbNAND::Serialize(void* V, INT Length) {
  if (Length <= 0) {
    if (Length < 0)
      ArIsError = 1;
    return;
  }
  if (Pos != FilePos) {
    if (NANDSeek(&FileInfo, Pos, NAND_SEEK_SET) < 0) {
      ArIsError = 1;
      appMemzero(V, Length);
      return;
    }
    FilePos = Pos;
  }
  const INT Read = NANDRead(&FileInfo, V, (uint32_t)Length);
  if (Read < 0) {
    ArIsError = 1;
    appMemzero(V, Length);
    return;
  }
  // The end of the file: the rest of the request holds no stale bytes.
  if (Read < Length)
    appMemzero((BYTE*)V + Read, Length - Read);
  FilePos += Read;
  Pos = FilePos;
}

UBOOL FArchiveFileReaderOrbNAND::Close() {
  if (bOpen && NANDClose(&FileInfo) != NAND_RESULT_OK)
    ArIsError = 1;
  bOpen = 0;
  return !ArIsError;
}

FArchiveFileWriterOrbNAND::FArchiveFileWriterOrbNAND(const TCHAR* Filename, FOutputDevice* InError, INT InPos,
                                                     UBOOL bAppend)
    : Error(InError), Pos(InPos) {
  ArIsSaving = ArIsPersistent = 1;
  Buffer = (BYTE*)appMalloc(BUFFER_SIZE);
  FileUtilsOrb::ToNandFilename(Filename, FlashPath);
  FString Dir, Name;
  SplitFlashPath(FlashPath, Dir, Name);
  if (!FileUtilsOrb::NandChDir(*Dir)) {
    ArIsError = 1;
    return;
  }
  const INT Created = NANDCreate(*Name, FlashPermissions, 0);
  FileUtilsOrb::NandChDir("");
  if (Created != NAND_RESULT_OK && Created != NAND_RESULT_EXISTS) {
    ArIsError = 1;
    return;
  }
  // Opened with its contents kept: an append writes after them, and a
  // rewrite starts the file empty only when its first bytes go out.
  if (!FileUtilsOrb::GetNANDFileInfo(*FlashPath, &FileInfo, NAND_ACCESS_RW)) {
    ArIsError = 1;
    return;
  }
  uint32_t Length = 0;
  if (NANDGetLength(&FileInfo, &Length) != NAND_RESULT_OK || Length > 0x7fffffffu)
    ArIsError = 1;
  else
    Size = bAppend ? (INT)Length : 0;
  bOpen = 1;
  if (bAppend) {
    if (NANDSeek(&FileInfo, 0, NAND_SEEK_END) < 0)
      ArIsError = 1;
    Pos = Size;
  } else {
    bKeepingOld = 1;
  }
}

FArchiveFileWriterOrbNAND::~FArchiveFileWriterOrbNAND() {
  FArchiveFileWriterOrbNAND::Close();
  appFree(Buffer);
}

UBOOL FArchiveFileWriterOrbNAND::BeginRewrite() {
  if (!bKeepingOld)
    return 1;
  bKeepingOld = 0;
  // Nothing was written through the kept handle, so closing it leaves the
  // file as it was; the new handle starts it empty.
  const INT Closed = NANDClose(&FileInfo);
  if (Closed != NAND_RESULT_OK || !FileUtilsOrb::GetNANDFileInfo(*FlashPath, &FileInfo, NAND_ACCESS_WRITE)) {
    ArIsError = 1;
    bOpen = 0;
    return 0;
  }
  return 1;
}

void FArchiveFileWriterOrbNAND::Serialize(void* V, INT Length) {
  if (Length <= 0) {
    if (Length < 0)
      ArIsError = 1;
    return;
  }
  // Positions and lengths are 32-bit on the flash.
  if ((SQWORD)Size + Length > 0x7fffffff || (SQWORD)Pos + Length > 0x7fffffff) {
    ArIsError = 1;
    return;
  }
  Size += Length;
  Pos += Length;
  const BYTE* Src = (const BYTE*)V;
  while (Length > BUFFER_SIZE - BufferCount) {
    const INT Room = BUFFER_SIZE - BufferCount;
    appMemcpy(Buffer + BufferCount, Src, Room);
    BufferCount += Room;
    Src += Room;
    Length -= Room;
    Flush();
  }
  appMemcpy(Buffer + BufferCount, Src, Length);
  BufferCount += Length;
}

void FArchiveFileWriterOrbNAND::Flush() {
  if (BufferCount > 0 || !bKeepingOld) {
    if (!bOpen) {
      if (BufferCount > 0)
        ArIsError = 1;
    } else if (BufferCount >= 0 && Size >= 0 && BeginRewrite()) {
      if (NANDWrite(&FileInfo, Buffer, (uint32_t)BufferCount) != BufferCount)
        ArIsError = 1;
    }
  }
  BufferCount = 0;
}

void FArchiveFileWriterOrbNAND::Seek(INT InPos) {
  Flush();
  // A seek places later bytes in the new contents of a rewrite.
  const INT Result = bOpen && BeginRewrite() ? NANDSeek(&FileInfo, InPos, NAND_SEEK_SET) : NAND_RESULT_INVALID;
  if (Result < 0) {
    ArIsError = 1;
    if (Error)
      Error->Logf("NANDWriter: seek Failed %i/%i: %i\n", InPos, Size, Pos);
  }
  Pos = InPos;
}

UBOOL FArchiveFileWriterOrbNAND::Close() {
  if (bOpen) {
    if (!ArIsError) {
      Flush();
      // A rewrite that wrote nothing leaves an empty file.
      BeginRewrite();
    } else {
      // What a writer in error still holds would only add to a damaged file.
      BufferCount = 0;
    }
    if (bOpen && NANDClose(&FileInfo) != NAND_RESULT_OK)
      ArIsError = 1;
    bOpen = 0;
  }
  return !ArIsError;
}

UBOOL FFileManagerOrbNAND::IsReadable(const TCHAR* Filename) {
  FString Path;
  FileUtilsOrb::ToNandFilename(Filename, Path);
  // The flash path from its third character (after the title folder).
  const FString Rest = Path.Mid(2);
  if (appStrncmp(*Rest, "Pro", 3) == 0)
    return 1;
  if (appStrncmp(Filename, "/tmp", 4) == 0)
    return 1;
  return appStrncmp(*Rest, "Sys", 3) == 0 && Path.Len() >= 4 && appStrcmp(*Path + Path.Len() - 4, ".ini") == 0;
}

FArchive* FFileManagerOrbNAND::CreateFileReader(const TCHAR* Filename, DWORD ReadFlags, FOutputDevice* Error) {
  if (!IsReadable(Filename))
    return nullptr;
  FArchive* Reader = new FArchiveCachedReader<FArchiveFileReaderOrbNAND>(Filename, Error);
  if (Reader->TotalSize() == -1) {
    delete Reader;
    return nullptr;
  }
  return Reader;
}

FArchive* FFileManagerOrbNAND::CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags, FOutputDevice* Error) {
  if (WriteFlags & FWF_NoReplace) {
    FString Path;
    FileUtilsOrb::ToNandFilename(Filename, Path);
    BYTE Type = 0;
    if (NANDGetType(*Path, &Type) == NAND_RESULT_OK)
      return nullptr;
  }
  FArchiveFileWriterOrbNAND* Writer =
      new FArchiveFileWriterOrbNAND(Filename, Error, 0, (WriteFlags & FWF_Append) ? 1 : 0);
  if (Writer->ArIsError) {
    delete Writer;
    return nullptr;
  }
  return Writer;
}

const TCHAR* FFileManagerOrbNAND::FileOrigin(const TCHAR* Filename) {
  return FileSize(Filename) >= 0 ? "flash" : nullptr;
}

INT FFileManagerOrbNAND::FileSize(const TCHAR* Filename) {
  if (!IsReadable(Filename))
    return -1;
  FString Path;
  FileUtilsOrb::ToNandFilename(Filename, Path);
  NANDFileInfo Info;
  if (!FileUtilsOrb::GetNANDFileInfo(*Path, &Info, NAND_ACCESS_READ))
    return -1;
  uint32_t Length = 0;
  const INT Result = NANDGetLength(&Info, &Length);
  NANDClose(&Info);
  return Result == NAND_RESULT_OK && Length <= 0x7fffffffu ? (INT)Length : -1;
}

UBOOL FFileManagerOrbNAND::Delete(const TCHAR* Filename, UBOOL RequireExists, UBOOL EvenReadOnly) {
  FString Path;
  FileUtilsOrb::ToNandFilename(Filename, Path);
  const INT Result = NANDDelete(*Path);
  return Result == NAND_RESULT_OK || (Result == NAND_RESULT_NOEXISTS && !RequireExists);
}

UBOOL FFileManagerOrbNAND::Move(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace, UBOOL EvenIfReadOnly,
                                UBOOL Attributes) {
  FString From, To;
  FileUtilsOrb::ToNandFilename(Src, From);
  FileUtilsOrb::ToNandFilename(Dest, To);
  BYTE Type = 0;
  if (NANDGetType(*From, &Type) != NAND_RESULT_OK || Type != NAND_TYPE_FILE)
    return 0;
  const UBOOL DestExists = NANDGetType(*To, &Type) == NAND_RESULT_OK;
  if (DestExists && Type != NAND_TYPE_FILE)
    return 0;
  // A file moved onto itself is where it was asked to be.
  if (appStrcmp(*AbsoluteFlashPath(From), *AbsoluteFlashPath(To)) == 0)
    return 1;
  if (DestExists && !Replace)
    return 0;

  FString FromDir, FromName, ToDir, ToName;
  SplitFlashPath(From, FromDir, FromName);
  SplitFlashPath(To, ToDir, ToName);
  const FString TargetDir = MoveTargetDir(ToDir);
  if (!TargetDir.Len() || !ToName.Len())
    return 0;

  // The flash library moves a file between folders under its own name; a new
  // name takes a complete copy under that name first.
  FString Moving = From;
  const UBOOL bRename = appStrcmp(*FromName, *ToName) != 0;
  const FString Staging = FString::Printf("%s/%08x", MoveStagingDir, (DWORD)HostProcessId());
  if (bRename) {
    for (const FString& Dir : {FString(MoveStagingDir), Staging}) {
      const INT Made = NANDCreateDir(*Dir, FlashPermissions, 0);
      if (Made != NAND_RESULT_OK && Made != NAND_RESULT_EXISTS)
        return 0;
    }
    Moving = FString::Printf("%s/%s", *Staging, *ToName);
    NANDDelete(*Moving);
    if (!CopyFlashFile(From, Moving)) {
      NANDDelete(*Staging);
      return 0;
    }
  }
  // Host: a file that is replaced is renamed over in one step (the console
  // deletes it, then moves), so a stop in between leaves the old file or the
  // new one, never neither.
  const INT Placed = DestExists ? NANDHostReplace(*Moving, *To) : NANDMove(*Moving, *TargetDir);
  if (Placed != NAND_RESULT_OK) {
    if (bRename)
      NANDDelete(*Staging);
    return 0;
  }
  // The source goes only once its contents are in place (its result is not
  // consulted, as in every move).
  if (bRename) {
    NANDDelete(*From);
    NANDDelete(*Staging);
  }
  return 1;
}

UBOOL FFileManagerOrbNAND::MakeDirectory(const TCHAR* Path, UBOOL Tree) {
  if (Tree)
    return FFileManagerGeneric::MakeDirectory(Path, Tree);
  FString Flash;
  FileUtilsOrb::ToNandFilename(Path, Flash);
  const INT Result = NANDCreateDir(*Flash, FlashPermissions, 0);
  if (Result == NAND_RESULT_OK || Result == NAND_RESULT_EXISTS)
    return 1;
  if (Result == NAND_RESULT_ACCESS) {
    // A folder the title may not create may still exist already.
    uint32_t Count = 0;
    return NANDReadDir(*Flash, nullptr, &Count) == NAND_RESULT_OK;
  }
  return 0;
}

UBOOL FFileManagerOrbNAND::DeleteDirectory(const TCHAR* Path, UBOOL RequireExists, UBOOL Tree) {
  if (Tree)
    return FFileManagerGeneric::DeleteDirectory(Path, RequireExists, Tree);
  return Delete(Path, RequireExists, 0);
}

void FFileManagerOrbNAND::FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files,
                                    UBOOL Directories) {
  const FString Mask(Wildcard);
  FString Dir, Pattern;
  const INT Slash = Mask.InStr("/", 1);
  if (Slash >= 0) {
    Dir = Mask.Left(Slash);
    Pattern = Mask.Mid(Slash + 1);
  }
  FString Flash;
  FileUtilsOrb::ToNandFilename(*Dir, Flash);
  uint32_t Count = 0;
  if (NANDReadDir(*Flash, nullptr, &Count) != NAND_RESULT_OK || Count == 0)
    return;
  // Names of at most 12 characters, each with its terminator.
  const SQWORD Bytes = ((SQWORD)Count * (NAND_MAX_NAME + 1) + 31) & ~(SQWORD)31;
  if (Bytes > 0x7fffffff)
    return;
  TCHAR* Names = (TCHAR*)appMalloc((DWORD)Bytes);
  uint32_t Listed = Count;
  if (NANDReadDir(*Flash, Names, &Listed) != NAND_RESULT_OK) {
    appFree(Names);
    return;
  }
  const UBOOL bAll = Pattern.Len() == 0 || appStrcmp(*Pattern, "*") == 0;
  const UBOOL bExact = !bAll && !appStrchr(*Pattern, '*');
  const TCHAR* const End = Names + Bytes;
  const TCHAR* Name = Names;
  for (uint32_t i = 0; i < Listed && i < Count && Name < End; i++) {
    const size_t Length = strnlen(Name, (size_t)(End - Name));
    if (Length == (size_t)(End - Name))
      break;  // no terminator inside the block
    const FString Full =
        appStrcmp(*Flash, "/") == 0 ? FString::Printf("/%s", Name) : FString::Printf("%s/%s", *Flash, Name);
    BYTE Type = 0;
    if (NANDGetType(*Full, &Type) != NAND_RESULT_OK)
      Type = 0;
    const UBOOL bWanted = (Type == NAND_TYPE_FILE && Files) || (Type == NAND_TYPE_DIR && Directories);
    if (bWanted && (bAll || (bExact && appStricmp(*Pattern, Name) == 0)))
      ::new (Result) FString(Name);
    Name += Length + 1;
  }
  appFree(Names);
}

UBOOL FFileManagerOrbNAND::Bloat(const TCHAR* Filename, DWORD Size) {
  FArchiveFileWriterOrbNAND* Writer = new FArchiveFileWriterOrbNAND(Filename, GWarn, 0, 1);
  if (Writer->ArIsError) {
    delete Writer;
    return 0;
  }
  const SQWORD Fill = (SQWORD)Size - Writer->TotalSize();
  if (Fill <= 0) {
    // Already that long, or longer: a file is never shortened here.
    delete Writer;
    return Fill == 0;
  }
  enum { CHUNK = 16384 };
  BYTE* Zeros = (BYTE*)appMalloc(CHUNK);
  if (!Zeros) {
    delete Writer;
    return 0;
  }
  appMemzero(Zeros, CHUNK);
  for (SQWORD Left = Fill; Left > 0 && !Writer->ArIsError; Left -= CHUNK)
    Writer->Serialize(Zeros, Left < CHUNK ? (INT)Left : (INT)CHUNK);
  appFree(Zeros);
  // The last bytes reach the flash at the close, which counts too.
  const UBOOL Result = Writer->Close();
  delete Writer;
  return Result;
}

namespace {

const TCHAR* const BannerName = "banner.bin";
const TCHAR* const BannerBuildDir = "/tmp/vmo";
const TCHAR* const BannerBuildPath = "/tmp/vmo/banner.bin";

// Copies Bytes of texture 0 of the TPL file Filename (read through the file
// manager chain, disc first) to Out. False when the file is missing, not a
// TPL file, or its first texture holds fewer bytes.
UBOOL CopyFirstTexture(const TCHAR* Filename, BYTE* Out, DWORD Bytes) {
  FFileBytes File;
  if (!appLoadFileToArray(File, Filename) || File.Num() <= 0)
    return 0;
  TPLPalette Palette;
  TPLDescriptor Image;
  if (!TPLBind(&Palette, File.GetData(), DWORD(File.Num())) || !TPLGet(&Palette, 0, &Image) ||
      Image.TexelBytes < Bytes)
    return 0;
  appMemcpy(Out, Palette.Data + Image.TexelOffset, Bytes);
  return 1;
}

// A title as the banner takes it: 16-bit characters, terminated.
void WideTitle(const TCHAR* Text, uint16_t (&Out)[NAND_BANNER_TITLE_MAX]) {
  DWORD i = 0;
  for (; Text[i] && i + 1 < NAND_BANNER_TITLE_MAX; i++) Out[i] = (BYTE)Text[i];
  Out[i] = 0;
}

}  // namespace

UBOOL FFileManagerOrbNAND::NandBannerExists() {
  if (!FileUtilsOrb::NandChDir(""))
    return 0;
  NANDFileInfo Info;
  if (NANDOpen(BannerName, &Info, NAND_ACCESS_READ) != NAND_RESULT_OK)
    return 0;
  NANDClose(&Info);
  return 1;
}

UBOOL FFileManagerOrbNAND::MakeBanner() {
  if (NandBannerExists())
    return 0;
  // The record with one icon: the header, the banner picture and the icon.
  const DWORD Size = NAND_BANNER_SIZE(1);
  std::unique_ptr<BYTE[]> Record(new BYTE[sizeof(NANDBanner)]);
  NANDBanner* Banner = reinterpret_cast<NANDBanner*>(Record.get());
  uint16_t Title[NAND_BANNER_TITLE_MAX], Subtitle[NAND_BANNER_TITLE_MAX];
  WideTitle("Ironvale", Title);
  WideTitle(GIsGWF42 ? "Greywater" : "Stonefall", Subtitle);
  NANDInitBanner(Banner, 0, Title, Subtitle);
  if (!CopyFirstTexture("../media/nand_banner.tpl", Banner->bannerTexture, NAND_BANNER_TEXTURE_SIZE) ||
      !CopyFirstTexture("../media/nand_icons.tpl", Banner->iconTexture[0], NAND_BANNER_ICON_SIZE))
    return 0;
  // The only icon turns at speed 3; no second icon follows it.
  const _WORD Speed = _WORD((HostReadBE16(Banner->iconSpeed) & ~0xF) | 0x3);
  HostWriteBE16(Banner->iconSpeed, Speed);

  // Built in the temporary folder, then moved home in one step, so the home
  // directory never holds a partial banner.
  const INT Made = NANDCreateDir(BannerBuildDir, FlashPermissions, 0);
  if (Made != NAND_RESULT_OK && Made != NAND_RESULT_EXISTS)
    return 0;
  FArchiveFileWriterOrbNAND Writer(BannerBuildPath, nullptr, 0, 0);
  if (Writer.ArIsError)
    return 0;
  Writer.Serialize(Record.get(), INT(Size));
  if (!Writer.Close())
    return 0;
  char Home[NAND_MAX_PATH];
  if (NANDGetHomeDir(Home) != NAND_RESULT_OK)
    return 0;
  return NANDMove(BannerBuildPath, Home) == NAND_RESULT_OK;
}

UBOOL FFileManagerOrbNAND::MakeGameDir() {
  return FileUtilsOrb::NandChDir("") && NANDCreateDir(TitleFolder(), FlashPermissions, 0) == NAND_RESULT_OK;
}

UBOOL FFileManagerOrbNAND::TestGameDir() {
  if (!FileUtilsOrb::NandChDir(""))
    return 0;
  uint32_t Count = 0;
  return NANDReadDir(TitleFolder(), nullptr, &Count) == NAND_RESULT_OK;
}
