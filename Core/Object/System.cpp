// The system object.
#include "System.h"

#include "Class.h"
#include "Config.h"
#include "CoreInit.h"
#include "FileLoad.h"
#include "OutputDevice.h"
#include "Parse.h"
#include "Property.h"

IMPLEMENT_CLASS(USystem)

USystem* GSys = nullptr;

USystem::USystem() { bSaveLicenseeVersion = 1; }

USystem::~USystem() {
  if (GPackageSearch.Paths == &Paths)
    GPackageSearch = FPackageSearchSettings();
  if (GSys == this)
    GSys = nullptr;
}

// Properties are declared last to first: each adds itself at the head of the
// class's child list, which then reads in declaration order. SavePath,
// CachePath, CacheExt, Paths (string elements) and Suppress (name elements)
// are declared here once their property kinds can be built; until then
// LoadSystemConfigStandIn reads them.
void USystem::StaticConstructor() {
  new (GetClass(), "PurgeCacheDays", RF_Public) UIntProperty(CPP_PROPERTY(PurgeCacheDays), "Options", CPF_Config);
}

UBOOL USystem::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  if (ParseCommand(&Cmd, "EXIT")) {
    Ar.Log("Closing by request");
    appRequestExit(0);
    return 1;
  }
  return 0;
}

void LoadSystemConfigStandIn(USystem* System) {
  if (!GConfig || !System)
    return;
  UClass* Class = System->GetClass();
  const FString Section = Class->GetPathName();
  const TCHAR* File = *Class->ConfigName;
  FString Value;
  if (GConfig->GetString(*Section, "SavePath", Value, File))
    System->SavePath = Value;
  if (GConfig->GetString(*Section, "CachePath", Value, File))
    System->CachePath = Value;
  if (GConfig->GetString(*Section, "CacheExt", Value, File))
    System->CacheExt = Value;
  // The pairs of a key come newest first: element i is the pair Num - 1 - i.
  if (FConfigSection* Pairs = GConfig->GetSectionPrivate(*Section, 0, 1, File)) {
    TArray<FString> List;
    Pairs->MultiFind(FString("Paths"), List);
    System->Paths.Empty();
    for (INT i = List.Num() - 1; i >= 0; i--)
      System->Paths.AddItem(List(i));
    List.Empty();
    Pairs->MultiFind(FString("Suppress"), List);
    System->Suppress.Empty();
    for (INT i = List.Num() - 1; i >= 0; i--)
      System->Suppress.AddItem(FName(*List(i), NameFindOrAdd));
  }
}
