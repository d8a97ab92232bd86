// Native class registration and the start-up and exit of the object system.
#include "Core/Object/Class.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/DriverRegistry.h"
#include "Core/Object/Factory.h"
#include "Core/Object/Linker.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"
#include "Core/Object/PreloadDatabase.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Subsystem.h"
#include "Core/Object/System.h"
#include "Core/Object/TextBuffer.h"

INT GObjRegisterCount = 0;
UBOOL GNoGC = 0;
UBOOL GExitPurge = 0;
void (*GExitPurgeDevices)(UBOOL bForget) = nullptr;

UClass* ConstructNativeClass(const FNativeClassLayout& Layout, DWORD ClassFlags, const TCHAR* ClassName,
                             const TCHAR* PackageName, const TCHAR* ConfigName, FClassConstructor Constructor,
                             FClassStaticConstructor StaticConstructor) {
  // Every class object is made at start-up; one that cannot be made leaves
  // the program without a class it needs.
  void* Memory = appMalloc(sizeof(UClass));
  if (!Memory) {
    GError->Logf("Cannot allocate the class object of %s", ClassName);
    return nullptr;
  }
  return ::new (Memory) UClass(EC_StaticConstructor, Layout, ClassFlags, ClassName, PackageName, ConfigName,
                               RF_NativeClassFlags, Constructor, StaticConstructor);
}

void InitializeNativeClass(UClass* Class, UClass* SuperClass, UClass* WithinClass) {
  Class->Super = SuperClass;
  Class->WithinClass = WithinClass;
  Class->SetClass(UClass::StaticClass());
  if (GObjInitialized && Class->GetClass() == UClass::StaticClass())
    Class->Register();
}

void UObject::ProcessRegistrants() {
  if (++GObjRegisterCount == 1) {
    // The chain runs from the most recently built object.
    while (GAutoRegister) {
      UObject* Object = GAutoRegister;
      GAutoRegister = reinterpret_cast<UObject*>(Object->Linker);
      Object->Linker = nullptr;
      GObjRegistrants.AddItem(Object);
    }
    // Registering one object may append more.
    for (INT i = 0; i < GObjRegistrants.Num(); i++)
      GObjRegistrants(i)->ConditionalRegister();
    GObjRegistrants.Empty();
  }
  GObjRegisterCount--;
}

static void ShutdownObjectsAfterError() { UObject::StaticShutdownAfterError(); }

void UObject::StaticInit() {
  GNoGC = ParseParam(appCmdLine(), "NOGC");
  for (INT i = 0; i < (INT)ARRAY_COUNT(GObjHash); i++)
    GObjHash[i] = nullptr;

  // Each accessor makes its class object and then its parent's and within
  // class's; all land on the auto-registration chain.
  UObject::StaticClass();
  UClass::StaticClass();
  USubsystem::StaticClass();
  USystem::StaticClass();
  UProperty::StaticClass();
  UStructProperty::StaticClass();
  UField::StaticClass();
  UMapProperty::StaticClass();
  UArrayProperty::StaticClass();
  UFixedArrayProperty::StaticClass();
  UStrProperty::StaticClass();
  UNameProperty::StaticClass();
  UClassProperty::StaticClass();
  UObjectProperty::StaticClass();
  UFloatProperty::StaticClass();
  UBoolProperty::StaticClass();
  UIntProperty::StaticClass();
  UShortProperty::StaticClass();
  UByteProperty::StaticClass();
  UDelegateProperty::StaticClass();
  ULanguage::StaticClass();
  UTextBufferFactory::StaticClass();
  UFactory::StaticClass();
  UPackage::StaticClass();
  UCommandlet::StaticClass();
  ULinkerSave::StaticClass();
  ULinker::StaticClass();
  ULinkerLoad::StaticClass();
  UEnum::StaticClass();
  UTextBuffer::StaticClass();
  UConst::StaticClass();
  UFunction::StaticClass();
  UStruct::StaticClass();

  GObjInitialized = 1;
  GShutdownAfterErrorHook = &ShutdownObjectsAfterError;
  ProcessRegistrants();

  // Asked for under the name "Transient", it is named after its class: Package.
  UObject* Transient =
      StaticAllocateObject(UPackage::StaticClass(), nullptr, NAME_Transient, 0, nullptr, GError, nullptr, nullptr);
  if (Transient && UPackage::StaticClass()->ClassConstructor)
    UPackage::StaticClass()->ClassConstructor(Transient);
  GObjTransientPkg = (UPackage*)Transient;
  if (Transient)
    Transient->AddToRoot();
}

void UObject::StaticExit() {
  if (GObjTransientPkg)
    GObjTransientPkg->RemoveFromRoot();

  // Loaders and the engine's devices are purged without marking; every other
  // object stays and goes with the heaps.
  for (INT i = 0; i < GObjLoaders.Num(); i++)
    if (UObject* Loader = GObjLoaders(i))
      Loader->SetFlags(RF_Unreachable | RF_TagGarbage);
  if (GExitPurgeDevices)
    GExitPurgeDevices(0);
  GExitPurge = 1;
  PurgeGarbage();
  GExitPurge = 0;
  if (GExitPurgeDevices)
    GExitPurgeDevices(1);

  GObjObjects.Empty();
  GObjLoaded.Empty();
  GObjAvailable.Empty();
  GObjLoaders.Empty();
  GObjRoot.Empty();
  GObjRegistrants.Empty();
  GObjPreferences.Empty();
  GObjDrivers.Empty();
  GObjCachedLanguage.Empty();
  GObjTransientPkg = nullptr;
  GObjInitialized = 0;
  if (GShutdownAfterErrorHook == &ShutdownObjectsAfterError)
    GShutdownAfterErrorHook = nullptr;
  GPreloadDatabase.shutdown();
}

void UObject::StaticShutdownAfterError() {
  static UBOOL Shutdown = 0;
  if (Shutdown || !GObjInitialized)
    return;
  Shutdown = 1;
  for (INT i = 0; i < GObjObjects.Num(); i++)
    if (UObject* Object = GObjObjects(i))
      Object->ConditionalShutdownAfterError();
}
