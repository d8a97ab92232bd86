/*
 * Loads and saves test objects through serializers of their own and logs the loading steps in
 * GTestLoadEvents, so that tests can check their order. The log is shared by all records and grows
 * until a test clears it.
 */
#include "Tests/Support/TestNativePackageLoad.h"

#include "Core/Object/ScriptLayout.h"
#include "Tests/Support/TestNativePackage.h"

IMPLEMENT_CLASS(UTestLoadRecord)
IMPLEMENT_CLASS(UTestLoadWithin)
IMPLEMENT_CLASS(UTestLoadLazy)

// Script layout tables: the records' data is native.

BEGIN_SCRIPT_LAYOUT(UTestLoadRecord)
  SCRIPT_NATIVE(PostLoads)
END_SCRIPT_LAYOUT(UTestLoadRecord)

SCRIPT_LAYOUT_EMPTY(UTestLoadWithin)

BEGIN_SCRIPT_LAYOUT(UTestLoadLazy)
  SCRIPT_NATIVE(Bulk)
END_SCRIPT_LAYOUT(UTestLoadLazy)

std::vector<std::string> GTestLoadEvents;
bool GTestLoadEventsKept = true;

void UTestLoadRecord::Serialize(FArchive& Ar) {
  if (Ar.IsLoading() && GTestLoadEventsKept)
    GTestLoadEvents.push_back(std::string("serialize ") + GetName());
  // Counters and reference walkers see the root object's part (its loader).
  if (!Ar.IsLoading() && !Ar.IsSaving())
    UObject::Serialize(Ar);
  // One statement serves loading, saving and reference walking, so its order is the stored format.
  // PostLoads is left out, as it counts calls on this object.
  Ar << Number << Ref << Label << Values;
}

void UTestLoadRecord::PostLoad() {
  UObject::PostLoad();
  PostLoads++;
  if (GTestLoadEventsKept)
    GTestLoadEvents.push_back(std::string("postload ") + GetName());
}

void UTestLoadRecord::Destroy() {
  Values.Empty();
  UObject::Destroy();
}

void UTestLoadLazy::Serialize(FArchive& Ar) { Ar << Bulk; }

void UTestLoadLazy::Destroy() {
  // Detaching comes before emptying and destruction, or the archive would keep a pointer to a dead
  // array.
  if (Bulk.SavedAr)
    Bulk.SavedAr->DetachLazyLoader(&Bulk);
  Bulk.Empty();
  UObject::Destroy();
}

void RegisterTestLoadClasses() {
  RegisterTestNativePackage();
  UTestLoadRecord::StaticClass();
  UTestLoadWithin::StaticClass();
  UTestLoadLazy::StaticClass();
}
