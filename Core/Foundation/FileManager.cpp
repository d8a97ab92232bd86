/*
 * Implements file operations in two layers. The generic layer builds copying, moving and
 * whole-tree directory work from simpler operations such as opening readers and writers, listing
 * and deleting. The combined layer owns no file logic: it asks its managers in index order, and
 * for most operations the first one that succeeds gives the answer, so the order of Managers
 * decides which one wins. Two text helpers, for wildcards and plain names, stand apart from both.
 */
#include "Core/Foundation/FileManager.h"

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/OutputDevice.h"

FFileManagerError FileError;
// Points at a real object from the start, so code that runs before another manager is installed
// does not meet a null pointer.
FFileManager* GFileManager = &FileError;

const TCHAR* FFileManager::CalcHomeDir() { return "/System"; }

FString FFileManager::GetFilename(const TCHAR* Name, INT Unused, const TCHAR* Other) { return FString(Other); }

// A size of 0 counts as existing; only a negative size means there is no file.
UBOOL FFileManager::Exists(const TCHAR* Filename) { return FileSize(Filename) >= 0 ? 1 : 0; }

const TCHAR* FFileManager::FileOrigin(const TCHAR* Filename) { return Exists(Filename) ? "files" : nullptr; }

namespace {

// The replace flag is inverted: replacing is the writer's default, so FWF_NoReplace is set when
// Replace is 0.
DWORD CopyWriteFlags(UBOOL Replace, UBOOL EvenIfReadOnly) {
  return (Replace ? 0u : (DWORD)FWF_NoReplace) | (EvenIfReadOnly ? (DWORD)FWF_EvenIfReadOnly : 0u);
}

}  // namespace

// Copies in 4096-byte chunks and succeeds only when the writer and then the reader close without
// error. The callback gets 0.0 first and 1.0 last, also when the copy failed, so 1.0 means
// finished, not succeeded.
UBOOL FFileManagerGeneric::NewCopy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace, UBOOL EvenIfReadOnly,
                                   UBOOL Attributes, FCopyCallback Callback) {
  if (Callback)
    Callback(0.0f);
  UBOOL Result = 0;
  FArchive* Reader = CreateFileReader(Src, 0, GNull);
  if (Reader) {
    const INT Size = Reader->TotalSize();
    // Must be asked before the writer is made, which may itself create the file; the answer
    // decides whether a failed copy may delete Dest.
    const UBOOL DestExisted = FileSize(Dest) >= 0;
    UBOOL Success = 0;
    FArchive* Writer = CreateFileWriter(Dest, CopyWriteFlags(Replace, EvenIfReadOnly), GNull);
    if (Writer) {
      BYTE Buffer[4096];
      UBOOL ReadFailed = 0;
      // An empty source skips the loop, so the division by Size below never sees zero.
      for (INT Pos = 0; Pos < Size; Pos += (INT)sizeof(Buffer)) {
        const INT Count = Size - Pos < (INT)sizeof(Buffer) ? Size - Pos : (INT)sizeof(Buffer);
        Reader->Serialize(Buffer, Count);
        if (Reader->ArIsError) {
          ReadFailed = 1;
          break;
        }
        Writer->Serialize(Buffer, Count);
        if (Writer->ArIsError)
          break;
        // Reports the offset where the chunk began: 8192 bytes give 0.0 and 0.5 here, and the
        // closing 1.0 comes from the end of the function.
        if (Callback)
          Callback((FLOAT)Pos / (FLOAT)Size);
      }
      // A partial copy must not be committed over the destination: a writer
      // that commits on a clean close throws it away.
      if (ReadFailed)
        Writer->ArIsError = 1;
      Success = Writer->Close();
      delete Writer;
      // Removes only what this call created; a destination that was there before is left alone.
      if (!Success && !DestExisted)
        Delete(Dest, 0, 0);
    }
    Result = Success && Reader->Close();
    delete Reader;
  }
  if (Callback)
    Callback(1.0f);
  return Result;
}

