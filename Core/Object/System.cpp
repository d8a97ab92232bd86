// The system object.
#include "Core/Object/System.h"

#include "Core/Object/Class.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Foundation/Config.h"
#include "Core/CoreInit.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"

// Keeps the engine's system settings from construction to teardown. The layout table lists which
// members script sees as config properties, and StaticConstructor declares them on the class. The
// destructor withdraws global pointers to the object, and Exec handles one console command.
IMPLEMENT_CLASS(USystem)

USystem* GSys = nullptr;

USystem::USystem() { bSaveLicenseeVersion = 1; }

USystem::~USystem() {
  // The settings point into this object, so they are reset before its members are destroyed;
  // settings that point at another array stay.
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
