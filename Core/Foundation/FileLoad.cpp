#include "Core/Foundation/FileLoad.h"

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"

FPackageSearchSettings GPackageSearch;

UBOOL appLoadFileToArray(FFileBytes& Result, const TCHAR* Filename, FFileManager* FileManager) {
  FArchive* Reader = FileManager->CreateFileReader(Filename, 0, GNull);
  if (!Reader)
    return 0;
  const INT Size = Reader->TotalSize() > 0 ? Reader->TotalSize() : 0;
  Result.Empty();
  Result.Add(Size, SLACK_None);
  if (Size > 0)
    Reader->Serialize(Result.GetData(), Size);
  const UBOOL Ok = Reader->Close();
  delete Reader;
  return Ok;
}

namespace {

// A 16-bit unit as 8-bit text: units below 256 and from 0xFF00 keep their low
// byte, the rest become 127.
inline TCHAR NarrowUnit(DWORD Unit) { return (Unit < 256 || Unit >= 0xFF00) ? (TCHAR)(BYTE)Unit : (TCHAR)127; }

}  // namespace

FString appTextBytesFault(const BYTE* Bytes, INT Count) {
  if (Count >= 2 && ((Bytes[0] == 0xFF && Bytes[1] == 0xFE) || (Bytes[0] == 0xFE && Bytes[1] == 0xFF)))
    return FString();
  for (INT i = 0; i < Count; i++)
    if (Bytes[i] < 0x20 && Bytes[i] != '\t' && Bytes[i] != '\r' && Bytes[i] != '\n' && Bytes[i] != 0x1A)
      return FString::Printf("byte %i is not text (0x%02x)", i, Bytes[i]);
  return FString();
}

UBOOL appLoadFileToString(FString& Result, const TCHAR* Filename, FFileManager* FileManager) {
  FArchive* Reader = FileManager->CreateFileReader(Filename, 0, GNull);
  if (!Reader)
    return 0;
  const INT Size = Reader->TotalSize() > 0 ? Reader->TotalSize() : 0;
  // Two extra zero bytes end the text (of either width).
  BYTE* Bytes = (BYTE*)appMalloc((DWORD)Size + 2);
  if (Size > 0)
    Reader->Serialize(Bytes, Size);
  Bytes[Size] = Bytes[Size + 1] = 0;
  const UBOOL Ok = Reader->Close();
  delete Reader;

  FString::FCharArray& Chars = Result.GetCharArray();
  Chars.Empty();
  const bool Even = Size >= 2 && (Size & 1) == 0;
  if (Even && Bytes[0] == 0xFF && Bytes[1] == 0xFE) {
    const INT Count = Size / 2;
    Chars.Add(Count, SLACK_None);
    for (INT k = 0; k < Count; k++)
      Chars(k) = NarrowUnit(Bytes[2 + 2 * k] | (Bytes[3 + 2 * k] << 8));
  } else if (Even && Bytes[0] == 0xFE && Bytes[1] == 0xFF) {
    const INT Count = Size / 2;
    Chars.Add(Count, SLACK_None);
    for (INT k = 0; k < Count; k++)
      Chars(k) = NarrowUnit((Bytes[2 + 2 * k] << 8) | Bytes[3 + 2 * k]);
  } else if (Size > 0) {
    Chars.Add(Size + 1, SLACK_None);
    appMemcpy(Chars.GetData(), Bytes, Size);
  }
  if (Chars.Num())
    Chars.Last() = 0;
  appFree(Bytes);
  return Ok;
}

UBOOL appSaveStringToFile(const FString& String, const TCHAR* Filename, FFileManager* FileManager) {
  if (!String.Len())
    return 0;
  FArchive* Writer = FileManager->CreateFileWriter(Filename, 0, GNull);
  if (!Writer)
    return 0;
  Writer->Serialize(const_cast<TCHAR*>(*String), String.Len());
  // The write is checked: a failed save reports false.
  const UBOOL Ok = Writer->Close();
  delete Writer;
  return Ok;
}

UBOOL appUpdateFileModTime(const TCHAR* Filename) {
  FArchive* Writer = GFileManager->CreateFileWriter(Filename, FWF_Append, GNull);
  if (!Writer)
    return 0;
  delete Writer;
  return 1;
}

