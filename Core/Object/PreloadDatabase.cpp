// Per-map preload lists: reading a list and loading what it names, and the
// capture and dump lines that lists are made from.
#include "Core/Object/PreloadDatabase.h"

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Object/Class.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Object/Linker.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Object/Object.h"
#include "Platform/OS/OS.h"
#include "Core/Object/Package.h"

#include <cstring>
#include <set>
#include <string>

// Reads a map's preload list and loads the objects it names, and prints the same kind of line
// while capture or dumping is on. The path is fixed first by initialize; preload then opens the
// list, pulls counted lines through GetNextResource, which reads text through ArchiveGetString,
// and hands the fields to PreloadResource. Capture goes the other way, from RecordPreloadEvent to
// add and out to the debug output. All of it shares the one global database and the two switches
// below it.
FPreloadDatabase GPreloadDatabase;
UBOOL bCapturePreload = 0;
UBOOL bDumpPreload = 0;

const TCHAR gResourcePreamble[] = "RESOURCE: ";
const TCHAR gFilterList[] = "SP_SAVE_GAME";

namespace {

const TCHAR PRELOAD_DIR[] = "../Maps/";
const TCHAR PRELOAD_EXT[] = ".prl";
// sizeof counts the terminating zero, hence the minus one: "RESOURCE: " gives 10.
enum { PREAMBLE_LEN = sizeof(gResourcePreamble) - 1, LINE_LIMIT = 511 };

// The text after the last of any of Separators in Field (the whole field when
// it holds none).
FString AfterLast(const TCHAR* Field, const TCHAR* Separators) {
  const TCHAR* Start = Field;
  for (const TCHAR* C = Field; *C; C++)
    if (appStrchr(Separators, *C))
      Start = C + 1;
  return FString(Start);
}

}  // namespace

UBOOL FPreloadDatabase::initialize(const TCHAR* MapName) {
  if (bInitialized)
    return 1;
  if (!MapName)
    MapName = "";
  FString Path = FString(PRELOAD_DIR) + MapName;
  // ".zulmap" and what follows it give way to ".prl".
  if (const TCHAR* Ext = appStrstr(*Path, ".zulmap"))
    Path = Path.Left(INT(Ext - *Path));
  Path += PRELOAD_EXT;
  ListPath = (TCHAR*)appMalloc(Path.Len() + 1, "PreloadListPath");
  memcpy(ListPath, *Path, size_t(Path.Len()) + 1);
  bInitialized = 1;
  bPreloading = 0;
  return 1;
}

void FPreloadDatabase::shutdown() {
  if (!bInitialized)
    return;
  appFree(ListPath);
  ListPath = nullptr;
  bInitialized = 0;
}

void FPreloadDatabase::preload() {
  // Reset before the early returns, so a run that finds no list reports zeros rather than the
  // previous run's counts.
  LastResources = LastLoaded = 0;
  if (!bInitialized)
    return;
  // Raised before BeginLoad so that notifyLoadObject allows for the extra bracket; each way out
  // from here must clear it.
  bPreloading = 1;
  FArchive* Reader = GFileManager->CreateFileReader(ListPath, 0, nullptr);
  if (!Reader) {
    bPreloading = 0;
    return;
  }
  UObject::BeginLoad();
  FString ObjectField, ClassField;
  UBOOL bCached = 0, bDamaged = 0;
  while (GetNextResource(*Reader, ObjectField, ClassField, bCached, ListPath, &bDamaged)) {
    LastResources++;
    if (PreloadResource(*ObjectField, *ClassField, bCached))
      LastLoaded++;
  }
  UObject::EndLoad();
  // The list still ends at a line without its fields; the user is told once
  // that the list is damaged, so fewer preloads than it holds say why.
  // A run may read the same list more than once: its damage is told once.
  static std::set<std::string> Told;
  // The path is inserted only when damage was found, because the left side is tested first; a
  // clean run leaves the set alone.
  if ((bDamaged || Reader->GetError()) && Told.insert(ListPath).second)
    GWarn->Logf(NAME_Warning, "Preload list %s is damaged: %d resources read from it", ListPath, LastResources);
  Reader->Close();
  delete Reader;
  bPreloading = 0;
}

void FPreloadDatabase::add(const TCHAR* ObjectText, const TCHAR* ClassText) {
  OSReport("%s [%s] [%s] [%s]\n", gResourcePreamble, ObjectText, ClassText, "NOT-CACHED");
}

void FPreloadDatabase::notifyLoadObject(UObject* Object, UObject* TopOuter) {
  // The limit on open load brackets is 1 normally and 2 during a preload, whose own bracket counts
  // as one. A load nested deeper prints nothing.
  if (!bDumpPreload || !Object || GObjBeginLoadCount > (bPreloading ? 2 : 1))
    return;
  UClass* Class = Object->GetClass();
  const TCHAR* ClassPackage = Class && Class->GetOuter() ? Class->GetOuter()->GetName() : "None";
  const TCHAR* ClassName = Class ? Class->GetName() : "None";
  OSReport("RESOURCE:  [%s.%s %s.%s] [Class %s.%s] [NOT-CACHED]\n", ClassPackage, ClassName,
           TopOuter ? TopOuter->GetName() : "None", Object->GetName(), ClassPackage, ClassName);
}

void InitializePreloadLog(const TCHAR* MapName) { GPreloadDatabase.initialize(MapName); }

