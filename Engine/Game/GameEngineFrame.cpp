// The game engine's frame: the tick, drawing a viewport, client travel and
// the travel text a player's pawn and items carry to the next level.
#include "Engine/Game/GameEngine.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Foundation/ReadCache.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/LoadSaveManager.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Render/SceneNode.h"

// The level time the renderer's shader variables read.
DOUBLE g_TimeSeconds = 0.0;
// The line of the animation statistics being written; each draw starts at 0.
INT nStatAnimPosY = 0;
// Set by the first frame that reaches the split-screen step.
static UBOOL checkedHostForSplits = 0;

namespace {

// The player's name from its replication info ("PlayerName"), empty when the
// controller has none.
FString PlayerNameOf(APlayerController* Controller) {
  // The field is looked up by name at run time and read through its byte offset, so the class
  // layout needs no header here. If either lookup fails or the pointer is null, the result is an
  // empty string, and the caller then files the travel text under an empty name.
  UObjectProperty* InfoProp =
      Cast<UObjectProperty>(Controller->FindObjectField(FName("PlayerReplicationInfo", NameFindOnly)));
  if (!InfoProp)
    return FString();
  UObject* Info = *(UObject**)((BYTE*)Controller + InfoProp->Offset);
  if (!Info)
    return FString();
  UStrProperty* NameProp = Cast<UStrProperty>(Info->FindObjectField(FName("PlayerName", NameFindOnly)));
  return NameProp ? *(FString*)((BYTE*)Info + NameProp->Offset) : FString();
}

// The travel text of a pawn followed by that of each item it carries.
FString PawnTravelText(APawn* Pawn) {
  // A pawn without bTravels adds nothing itself, yet its inventory chain is still walked, so items
  // that travel are written even then.
  FStringOutputDevice Text;
  ExportTravel(Text, Pawn);
  for (AInventory* Item = Pawn->FirstInventory; Item; Item = Item->NextInventory)
    ExportTravel(Text, Item);
  return Text;
}

// Clamps the frame-rate setting into 1..100 and gives its period.
FLOAT FramePeriod(FLOAT FrameRate) { return 1.f / Clamp(FrameRate, 1.f, 100.f); }

}  // namespace

