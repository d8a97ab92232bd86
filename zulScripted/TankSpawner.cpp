/*
 * Registers the tank spawner and a commandlet that loads one named package and then asks the
 * program to exit.
 */
#include "zulScripted/TankSpawner.h"

#include "Core/Foundation/LazyArray.h"
#include "Core/Foundation/Parse.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(ATankSpawner)
SCRIPT_LAYOUT_EMPTY(ATankSpawner)
IMPLEMENT_CLASS(UTriggeredScriptExportCommandlet)
SCRIPT_LAYOUT_EMPTY(UTriggeredScriptExportCommandlet)

void UTriggeredScriptExportCommandlet::StaticConstructor() {
  // Sets the 0x78000000 bits, clears the 0x84000000 bits and keeps the rest as inherited.
  RunFlags = (RunFlags | EXPORT_RUN_FLAGS_SET) & ~(DWORD)EXPORT_RUN_FLAGS_CLEAR;
}

// An empty parameter string tries a package with an empty name.
INT UTriggeredScriptExportCommandlet::Main(const TCHAR* Parms) {
  // Both globals are set before LoadPackage so that they apply to the load.
  GLazyLoad = 0;
  GTransientNaming = 1;
  FString Package;
  const TCHAR* Cursor = Parms ? Parms : "";
  ParseToken(Cursor, Package, 0);
  UObject::LoadPackage(nullptr, *Package, 2);
  GIsRequestingExit = 1;
  return 0;
}