void PreloadDatabase() {
  UBOOL bUse = 0;
  if (GConfig && GConfig->GetBool("Engine.LevelInfo", "bUtilizePreloadLog", bUse) && bUse)
    GPreloadDatabase.preload();
}

void StartPreloadLog() { bCapturePreload = 1; }

void StopPreloadLog() {
  if (!bCapturePreload)
    return;
  FlushPreloads();
  bCapturePreload = 0;
}

void FlushPreloads() { GPreloadDatabase.flush(); }

UBOOL ShouldRecordPreloadEvent(UObject* Object) {
  return Object && Object->GetOuter() && Object->GetOuter()->IsA(UPackage::StaticClass());
}

void RecordPreloadEvent(const TCHAR* ObjectText, const TCHAR* ClassText) {
  if (!bCapturePreload)
    return;
  // Null texts become empty strings here, so add's %s always gets a real string.
  const FString ObjectCopy(ObjectText ? ObjectText : ""), ClassCopy(ClassText ? ClassText : "");
  GPreloadDatabase.add(*ObjectCopy, *ClassCopy);
}

void RecordTextureCacheEvent(const TCHAR* Name) {
  if (bCapturePreload)
    GPreloadDatabase.recordTextureCache(Name);
}

TCHAR* ArchiveGetString(TCHAR* Buffer, INT Limit, FArchive& Ar) {
  const INT Total = Ar.TotalSize();
  if (Limit < 1 || Ar.GetError() || Ar.Tell() >= Total)
    return nullptr;
  INT Len = 0;
  // A line that fills Limit stops before its LF is read. With 511 characters and then an LF, the
  // next call returns an empty line, which GetNextResource skips. A read error also ends the loop,
  // and the partial line is still returned; the call after it gives null.
  while (Len < Limit && Ar.Tell() < Total) {
    TCHAR C = 0;
    Ar.Serialize(&C, 1);
    if (Ar.GetError())
      break;
    if (C == '\n') {
      if (Len > 0 && Buffer[Len - 1] == '\r')
        Len--;
      Buffer[Len] = 0;
      return Buffer;
    }
    Buffer[Len++] = C;
  }
  Buffer[Len] = 0;
  return Buffer;
}

UBOOL GetNextResource(FArchive& Ar, FString& ObjectField, FString& ClassField, UBOOL& bCached,
                      const TCHAR* ListPath, UBOOL* bDamaged) {
  TCHAR Line[LINE_LIMIT + 1];
  for (;;) {
    if (!ArchiveGetString(Line, LINE_LIMIT, Ar))
      return 0;
    if (appStrncmp(Line, gResourcePreamble, PREAMBLE_LEN) == 0)
      break;
  }
  // Fields: every "[" starts one, every "]" ends it; the third and any later
  // field are the state.
  FString Fields[3];
  INT Count = 0;
  bool bInField = false;
  for (const TCHAR* C = Line + PREAMBLE_LEN; *C; C++) {
    if (*C == '[') {
      bInField = true;
      // Count is at least 1 whenever bInField is true, so the index Count - 1 below is never
      // negative. Clearing the third field at each later "[" makes the last state win: "[a] [b]
      // [x] [CACHED]" ends with "CACHED".
      Count++;
      if (Count >= 3)
        Fields[2] = FString();
    } else if (*C == ']') {
      bInField = false;
    } else if (bInField) {
      const TCHAR One[2] = {*C, 0};
      Fields[Count < 3 ? Count - 1 : 2] += One;
    }
  }
  // A counted line without both fields, a field left open or a control
  // character (text lists hold none) is damage.
  bool bControl = false;
  for (const TCHAR* C = Line; *C; C++)
    bControl |= BYTE(*C) < 0x20 && *C != '\t';
  // Only a missing field stops the list, leaving the output fields untouched. An open field or a
  // control character sets the flag, but the line is still returned and used.
  if (Count < 2 || bInField || bControl) {
    if (bDamaged)
      *bDamaged = 1;
    if (Count < 2)
      return 0;
  }
  ObjectField = Fields[0];
  ClassField = Fields[1];
  bCached = Count >= 3 && appStricmp(*Fields[2], "CACHED") == 0;
  return 1;
}

UBOOL ShouldFilterObject(const TCHAR* ObjectField) { return appStrstr(ObjectField, gFilterList) != nullptr; }

UBOOL PreloadResource(const TCHAR* ObjectField, const TCHAR* ClassField, UBOOL bCached) {
  if (ShouldFilterObject(ObjectField))
    return 0;
  // Dots stay in the object name but split the class name: "Engine.Texture Pkg.Wood" gives
  // "Pkg.Wood", and "Class Engine.Texture" gives "Texture". A field ending in a separator gives an
  // empty name and is refused below.
  const FString ObjectName = AfterLast(ObjectField, " '");
  const FString ClassName = AfterLast(ClassField, " '.");
  if (ObjectName.Len() == 0 || ClassName.Len() == 0)
    return 0;
  // The class is only looked up, not loaded, so a line whose class isn't in memory yet is passed
  // over. Its package was cut off above, hence the search in any package.
  UClass* Class = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, *ClassName);
  if (!Class)
    return 0;
  UObject* Object = UObject::StaticFindObject(Class, ANY_PACKAGE, *ObjectName, 1);
  if (!Object)
    Object = UObject::StaticLoadObject(Class, nullptr, *ObjectName, nullptr,
                                       LOAD_Carried0002 | LOAD_Carried2000, nullptr);
  return Object != nullptr && Object != INVALID_OBJECT;
}