// The order matters: autosave comes before the level tick, and travel comes after it. A frame that
// travels returns at once, so the client tick, the split-screen step and the GTicks increment do
// not happen in it.
void UGameEngine::Tick(FLOAT DeltaSeconds) {
  // A client that lost its last viewport ends the program.
  if (Client && Client->Viewports.Num() == 0) {
    appRequestExit(0);
    return;
  }

  // GTicks advances only at the end of a full frame, so frames that travel do not count towards
  // the ten.
  if (GTicks == 10) {
    if (ParseParam(appCmdLine(), "preloadgui")) {
      // The break ends the loop after the first controller found; others get no event.
      for (TObjectIterator<APlayerController> It; It; ++It) {
        RaiseScriptEvent(*It, ENGINE_EventPreloadGUI, nullptr);
        break;
      }
    }
    UObject::DestroyLinkers();
  }

  FArchiveCachedReaderBase::ExpireAll();

  // The autosave script asked for, once the level time has passed it.
  if (CurrentLevel) {
    ALevelInfo* Info = CurrentLevel->GetLevelInfo();
    // A negative time means no save is armed. With AutoSaveTime at 12.0, the save runs on the
    // first frame that finds ElapsedTime above 12.0, and that clock still holds the value from
    // before this frame's level tick.
    if (Info && Info->AutoSaveTime >= 0.f && Info->AutoSaveTime < Info->ElapsedTime) {
      CurrentLevel->CleanupDestroyed(1);
      if (!(Info->LevelFlags & ALevelInfo::bAutoSaveSkipsCollect))
        UObject::CollectGarbage(RF_Native);  // the keep flags of a map load
      if (Info->SaveCallbackObject)
        RaiseScriptEvent(Info->SaveCallbackObject, ENGINE_PreSaveCallback, nullptr);
      SaveGame(1);
      if (!(Info->LevelFlags & ALevelInfo::bAutoSaveSkipsProfileCopy) && Client && Client->LoadSaveManager) {
        ULoadSaveManager* Manager = Client->LoadSaveManager;
        const INT Profile = Manager->FindProfileIndex(Manager->GetCurrentPlayerName());
        // A negative index means no profile matches the current player name; the save made above
        // stays, but no copy follows.
        if (Profile >= 0)
          Manager->CopySaveGame(Profile, 1, 1);
      }
      if (Info->SaveCallbackObject)
        RaiseScriptEvent(Info->SaveCallbackObject, ENGINE_PostSaveCallback, nullptr);
      // Disarms the save so it runs once per request. This comes after both callbacks, so a time
      // that either of them sets is overwritten.
      Info->AutoSaveTime = -1.f;
    }
  }

  UObject::StaticTick();
  GCache.Tick();

  if (CurrentLevel) {
    ALevelInfo* Info = CurrentLevel->GetLevelInfo();
    if (Client && Info) {
      const FLOAT MinRate = Client->MinDesiredFrameRate;
      // With a minimum rate of 30 the limits are 1/30 s (0.033) and, five frames lower, 1/25 s
      // (0.04): a 0.035 s frame sets only the first flag, a 0.05 s frame sets both. A rate of 3
      // would give -2 for the second, which the clamp raises to 1, a period of one second.
      // Benchmarking clears both. The flags are written before the level tick, so actors see this
      // frame's result.
      const UBOOL bBelow = !GIsBenchmarking && DeltaSeconds > FramePeriod(MinRate);
      const UBOOL bFarBelow = !GIsBenchmarking && DeltaSeconds > FramePeriod(MinRate - 5.f);
      Info->LevelFlags = bBelow ? Info->LevelFlags | ALevelInfo::bBelowMinFrameRate
                                : Info->LevelFlags & ~ALevelInfo::bBelowMinFrameRate;
      Info->LevelFlags = bFarBelow ? Info->LevelFlags | ALevelInfo::bFarBelowMinFrameRate
                                   : Info->LevelFlags & ~ALevelInfo::bFarBelowMinFrameRate;
    }
    CurrentLevel->Tick(LEVELTICK_All, DeltaSeconds);
  }

  // The entry level's actors that ask for it tick without a level tick.
  if (EntryLevel && EntryLevel != CurrentLevel) {
    ALevelInfo* EntryInfo = EntryLevel->GetLevelInfo();
    const FLOAT TimeScale = EntryInfo ? EntryInfo->TimeScale : 1.f;
    EntryLevel->ElapsedTime += DeltaSeconds * TimeScale;
    if (EntryInfo)
      EntryInfo->ElapsedTime = FLOAT(EntryLevel->ElapsedTime);
    // Starting at FirstDynamicIndex passes over the static actors that map loading sorts to the
    // front. Num() is read again on each step, so actors appended during the loop are reached too.
    for (INT i = EntryLevel->FirstDynamicIndex; i < EntryLevel->Actors.Num(); i++) {
      AActor* Actor = EntryLevel->Actors(i);
      if (Actor && !(Actor->ActorFlags & AActor::bDestroyed) && Actor->ShouldTickInEntry())
        Actor->Tick(DeltaSeconds * TimeScale, LEVELTICK_All);
    }
  }

  // The first player's level, when it lives elsewhere.
  if (Client && Client->Viewports.Num() > 0) {
    APlayerController* Player = Client->Viewports(0)->PlayerActor;
    // The comparison with CurrentLevel keeps that level from being ticked a second time in this
    // frame.
    if (Player && Player->GetLevel() && Player->GetLevel() != CurrentLevel)
      Player->GetLevel()->Tick(LEVELTICK_All, DeltaSeconds);
  }

  // A level change script asked for.
  if (CurrentLevel) {
    ALevelInfo* Info = CurrentLevel->GetLevelInfo();
    if (Info && Info->NextTravelURL.Len() > 0) {
      // The delay runs on unscaled frame time: 0.05 s with frames of 0.02 s leaves 0.03, 0.01 and
      // then -0.01, so the third frame travels.
      Info->NextTravelDelay -= DeltaSeconds;
      if (Info->NextTravelDelay <= 0.f) {
        FTravelInfo TravelInfo;
        if (!appStricmp(*Info->NextTravelURL, "?RESTART")) {
          // A restart passes on the data stored when this level was loaded, not what the players
          // carry now.
          TravelInfo = CurrentLevel->TravelData;
        } else if (Info->LevelFlags & ALevelInfo::bNextTravelCarriesItems) {
          // The stored data is the starting point, so a player who has no pawn at this moment
          // keeps the entry from the last travel.
          TravelInfo = CurrentLevel->TravelData;
          for (INT i = 0; i < CurrentLevel->Actors.Num(); i++) {
            APlayerController* Controller = Cast<APlayerController>(CurrentLevel->Actors(i));
            if (!Controller || !Controller->Player || !Controller->Pawn)
              continue;
            TravelInfo.Set(*PlayerNameOf(Controller), *PawnTravelText(Controller->Pawn));
            // Drops the player's own request, which would otherwise start a second level change on
            // a later frame.
            if (UViewport* Viewport = Cast<UViewport>(Controller->Player))
              Viewport->PendingTravelURL = "";
          }
        }
        // Info belongs to the level being left, so the text is copied and the request cleared
        // before Browse, and Info is not touched afterwards.
        const FString URLText = Info->NextTravelURL;
        Info->NextTravelURL = "";
        FString Error;
        Browse(FURL(&LastTravelURL, *URLText, TRAVEL_Relative), &TravelInfo, Error);
        return;
      }
    }
  }

  // A level change a player asked for.
  if (Client && Client->Viewports.Num() > 0 && Client->Viewports(0)->PendingTravelURL.Len() > 0) {
    UViewport* Viewport = Client->Viewports(0);
    FTravelInfo TravelInfo;
    if (!appStricmp(*Viewport->PendingTravelURL, "?RESTART")) {
      if (CurrentLevel)
        TravelInfo = CurrentLevel->TravelData;
    } else if (Viewport->bPendingTravelItems && Viewport->PlayerActor && Viewport->PlayerActor->Pawn) {
      // Unlike the script's travel, this starts from an empty record and adds the first viewport's
      // player alone. Without the items flag or a pawn it stays empty.
      TravelInfo.Set(*PlayerNameOf(Viewport->PlayerActor), *PawnTravelText(Viewport->PlayerActor->Pawn));
    }
    FString Error;
    const FString URLText = Viewport->PendingTravelURL;
    Browse(FURL(&LastTravelURL, *URLText, ETravelType(Viewport->PendingTravelType)), &TravelInfo, Error);
    Viewport->PendingTravelURL = "";
    return;
  }

  if (Client)
    Client->Tick();

  // Extra viewports the command line asks for, once per engine life.
  if (!checkedHostForSplits) {
    // Set before the mode is tested, so a first frame in standalone or client mode uses up the one
    // chance.
    checkedHostForSplits = 1;
    ALevelInfo* Info = CurrentLevel ? CurrentLevel->GetLevelInfo() : nullptr;
    if (Client && Info && Info->NetworkMode != NM_Standalone && Info->NetworkMode != NM_Client) {
      for (INT i = 1; i <= 3; i++) {
        INT Index = 0;
        // The digit after VP names the option and the value is the index: "VP2=1" runs "ADDSPLIT
        // INDEX=1".
        if (Parse(appCmdLine(), *FString::Printf("VP%d=", i), Index))
          Client->Exec(*FString::Printf("ADDSPLIT INDEX=%d", Index), *GLog);
      }
    }
  }

  GTicks++;
}

