// Per-map preload lists: a text file "../Maps/<map>.prl" naming the objects a
// map will need, so that they load together in one load bracket right after the
// map. The same code prints the raw material for such lists: with capture or
// dumping on, object loads print "RESOURCE: " lines on the debug output, and a
// list is a collection of such lines.
//
// List format (8-bit text, lines end with LF, a CR before it is dropped, at most
// 511 characters a line; the rest of a longer line reads as the next line):
//   RESOURCE: [<object field>] [<class field>] [<state>]
// Only lines whose first 10 characters are exactly "RESOURCE: " count. The
// object name is the object field after its last space or apostrophe, the class
// name the class field after its last space, apostrophe or dot. A counted line
// without an object or a class field ends the list. The state ("CACHED" or
// anything else) has no effect.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/String.h"

class FArchive;
class UObject;

class FPreloadDatabase {
public:
  // Fixes the list path from the map name ("../Maps/" + name + ".prl", with
  // ".prl" in place of a ".zulmap" in the name) once; later calls change
  // nothing until shutdown. Returns 1.
  UBOOL initialize(const TCHAR* MapName);
  // Forgets the path.
  void shutdown();
  // Loads every object the list names inside one load bracket. A missing list
  // loads nothing.
  void preload();
  // Prints one capture line.
  void add(const TCHAR* ObjectText, const TCHAR* ClassText);
  void recordTextureCache(const TCHAR* Name) {}
  void flush() {}
  // With dumping on, prints a dump line for an outermost load (the preload's
  // own bracket allowed for).
  void notifyLoadObject(UObject* Object, UObject* TopOuter);

  BYTE bInitialized = 0;
  BYTE bPreloading = 0;
  TCHAR* ListPath = nullptr;  // from GMalloc

  // What the last preload did (for the log): counted lines read, and of them
  // the objects now in memory.
  INT LastResources = 0;
  INT LastLoaded = 0;
};

extern FPreloadDatabase GPreloadDatabase;
// Capture on (StartPreloadLog) and dumping on (set by start-up for the whole life).
extern UBOOL bCapturePreload;
extern UBOOL bDumpPreload;

// The prefix of every counted line, and the objects never preloaded.
extern const TCHAR gResourcePreamble[];
extern const TCHAR gFilterList[];

void InitializePreloadLog(const TCHAR* MapName);
// Preloads when the system configuration's Engine.LevelInfo bUtilizePreloadLog
// is present and true.
void PreloadDatabase();
void StartPreloadLog();
void StopPreloadLog();
void FlushPreloads();
// True when the object lies directly inside a package.
UBOOL ShouldRecordPreloadEvent(UObject* Object);
void RecordPreloadEvent(const TCHAR* ObjectText, const TCHAR* ClassText);
void RecordTextureCacheEvent(const TCHAR* Name);

// Reads lines until a counted one and splits it into its fields; false at the
// end of the file or when the counted line lacks a field. A counted line that
// lacks a field, leaves one open or holds a control character sets *bDamaged
// (when given).
UBOOL GetNextResource(FArchive& Ar, FString& ObjectField, FString& ClassField, UBOOL& bCached,
                      const TCHAR* ListPath, UBOOL* bDamaged = nullptr);
// Finds or loads the object the fields name; true when it is now in memory.
UBOOL PreloadResource(const TCHAR* ObjectField, const TCHAR* ClassField, UBOOL bCached);
// True when the object field contains gFilterList.
UBOOL ShouldFilterObject(const TCHAR* ObjectField);
// Reads one line of at most Limit characters into Buffer (Limit + 1 bytes):
// the LF and a CR before it are dropped. Null when nothing is left before the
// reader's size, or the reader fails.
TCHAR* ArchiveGetString(TCHAR* Buffer, INT Limit, FArchive& Ar);
