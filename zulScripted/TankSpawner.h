// The two small classes of the scripted-sequence package: the level-placed
// tank spawner (all script) and the commandlet that loads a package for
// export.
#pragma once

#include "Core/Object/TextBuffer.h"
#include "Engine/Actors/Actor.h"

class ATankSpawner : public AActor {
  DECLARE_CLASS(ATankSpawner, AActor, 0, "zulScripted")

public:
  virtual ~ATankSpawner() { ConditionalDestroy(); }
  // The actor's editor hook does nothing here.
  void PostEditChange() override {}
};

class UTriggeredScriptExportCommandlet : public UCommandlet {
  DECLARE_CLASS(UTriggeredScriptExportCommandlet, UCommandlet, 0, "zulScripted")

public:
  // Run flags the static constructor sets in the class defaults (first
  // declared flag = top bit); the others keep the commandlet's.
  enum : DWORD {
    EXPORT_RUN_FLAGS_SET = 0x40000000u | 0x20000000u | 0x10000000u | 0x08000000u,
    EXPORT_RUN_FLAGS_CLEAR = 0x80000000u | 0x04000000u,
  };

  virtual ~UTriggeredScriptExportCommandlet() { ConditionalDestroy(); }
  void StaticConstructor();
  // Loads the package named by the first token of Parms (lazy loading off,
  // transient naming on), then requests exit. Returns 0; writes nothing.
  INT Main(const TCHAR* Parms) override;
};