void UGameEngine::Draw(UViewport* Viewport, INT Blit, BYTE* HitData, INT* HitSize) {
  if (!GIsRunning || !Viewport)
    return;
  APlayerController* Controller = Viewport->PlayerActor;
  if (!Controller)
    return;
  AActor* ViewActor = Controller;
  FVector CameraLocation = Controller->Location;
  FRotator CameraRotation = Controller->Rotation;
  // The three locals start as the controller's own view, and the event may change them. It may
  // also leave ViewActor null, hence the fallback below.
  Controller->eventPlayerCalcView(ViewActor, CameraLocation, CameraRotation);
  nStatAnimPosY = 0;
  if (!ViewActor)
    ViewActor = Controller;
  if (!CurrentLevel || Controller->GetLevel() != CurrentLevel)
    return;
  ALevelInfo* Info = CurrentLevel->GetLevelInfo();
  if (!Info)
    return;

  g_TimeSeconds = Info->ElapsedTime;
  UpdateConnectingMessage();

  // Restored at the end on each path past this point, even when the lock fails. During a map load
  // PaintProgress draws with the state at 1, and this keeps it.
  const BYTE SavedActivityState = Info->ActivityState;
  const UBOOL bPrecache = Viewport->RenderDevice && Viewport->RenderDevice->PrecacheOnFlip;
  if (bPrecache)
    Info->ActivityState = 4;
  // Shows the image an earlier draw left pending before a new one is started.
  if (Viewport->PresentPending && !bPrecache)
    Viewport->Present();

  if (bPrecache) {
    // A precache frame draws no scene and leaves PresentPending as it was.
    PrecacheTextures();
  } else if (Viewport->Lock(HitData, HitSize)) {
    FRenderInterface* RI = Viewport->RenderInterface;
    if (Controller->DetachedCameraFlags & APlayerController::bDetachedCamera) {
      // The player's own view, kept while the scene is drawn from the
      // detached camera.
      FMatrix View = FTranslationMatrix(-CameraLocation);
      if (!Viewport->IsOrtho())
        View = View * FInverseRotationMatrix(CameraRotation);
      const FMatrix Projection =
          ViewModeAxes(Controller->ViewMode, FLOAT(Viewport->SizeX), FLOAT(Viewport->SizeY), CameraLocation);
      // Must be stored before the camera variables are overwritten, or it would hold the detached
      // view.
      Controller->CapturedViewMatrix = View * Projection;
      CameraLocation = Controller->DetachedCameraLocation;
      CameraRotation = Controller->DetachedCameraRotation;
      if (RI) {
        RI->ClearColorBuffer(GColorBlack);
        RI->ClearDepthBuffer(1, 1.f, 1, 0);
      }
    }
    FPlayerSceneNode* SceneNode = new FPlayerSceneNode(Viewport, &Viewport->RenderTarget, ViewActor, CameraLocation,
                                                       CameraRotation, Controller->FieldOfView);
    // The viewport points to the node only while it is drawn; the pointer is cleared before the
    // node is deleted.
    Viewport->CurrentSceneNode = SceneNode;
    if (RI)
      RI->ClearDepthBuffer(1, 1.f, 1, 0);
    if (AudioDevice)
      AudioDevice->Update(SceneNode);
    SceneNode->Render(RI);
    // The 2D primitives the scene's passes left in the canvas's batcher.
    if (UCanvas* Canvas = Cast<UCanvas>(Viewport->Canvas))
      if (Canvas->CanvasUtil)
        Canvas->CanvasUtil->Flush(1);
    Viewport->CurrentSceneNode = nullptr;
    Viewport->Unlock();
    // With a nonzero Blit the finished image waits for the next Draw, or for PaintProgress, to
    // present it.
    Viewport->PresentPending = Blit != 0;
    delete SceneNode;
  }
  Info->ActivityState = SavedActivityState;
}