// Works like NewCopy but says which side failed, and lets Progress cancel by returning false.
// Canceling before the first chunk opens no file at all.
DWORD FFileManagerGeneric::Copy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace, UBOOL EvenIfReadOnly,
                                UBOOL Attributes, DWORD Compress, FCopyProgress* Progress) {
  if (Progress && !Progress->ReportProgress(0.0f))
    return COPYRES_Canceled;
  FArchive* Reader = CreateFileReader(Src, 0, GNull);
  if (!Reader)
    return COPYRES_ReadFail;
  const INT Size = Reader->TotalSize();
  const UBOOL DestExisted = FileSize(Dest) >= 0;
  FArchive* Writer = CreateFileWriter(Dest, CopyWriteFlags(Replace, EvenIfReadOnly), GNull);
  if (!Writer) {
    delete Reader;
    return COPYRES_WriteFail;
  }

  DWORD Result = COPYRES_Ok;
  if (Compress == 0) {
    enum { CHUNK = 32768 };
    BYTE* Buffer = (BYTE*)appMalloc(CHUNK);
    INT LastPercent = 0;
    for (INT Pos = 0; Pos < Size; Pos += CHUNK) {
      const INT Count = Size - Pos < CHUNK ? Size - Pos : CHUNK;
      Reader->Serialize(Buffer, Count);
      if (Reader->ArIsError) {
        Result = COPYRES_ReadFail;
        break;
      }
      Writer->Serialize(Buffer, Count);
      if (Writer->ArIsError) {
        Result = COPYRES_WriteFail;
        break;
      }
      // Whole percents of the offset of the chunk just copied (64-bit: files
      // beyond 21 MB would overflow a 32-bit product).
      const INT Percent = (INT)((SQWORD)Pos * 100 / Size);
      // Calls Progress only when the percent changes: 100000 bytes give 0.32, 0.65 and 0.98. The
      // first chunk is at 0 percent, which was already reported before the files were opened.
      if (Progress && Percent != LastPercent && !Progress->ReportProgress((FLOAT)Percent / 100.0f)) {
        Result = COPYRES_Canceled;
        break;
      }
      LastPercent = Percent;
    }
    appFree(Buffer);
  }

  // The writer is closed explicitly here because deleting it would not tell whether the last bytes
  // were written.
  if (Result == COPYRES_Ok) {
    if (!Writer->Close())
      Result = COPYRES_WriteFail;
  } else {
    // Not committed over the destination (see NewCopy).
    Writer->ArIsError = 1;
  }
  delete Writer;
  // Comes after the writer is deleted, so the file is no longer held open by this function when it
  // is removed.
  if (Result != COPYRES_Ok && !DestExisted)
    Delete(Dest, 0, 0);
  if (Result == COPYRES_Ok && !Reader->Close())
    Result = COPYRES_ReadFail;
  delete Reader;
  if (Progress && Result == COPYRES_Ok && !Progress->ReportProgress(1.0f))
    Result = COPYRES_Canceled;
  return Result;
}

UBOOL FFileManagerGeneric::Move(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace, UBOOL EvenIfReadOnly,
                                UBOOL Attributes) {
  // Names are matched without regard to case: a move onto its own name would copy
  // the file over itself and then delete it.
  if (!appStricmp(Dest, Src))
    return 1;
  // The source is deleted only after a complete copy, so a failed move leaves it in place.
  if (Copy(Dest, Src, Replace, EvenIfReadOnly, Attributes, 0, nullptr) != COPYRES_Ok)
    return 0;
  Delete(Src, 1, 1);
  return 1;
}

// Makes each directory along Path, outermost first, by calling itself with Tree 0 for every
// prefix. This version refuses Tree 0, so a derived class has to supply the making of a single
// directory.
UBOOL FFileManagerGeneric::MakeDirectory(const TCHAR* Path, UBOOL Tree) {
  if (!Tree)
    return 0;
  FString Prefix;
  INT Requests = 0;
  UBOOL First = 1;
  for (const TCHAR* P = Path;; P++) {
    if (*P == '/' || *P == 0) {
      // The first separator only ends the root part. For "/a/b" the prefix is still empty there,
      // then "/a" and "/a/b" are requested, which makes two requests.
      if (First) {
        First = 0;
      } else if (!IsDrive(*Prefix)) {
        Requests++;
        if (!MakeDirectory(*Prefix, 0))
          return 0;
      }
    }
    if (*P == 0)
      break;
    const TCHAR Char[2] = {*P, 0};
    Prefix += Char;
  }
  // An empty path makes no request and therefore reports 0.
  return Requests > 0 ? 1 : 0;
}

