/*
 * Nulls registered global object pointers by writing through their stored addresses, on two routes
 * that share one clearing step: a serialize pass that neither loads nor saves, and the object's
 * destruction.
 */
#include "Engine/Game/GlobalTempObjects.h"

#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UGlobalTempObjects)

BEGIN_SCRIPT_LAYOUT(UGlobalTempObjects)
  SCRIPT_NATIVE(GlobalObjects)
END_SCRIPT_LAYOUT(UGlobalTempObjects)

UGlobalTempObjects* GGlobalTempObjects = nullptr;

UGlobalTempObjects::UGlobalTempObjects() {
  // A rooted class default object would be serialized by every collection
  // after its class's defaults were rebuilt or freed.
  if (GetIndex() != INDEX_NONE)
    AddToRoot();
}

UGlobalTempObjects::~UGlobalTempObjects() {
  ConditionalDestroy();
  // Destroying another instance, such as the class default object, must leave the live root's
  // pointer set.
  if (GGlobalTempObjects == this)
    GGlobalTempObjects = nullptr;
}

void UGlobalTempObjects::AddGlobalObject(UObject** Address) { GlobalObjects.AddItem(Address); }

void UGlobalTempObjects::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  if (!Ar.IsLoading() && !Ar.IsSaving())
    ClearGlobalObjects();
}

void UGlobalTempObjects::Destroy() {
  UObject::Destroy();
  ClearGlobalObjects();
}

void UGlobalTempObjects::ClearGlobalObjects() {
  // An address registered twice is just nulled twice, but each must still point to valid memory
  // here.
  for (INT i = 0; i < GlobalObjects.Num(); i++)
    *GlobalObjects(i) = nullptr;
  GlobalObjects.Empty();
}
