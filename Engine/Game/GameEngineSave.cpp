// Save games: the current level written as a package into a numbered slot of
// the save path, with the slot's copies of the stack of pushed levels.
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Object/System.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Game/SaveFiles.h"

// The events raised around a save on every actor after the level info and
// the default brush.
SCRIPT_EVENT_NO_PARMS(AActor, PreSaveGame, 0)
SCRIPT_EVENT_NO_PARMS(AActor, PostSaveGame, 0)

void AActor::eventPreSaveGame() { RaiseScriptEvent(this, ENGINE_PreSaveGame, nullptr); }
void AActor::eventPostSaveGame() { RaiseScriptEvent(this, ENGINE_PostSaveGame, nullptr); }

FString SaveSlotFilename(INT Slot) { return FString::Printf("%s/Save%i.usa", *GSys->SavePath, Slot); }

FString SaveSlotStackFilename(INT Slot, INT Index) {
  return FString::Printf("%s/Save%i%i.usa", *GSys->SavePath, Slot, Index);
}

FString PushedLevelFilename(INT Index) { return FString::Printf("%s/Game%i.usa", *GSys->SavePath, Index); }

void UGameEngine::SaveGame(INT Slot) {
  // Without a level there is nothing to save (a console command may still ask).
  ULevel* Level = CurrentLevel;
  if (!Level)
    return;
  ALevelInfo* Info = Level->GetLevelInfo();
  // With its parents: a save folder inside the profiles ("../Profiles/Save")
  // may be the first file there.
  GFileManager->MakeDirectory(*GSys->SavePath, 1);
  const FString Filename = SaveSlotFilename(Slot);

  if (Info)
    Info->ActivityState = 2;
  PaintProgress();
  GWarn->BeginSlowTask(*LocalizeProgress("Saving", "Engine"), 1);
  for (INT i = 2; i < Level->Actors.Num(); i++)
    if (AActor* Actor = Level->Actors(i)) {
      Actor->eventPreSaveGame();
      Actor->PreSaveGame();
    }
  Level->CleanupDestroyed(1);

  // The package saver replaces the file only with a complete one, so a failed
  // save leaves the slot's earlier game readable.
  if (SavePackage(Level->GetOuter(), Level, 0, *Filename, GLog)) {
    const INT Pushed = Info ? Info->PushedLevelCount : 0;
    for (INT i = 0; i < Pushed; i++)
      GFileManager->Copy(*SaveSlotStackFilename(Slot, i), *PushedLevelFilename(i), 1);
    DeleteFilledFileRun(Pushed, [Slot](INT i) { return SaveSlotStackFilename(Slot, i); });
  } else {
    GWarn->Logf(NAME_Warning, "Saving the game to %s failed: the slot keeps its earlier game", *Filename);
  }

  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (AActor* Actor = Level->Actors(i))
      if (Actor->IsAMover())
        static_cast<AMover*>(Actor)->SavedLocation = FVector(-1.f, -1.f, -1.f);
  for (INT i = 2; i < Level->Actors.Num(); i++)
    if (AActor* Actor = Level->Actors(i)) {
      Actor->eventPostSaveGame();
      Actor->PostSaveGame();
    }

  GWarn->EndSlowTask();
  if (Info)
    Info->ActivityState = 0;
  GCache.Flush(0);
}

INT UGameEngine::SaveGameExists(INT Slot) { return GFileManager->Exists(*SaveSlotFilename(Slot)); }

INT UGameEngine::SaveGameDelete(INT Slot) { return GFileManager->Delete(*SaveSlotFilename(Slot), 0, 0); }