namespace {

// The last successful search. Fixed buffers in static data, so a soft reboot
// finds them in their first state and no engine memory outlives a life; an
// answer that does not fit is simply not remembered.
TCHAR CachedIn[1024] = "__HOPEFULLY_NOT_A_FILENAME__";
TCHAR CachedOut[1024];
UBOOL CachedResult = 0;

UBOOL FileExists(const FString& Name) { return GFileManager->FileSize(*Name) >= 0; }

// One entry of the search: a search path or the package cache.
struct FSearchEntry {
  FString Dir;        // directory part, with its trailing separator
  FString Ext;        // extension with its dot; empty for a plain prefix
  UBOOL IsCache = 0;  // the package cache, whose files are named by GUID
};

void GatherEntries(const FGuid* Guid, TArray<FSearchEntry>& Entries) {
  if (const TArray<FString>* Paths = GPackageSearch.Paths) {
    for (INT i = 0; i < Paths->Num(); i++) {
      const FString& Path = (*Paths)(i);
      FSearchEntry& Entry = *new (Entries) FSearchEntry;
      const INT Star = Path.InStr("*");
      if (Star >= 0) {
        Entry.Dir = Path.Left(Star);
        Entry.Ext = Path.Mid(Star + 1);
      } else {
        Entry.Dir = Path;
      }
    }
  }
  if (Guid && GPackageSearch.CachePath && GPackageSearch.CacheExt) {
    FSearchEntry& Entry = *new (Entries) FSearchEntry;
    Entry.Dir = *GPackageSearch.CachePath + "/";
    Entry.Ext = *GPackageSearch.CacheExt;
    Entry.IsCache = 1;
  }
}

FString GuidFileName(const FGuid& Guid) { return FString::Printf("%08X%08X%08X%08X", Guid.A, Guid.B, Guid.C, Guid.D); }

}  // namespace

UBOOL appFindPackageFileUncached(const TCHAR* In, const FGuid* Guid, FString& Out) {
  const FString Name(In);
  const INT NameLen = Name.Len();
  if (NameLen > 3 && appStricmp(*Name + NameLen - 3, ".so") == 0)
    return 0;
  const UBOOL Localized = appStricmp(GLanguage, "int") != 0;
  if (appStricmp(In, "LumenDrv") == 0 || appStricmp(In, "LumenAudio") == 0 || appStricmp(In, "D3DDrv") == 0)
    return 0;

  Out = Name;
  if (FileExists(Out))
    return 1;

  TArray<FSearchEntry> Entries;
  GatherEntries(Guid, Entries);

  // Exact names, the localised form first.
  for (INT i = 0; i < Entries.Num(); i++) {
    const FSearchEntry& Entry = Entries(i);
    for (INT Pass = Localized ? 0 : 1; Pass < 2; Pass++) {
      Out = Entry.Dir + (Entry.IsCache ? GuidFileName(*Guid) : Name);
      if (!FileExists(Out) && Entry.Ext.Len()) {
        Out += ".";
        if (Pass == 0) {
          Out += GLanguage;
          Out += "_";
        }
        Out += *Entry.Ext + 1;
      }
      if (FileExists(Out)) {
        if (Entry.IsCache)
          appUpdateFileModTime(*Out);
        return 1;
      }
    }
  }

  // A listing of each directory, matched without regard to letter case.
  for (INT i = 0; i < Entries.Num(); i++) {
    const FSearchEntry& Entry = Entries(i);
    Out = Entry.Dir + (Entry.IsCache ? GuidFileName(*Guid) : Name);
    if (!FileExists(Out) && Entry.Ext.Len())
      Out += FString(".") + (*Entry.Ext + 1);
    TArray<FString> List;
    GFileManager->FindFiles(*(Entry.Dir + "*" + Entry.Ext), List, 1, 0);
    const FString Wanted = Entry.Ext.Len() ? Name + Entry.Ext : FString();
    UBOOL Found = 0;
    for (INT j = 0; j < List.Num(); j++) {
      if (appStricmp(*List(j), *Name) == 0 || (Wanted.Len() && appStricmp(*List(j), *Wanted) == 0)) {
        Out = Entry.Dir + List(j);
        Found = FileExists(Out);
      }
    }
    if (Found) {
      if (Entry.IsCache)
        appUpdateFileModTime(*Out);
      return 1;
    }
  }

  // An extra search root from the command line.
  FString SearchRoot;
  if (Parse(GCmdLine, "-search=", SearchRoot) && SearchRoot.Len()) {
    while (SearchRoot.Len() && SearchRoot[SearchRoot.Len() - 1] == '/')
      SearchRoot = SearchRoot.LeftChop(1);
    const FString Root = SearchRoot + "/System/";
    for (INT i = 0; i < Entries.Num(); i++) {
      const FSearchEntry& Entry = Entries(i);
      if (Entry.IsCache)
        continue;
      Out = Root + Entry.Dir + Name;
      if (!FileExists(Out) && Entry.Ext.Len())
        Out += FString(".") + (*Entry.Ext + 1);
      if (FileExists(Out))
        return 1;
    }
  }
  return 0;
}

UBOOL appFindPackageFile(const TCHAR* In, const FGuid* Guid, FString& Out) {
  if (appStrcmp(In, CachedIn) == 0) {
    Out = CachedOut;
    return CachedResult;
  }
  const UBOOL Result = appFindPackageFileUncached(In, Guid, Out);
  // Only a success is remembered: a package file created after a failed
  // search (a save written later) must be found by the next search.
  if (Result && appStrlen(In) < (INT)ARRAY_COUNT(CachedIn) && Out.Len() < (INT)ARRAY_COUNT(CachedOut)) {
    appStrcpy(CachedIn, In);
    appStrcpy(CachedOut, *Out);
    CachedResult = Result;
  }
  return Result;
}
