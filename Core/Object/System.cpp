// The system object.
#include "System.h"

#include "Class.h"
#include "ClassBuilder.h"
#include "Config.h"
#include "CoreInit.h"
#include "FileLoad.h"
#include "OutputDevice.h"
#include "Parse.h"
#include "Property.h"
#include "ScriptLayout.h"

IMPLEMENT_CLASS(USystem)

USystem* GSys = nullptr;

USystem::USystem() { bSaveLicenseeVersion = 1; }

USystem::~USystem() {
  if (GPackageSearch.Paths == &Paths)
    GPackageSearch = FPackageSearchSettings();
  if (GSys == this)
    GSys = nullptr;
}

// The script half: the constructor's flag word is native only.
BEGIN_SCRIPT_LAYOUT(USystem)
  SCRIPT_NATIVE(bSaveLicenseeVersion)
  SCRIPT_PROPERTY(PurgeCacheDays, CPF_Config)
  SCRIPT_PROPERTY(SavePath, CPF_Config)
  SCRIPT_PROPERTY(CachePath, CPF_Config)
  SCRIPT_PROPERTY(CacheExt, CPF_Config)
  SCRIPT_PROPERTY(Paths, CPF_Config)
  SCRIPT_PROPERTY(Suppress, CPF_Config)
END_SCRIPT_LAYOUT(USystem)

void USystem::StaticConstructor() { DeclareScriptProperties(GetClass()); }

UBOOL USystem::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  if (ParseCommand(&Cmd, "EXIT")) {
    Ar.Log("Closing by request");
    appRequestExit(0);
    return 1;
  }
  return 0;
}
