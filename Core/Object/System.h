// The system object: the package search paths, the package cache, the folder
// of save games and the log categories whose lines are dropped. Its values come
// from the section [Core.System] of the system ini. One exists per engine life,
// `GSys`, made by core start-up (appPlatformInit) and kept in the root set.
#pragma once

#include "Core/Object/Subsystem.h"

class USystem : public USubsystem {
  DECLARE_CLASS(USystem, USubsystem, CLASS_Config, "Core")

public:
  // Set to 1 by the constructor and never cleared: while set, saved packages
  // record the licensee version in the upper 16 bits of their file version.
  DWORD bSaveLicenseeVersion;
  // Configuration properties (category "Options"), declared from the class's
  // script layout table.
  INT PurgeCacheDays;
  FStringNoInit SavePath;   // folder of the save games
  FStringNoInit CachePath;  // folder of the package cache
  FStringNoInit CacheExt;   // extension of cached packages, with its dot
  // Package search paths: each holds one "*" where the package name goes,
  // followed by the extension with its dot.
  TArrayNoInit<FString> Paths;
  // Log categories whose lines are dropped.
  TArrayNoInit<FName> Suppress;

  USystem();
  // Releases the members (Suppress, Paths, CacheExt, CachePath, SavePath, in
  // that order) and forgets the package search settings that point at them.
  ~USystem() override;
  void StaticConstructor();

  // "EXIT": logs "Closing by request" to Ar, requests exit and returns true.
  // Anything else: false.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
};

// The system object of this engine life; null until core start-up makes it.
extern USystem* GSys;
