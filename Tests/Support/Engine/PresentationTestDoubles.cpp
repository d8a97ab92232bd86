#include "Tests/Support/Engine/PresentationTestDoubles.h"

#include "Core/Object/Class.h"
#include "Engine/Actors/Inventory.h"

IMPLEMENT_CLASS(UTestRecordingCanvas)
IMPLEMENT_CLASS(ATestRecordingWeaponFire)

void UTestRecordingCanvas::DrawActor(AActor* Actor, FLOAT FOV) {
  if (!Drawn)
    return;
  AInventory* Item = Actor && Actor->IsA(AInventory::StaticClass()) ? static_cast<AInventory*>(Actor) : nullptr;
  Drawn->push_back(FDrawnActor{Actor, FOV, Item && (Item->InventoryFlags & AInventory::bDrawingOverlay) ? 1u : 0u});
}

void ATestRecordingWeaponFire::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  if (!Events)
    return;
  std::string Line = Function->GetName();
  if (Function->GetFName() == FName("DrawMuzzleFlash")) {
    UObject* Canvas = *(UObject**)Parms;
    Line += std::string(" ") + (Canvas ? Canvas->GetName() : "None");
  }
  Events->push_back(Line);
}