// Nothing travels here: the request is stored on the viewport and Tick acts on it later, for the
// first viewport. A second call before then replaces the first.
void UGameEngine::SetClientTravel(UPlayer* Player, const TCHAR* NextURL, INT bItems, ETravelType TravelType) {
  UViewport* Viewport = Cast<UViewport>(Player);
  if (!Viewport)
    return;
  if (Client)
    Client->Exec("FULLSCREENVIEWPORT 0", *GLog);
  Viewport->PendingTravelURL = NextURL;
  Viewport->PendingTravelType = TravelType;
  Viewport->bPendingTravelItems = bItems;
}

// Writes one block per actor: a class and name line, then the travel properties between braces.
void ExportTravel(FOutputDevice& Out, AActor* Actor) {
  if (!Actor || !(Actor->ActorFlags2 & AActor::bTravels))
    return;
  UClass* Class = Actor->GetClass();
  Out.Logf("Class=%s Name=%s\r\n{\r\n", *Class->GetPathName(), Actor->GetName());
  BYTE* Defaults = Class->GetDefaults();
  for (TFieldIterator<UProperty> It(Class); It; ++It) {
    UProperty* Prop = *It;
    if (!(Prop->PropertyFlags & CPF_Travel))
      continue;
    for (INT Index = 0; Index < Prop->ArrayCount; Index++) {
      FString Value;
      // An element whose ExportText returns false gets no line, so an array may be written with
      // gaps, such as [0] and [2].
      if (!Prop->ExportText(Index, Value, (BYTE*)Actor, Defaults, 0))
        continue;
      if (Prop->ArrayCount == 1)
        Out.Logf("%s=", Prop->GetName());
      else
        Out.Logf("%s[%i]=", Prop->GetName(), Index);
      UObjectProperty* ObjectProp = Cast<UObjectProperty>(Prop);
      if (ObjectProp && ObjectProp->PropertyClass && ObjectProp->PropertyClass->IsChildOf(AActor::StaticClass())) {
        // Array elements lie ElementSize apart: offset 64, size 4 and index 2 read at byte 72.
        UObject* Referenced = *(UObject**)((BYTE*)Actor + Prop->Offset + Index * Prop->ElementSize);
        Out.Logf("%s\r\n", Referenced ? Referenced->GetName() : "None");
      }
      Out.Logf("%s\r\n", *Value);
    }
  }
  Out.Logf("}\r\n");
}

UBOOL UViewport::IsOrtho() {
  // Without a player the answer is false, so the view counts as perspective. Draw leaves the
  // camera rotation out of the captured matrix in these three modes.
  return PlayerActor && (PlayerActor->ViewMode == 13 || PlayerActor->ViewMode == 14 || PlayerActor->ViewMode == 15);
}
