#include "Tools/ScriptPackages/TestMap.h"

#include <filesystem>

#include "Core/Foundation/FileManagerHost.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

namespace {

// A property of the test class, or null after naming it in Error.
template <class T>
T* Need(UClass* Class, const char* Name, FString* Error) {
  T* Property = FindField<T>(Class, Name);
  if (!Property)
    *Error = FString::Printf("DiscTest.DiscThing has no property %s of the expected type", Name);
  return Property;
}

}  // namespace

bool WriteTestMap(const char* HostPath, FScriptPackageComposer& Composer, FString* Error) {
  // The composer gives its package a name of its own; DiscTest.u's objects
  // are named after the file, so the map's class must be too.
  UPackage* Script = nullptr;
  for (const std::string& Name : Composer.PackageNames())
    if (Name == "DiscTest")
      Script = Composer.Compose("DiscTest", Error);
  if (Script && !UObject::StaticFindObject(UPackage::StaticClass(), nullptr, "DiscTest"))
    Script->Rename("DiscTest");
  UClass* Thing =
      Script ? Cast<UClass>(UObject::StaticFindObject(UClass::StaticClass(), Script, "DiscThing")) : nullptr;
  if (!Thing) {
    if (!Script || Error->Len() == 0)
      *Error = "test map: class DiscTest.DiscThing was not composed";
    return false;
  }
  UIntProperty* Count = Need<UIntProperty>(Thing, "Count", Error);
  UFloatProperty* Scale = Need<UFloatProperty>(Thing, "Scale", Error);
  UStrProperty* Label = Need<UStrProperty>(Thing, "Label", Error);
  UNameProperty* Tag = Need<UNameProperty>(Thing, "Tag", Error);
  UBoolProperty* Enabled = Need<UBoolProperty>(Thing, "bEnabled", Error);
  UObjectProperty* Other = Need<UObjectProperty>(Thing, "Other", Error);
  if (!Count || !Scale || !Label || !Tag || !Enabled || !Other)
    return false;

  const std::filesystem::path Path(HostPath);
  const std::string MapName = Path.stem().string();
  UPackage* Map = UObject::CreatePackage(nullptr, MapName.c_str());
  const DWORD Flags = RF_Public | RF_Standalone | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;
  struct FThingValues {
    const char* Name;
    INT Count;
    FLOAT Scale;
    const char* Label;
    const char* Tag;
    bool Enabled;
  };
  const FThingValues Values[] = {
      {"First", 7, 1.5f, "first thing", "Alpha", true},
      {"Second", -3, 0.25f, "second thing", "Beta", false},
      {"Third", 0, 0.f, "", "None", false},  // keeps the defaults: no tags of its own
  };
  UObject* Made[3] = {};
  for (INT i = 0; i < 3; i++) {
    UObject* Object = UObject::StaticConstructObject(Thing, Map, FName(Values[i].Name), Flags);
    if (!Object) {
      *Error = FString::Printf("test map: cannot make %s", Values[i].Name);
      return false;
    }
    BYTE* Data = reinterpret_cast<BYTE*>(Object);
    *reinterpret_cast<INT*>(Data + Count->Offset) = Values[i].Count;
    *reinterpret_cast<FLOAT*>(Data + Scale->Offset) = Values[i].Scale;
    *reinterpret_cast<FString*>(Data + Label->Offset) = FString(Values[i].Label);
    *reinterpret_cast<FName*>(Data + Tag->Offset) = FName(Values[i].Tag);
    DWORD& Bits = *reinterpret_cast<DWORD*>(Data + Enabled->Offset);
    Bits = Values[i].Enabled ? (Bits | Enabled->BitMask) : (Bits & ~Enabled->BitMask);
    Made[i] = Object;
  }
  // Second refers to First.
  *reinterpret_cast<UObject**>(reinterpret_cast<BYTE*>(Made[1]) + Other->Offset) = Made[0];

  std::error_code Ignored;
  const std::filesystem::path Folder = Path.parent_path().empty() ? std::filesystem::path(".") : Path.parent_path();
  std::filesystem::create_directories(Folder, Ignored);
  // "/<name>" is <folder>/<name>.
  FFileManagerHost Out(Folder.string().c_str());
  FFileManager* Saved = GFileManager;
  GFileManager = &Out;
  const FString Filename = FString::Printf("/%s", Path.filename().string().c_str());
  const UBOOL Ok = SavePackage(Map, nullptr, RF_Standalone, *Filename);
  GFileManager = Saved;
  if (!Ok) {
    *Error = FString::Printf("test map: cannot save %s", HostPath);
    return false;
  }
  return true;
}