// Deletes a tree from the inside out: files, then subdirectories by recursion, then the directory
// itself. The first failure stops it, and what was deleted before that stays deleted.
UBOOL FFileManagerGeneric::DeleteDirectory(const TCHAR* Path, UBOOL RequireExists, UBOOL Tree) {
  if (!Tree)
    return 0;
  if (!*Path)
    return 0;
  const FString Dir(Path);
  const FString Mask = Dir * "*";
  TArray<FString> List;
  FindFiles(*Mask, List, 1, 0);
  for (INT i = 0; i < List.Num(); i++)
    if (!Delete(*(Dir * List(i)), 1, 1))
      return 0;
  // FindFiles may add to what the list already holds, so without this the file names could be
  // taken for directories below.
  List.Empty();
  FindFiles(*Mask, List, 0, 1);
  for (INT i = 0; i < List.Num(); i++)
    if (!DeleteDirectory(*(Dir * List(i)), 1, 1))
      return 0;
  // RequireExists applies only to this last step; the entries found above are deleted with it set
  // to 1.
  return DeleteDirectory(Path, RequireExists, 0);
}

// Tells whether Path names a root that cannot be created as a directory: "C:" and "\\srv\share"
// do, "C:\dir" and "\\srv\share\dir" do not.
UBOOL FFileManagerGeneric::IsDrive(const TCHAR* Path) {
  if (appStricmp(Path, "") == 0 || appStricmp(Path, "\\") == 0 || appStricmp(Path, "\\\\") == 0)
    return 1;
  const TCHAR C = Path[0];
  if (((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z')) && Path[1] == ':' && Path[2] == 0)
    return 1;
  if (Path[0] == '\\' && Path[1] == '\\') {
    const TCHAR* Further = appStrchr(Path + 2, '\\');
    if (!Further)
      return 1;  // a server
    if (!appStrchr(Further + 1, '\\'))
      return 1;  // a server and share
  }
  return 0;
}

void FFileManagerCombined::Init(INT Startup) {
  for (INT i = 0; i < Count; i++)
    Managers[i]->Init(Startup);
}

// The first manager that can open the file wins, so a file in an earlier manager hides one of the
// same name in a later one.
FArchive* FFileManagerCombined::CreateFileReader(const TCHAR* Filename, DWORD ReadFlags, FOutputDevice* Error) {
  for (INT i = 0; i < Count; i++)
    if (FArchive* Ar = Managers[i]->CreateFileReader(Filename, ReadFlags, Error))
      return Ar;
  return nullptr;
}

FArchive* FFileManagerCombined::CreateFileWriter(const TCHAR* Filename, DWORD WriteFlags, FOutputDevice* Error) {
  for (INT i = 0; i < Count; i++)
    if (FArchive* Ar = Managers[i]->CreateFileWriter(Filename, WriteFlags, Error))
      return Ar;
  return nullptr;
}

INT FFileManagerCombined::FileSize(const TCHAR* Filename) {
  for (INT i = 0; i < Count; i++) {
    const INT Size = Managers[i]->FileSize(Filename);
    if (Size >= 0)
      return Size;
  }
  return -1;
}

const TCHAR* FFileManagerCombined::FileOrigin(const TCHAR* Filename) {
  for (INT i = 0; i < Count; i++)
    if (const TCHAR* Origin = Managers[i]->FileOrigin(Filename))
      return Origin;
  return nullptr;
}

// Stops at the first success, so a file of the same name in a later manager remains.
UBOOL FFileManagerCombined::Delete(const TCHAR* Filename, UBOOL RequireExists, UBOOL EvenReadOnly) {
  for (INT i = 0; i < Count; i++)
    if (UBOOL Result = Managers[i]->Delete(Filename, RequireExists, EvenReadOnly))
      return Result;
  return 0;
}

// Each manager first tries the whole copy alone. The generic copy then goes through this object's
// own reader and writer, so source and destination may belong to different managers.
DWORD FFileManagerCombined::Copy(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace, UBOOL EvenIfReadOnly,
                                 UBOOL Attributes, DWORD Compress, FCopyProgress* Progress) {
  for (INT i = 0; i < Count; i++)
    if (Managers[i]->Copy(Dest, Src, Replace, EvenIfReadOnly, Attributes, Compress, Progress) == COPYRES_Ok)
      return COPYRES_Ok;
  return FFileManagerGeneric::Copy(Dest, Src, Replace, EvenIfReadOnly, Attributes, Compress, Progress);
}

// Has no fallback like the one in Copy: a single manager must be able to do the whole move.
UBOOL FFileManagerCombined::Move(const TCHAR* Dest, const TCHAR* Src, UBOOL Replace, UBOOL EvenIfReadOnly,
                                 UBOOL Attributes) {
  for (INT i = 0; i < Count; i++)
    if (Managers[i]->Move(Dest, Src, Replace, EvenIfReadOnly, Attributes))
      return 1;
  return 0;
}

// A time of 0 counts as no answer, and the next manager is asked.
QWORD FFileManagerCombined::GetGlobalTime(const TCHAR* Filename) {
  for (INT i = 0; i < Count; i++)
    if (QWORD Time = Managers[i]->GetGlobalTime(Filename))
      return Time;
  return 0;
}

UBOOL FFileManagerCombined::SetGlobalTime(const TCHAR* Filename) {
  for (INT i = 0; i < Count; i++)
    if (UBOOL Result = Managers[i]->SetGlobalTime(Filename))
      return Result;
  return 0;
}

UBOOL FFileManagerCombined::MakeDirectory(const TCHAR* Path, UBOOL Tree) {
  for (INT i = 0; i < Count; i++)
    if (UBOOL Result = Managers[i]->MakeDirectory(Path, Tree))
      return Result;
  return 0;
}

UBOOL FFileManagerCombined::DeleteDirectory(const TCHAR* Path, UBOOL RequireExists, UBOOL Tree) {
  for (INT i = 0; i < Count; i++)
    if (UBOOL Result = Managers[i]->DeleteDirectory(Path, RequireExists, Tree))
      return Result;
  return 0;
}

// Collects from every manager into one list; duplicates are not removed here, so a name known to
// two managers can appear twice.
void FFileManagerCombined::FindFiles(const TCHAR* Wildcard, TArray<FString>& Result, UBOOL Files,
                                     UBOOL Directories) {
  for (INT i = 0; i < Count; i++)
    Managers[i]->FindFiles(Wildcard, Result, Files, Directories);
}

UBOOL FFileManagerCombined::SetDefaultDirectory(const TCHAR* Path) {
  UBOOL Result = 0;
  // Every manager is told, even after one has accepted; the result is true when at least one did.
  for (INT i = 0; i < Count; i++)
    Result |= Managers[i]->SetDefaultDirectory(Path);
  return Result;
}

FString FFileManagerCombined::GetDefaultDirectory() {
  for (INT i = 0; i < Count; i++) {
    FString Dir = Managers[i]->GetDefaultDirectory();
    if (Dir.Len())
      return Dir;
  }
  return FString();
}

UBOOL FFileManagerCombined::Bloat(const TCHAR* Filename, DWORD Size) {
  for (INT i = 0; i < Count; i++)
    if (UBOOL Result = Managers[i]->Bloat(Filename, Size))
      return Result;
  return 0;
}

namespace {

// Makes both slash directions and both letter cases compare equal.
inline TCHAR WildcardFold(TCHAR C) { return C == '\\' ? '/' : appToUpper(C); }

}  // namespace

// The pattern must cover the whole name. With "*.ini" and "a.b.ini", the star first takes nothing,
// fails at "a", fails again after the first dot, and matches once it has taken "a.b".
UBOOL WildcardMatch(const TCHAR* Pattern, const TCHAR* Name) {
  // '*' is the only wildcard, so retrying from the latest '*' with one more
  // character given to it accepts exactly what trying every split would.
  const TCHAR* Star = nullptr;
  const TCHAR* StarName = nullptr;
  for (;;) {
    // Tested before the literal comparison, so a star in the pattern is a wildcard even when the
    // name has a star there too.
    if (*Pattern == '*') {
      Star = ++Pattern;
      StarName = Name;
      continue;
    }
    if (*Pattern && *Name && WildcardFold(*Pattern) == WildcardFold(*Name)) {
      Pattern++;
      Name++;
      continue;
    }
    if (!*Pattern && !*Name)
      return 1;
    // Gives up when there is no star to fall back on, or when the latest one has already taken the
    // rest of the name.
    if (!Star || !*StarName)
      return 0;
    Pattern = Star;
    Name = ++StarName;
  }
}

// Refuses ".." anywhere, so "a..b" fails while "save.1" passes; an empty name gives 1.
UBOOL appIsPlainFileName(const TCHAR* Name) {
  if (appStrcmp(Name, ".") == 0 || appStrstr(Name, "..")) return 0;
  for (const TCHAR* C = Name; *C; C++)
    if (*C == '/' || *C == '\\' || *C == ':') return 0;
  return 1;
}
