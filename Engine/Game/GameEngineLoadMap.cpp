// Map loading: leaving the old level, loading the level "MyLevel" of the map
// package, bringing its actors to life in a fixed order and sorting them
// into static and dynamic actors; the loading progress, the linear-load post
// pass and the texture precache around it.
#include <new>

#include "Core/CoreInit.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManagerLinear.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Core/Object/PreloadDatabase.h"
#include "Core/Object/System.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Game/PrecacheLists.h"
#include "Engine/Game/SaveFiles.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/World/TerrainInfo.h"

// Host rule: the text lives in the engine allocator, which is gone before
// static destructors run, so the string is made in storage never destroyed.
alignas(FString) static BYTE GMapBeingLoadedStore[sizeof(FString)];
FString& GMapBeingLoaded = *new (GMapBeingLoadedStore) FString();

namespace {

// The load flags of the map and game-class loads (the loader gives them no
// meaning: a missing object answers null without a report).
constexpr DWORD MapLoadFlags = 0x1;
// The engine version the level info shows, as text.
constexpr INT EngineVersion = 2229;

UBOOL IsEntryName(const TCHAR* Name) { return appStricmp(Name, "Entry") == 0; }

// The first class that loads, as a game-info class.
UClass* LoadGameClass(const TCHAR* Name) {
  return Name && *Name ? UObject::StaticLoadClass(AGameInfo::StaticClass(), nullptr, Name, nullptr, MapLoadFlags, nullptr)
                       : nullptr;
}

// The game-info class of the new level: the "GAME=" option, the level's own
// class, the base class for the entry level, the configured default, and
// finally the base class.
UClass* ChooseGameClass(UGameEngine* Engine, ULevel* Level, const FString& GameName) {
  ALevelInfo* Info = Level->GetLevelInfo();
  if (UClass* Class = LoadGameClass(*GameName))
    return Class;
  if (UClass* Class = LoadGameClass(*Info->DefaultGameClass))
    return Class;
  if (IsEntryName(Level->GetOuter()->GetName()))
    return AGameInfo::StaticClass();
  if (UClass* Class = LoadGameClass(Engine->Client ? "ini:Engine.Engine.DefaultGame" : "ini:Engine.Engine.DefaultServerGame"))
    return Class;
  return AGameInfo::StaticClass();
}

// Whether an actor takes part in the start-up passes.
UBOOL StartsUp(AActor* Actor) { return Actor && !(Actor->ActorFlags3 & AActor::bSkipStartupEvents); }

// Leaves the level's package's actors that the actor list still holds and
// collects garbage: the actors the map no longer lists die, and every
// reference to them is cleared.
void CollectUnlistedActors(ULevel* Level) {
  for (TObjectIterator<AActor> It; It; ++It)
    if (It->IsIn(Level->GetOuter()))
      It->SetFlags(RF_EliminateObject);
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (Level->Actors(i))
      Level->Actors(i)->ClearFlags(RF_EliminateObject);
  UObject::CollectGarbage(RF_Native);
}

// Entries 0 and 1 first, then the actors that cannot move, then the others,
// each in list order; empty entries go. Returns the index of the first
// dynamic actor.
INT SortActors(ULevel* Level) {
  TArray<AActor*> Sorted;
  const INT Num = Level->Actors.Num();
  for (INT i = 0; i < Num && i < 2; i++)
    Sorted.AddItem(Level->Actors(i));
  for (INT i = 2; i < Num; i++)
    if (Level->Actors(i) && (Level->Actors(i)->ActorFlags & AActor::bNotMovable))
      Sorted.AddItem(Level->Actors(i));
  const INT FirstDynamic = Sorted.Num();
  for (INT i = 2; i < Num; i++)
    if (Level->Actors(i) && !(Level->Actors(i)->ActorFlags & AActor::bNotMovable))
      Sorted.AddItem(Level->Actors(i));
  Level->Actors.Empty();
  for (INT i = 0; i < Sorted.Num(); i++)
    if (Sorted(i))
      Level->Actors.AddItem(Sorted(i));
  return FirstDynamic;
}

}  // namespace

// The start-up passes of a freshly loaded level's actors (steps 22 to 29).
static void StartActors(UGameEngine* Engine, ULevel* Level, const FString& Options) {
  ALevelInfo* Info = Level->GetLevelInfo();
  Engine->FixUpLevel();
  Level->bTexturesPrecached = 0;
  Level->ElapsedTime = 0.0;
  Info->ElapsedTime = 0.f;
  Info->RealElapsedTime = 0.f;
  // No autosave is pending until script arms one. The time is transient, so
  // neither the map nor a level info class loaded from a package carries the
  // native default; at 0 the first frame would save a game.
  Info->AutoSaveTime = -1.f;
  APhysicsVolume* DefaultVolume = Info->GetDefaultPhysicsVolume();
  if (DefaultVolume)
    DefaultVolume->ActorFlags |= AActor::bNotDestroyable;
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (AActor* Actor = Level->Actors(i)) {
      Actor->LastRenderedTime = 0.f;
      Actor->TouchList.Empty();
      Actor->CurrentPhysicsVolume = DefaultVolume;
    }
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (AActor* Actor = Level->Actors(i))
      Actor->InitExecution();
  Info->LevelFlags |= ALevelInfo::bActorsInitialized | ALevelInfo::bStartingUp;

  if (Info->GameInfo) {
    FString GameError;
    Info->GameInfo->eventInitGame(Options, GameError);
  }

  // Each pass runs over every actor before the next begins.
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (StartsUp(Level->Actors(i))) {
      GInitRunaway();
      Level->Actors(i)->eventPreBeginPlay();
    }
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (StartsUp(Level->Actors(i))) {
      GInitRunaway();
      Level->Actors(i)->eventBeginPlay();
    }
  TArray<AVolume*> Volumes;
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (StartsUp(Level->Actors(i))) {
      AActor* Actor = Level->Actors(i);
      Actor->SetZone(1, 1);
      if (Actor->IsAVolume())
        Volumes.AddItem((AVolume*)Actor);
    }
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (StartsUp(Level->Actors(i)))
      Level->Actors(i)->SetVolumes(Volumes);
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (StartsUp(Level->Actors(i))) {
      GInitRunaway();
      Level->Actors(i)->eventPostBeginPlay();
      if (Level->Actors(i))
        Level->Actors(i)->PostBeginPlay();
    }
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (StartsUp(Level->Actors(i)))
      Level->Actors(i)->eventPostNetBeginPlay();
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (StartsUp(Level->Actors(i))) {
      GInitRunaway();
      Level->Actors(i)->eventSetInitialState();
    }

  // Bases.
  for (INT i = 0; i < Level->Actors.Num(); i++) {
    AActor* Actor = Level->Actors(i);
    if (!Actor)
      continue;
    if (Actor->StartBaseTag != NAME_None) {
      for (INT j = 0; j < Level->Actors.Num(); j++) {
        AActor* Other = Level->Actors(j);
        if (Other && (Other->Tag == Actor->StartBaseTag || Other->GetFName() == Actor->StartBaseTag)) {
          Actor->SetBase(Other, FVector(0, 0, 1), 0);
          break;
        }
      }
    } else if ((Actor->ActorFlags2 & AActor::bCollidesWithWorld) && (Actor->ActorFlags2 & AActor::bFindBaseAtStart) &&
               (Actor->PhysicsMode == PHYS_None || Actor->PhysicsMode == PHYS_Rotating)) {
      Actor->FindBase();
    }
  }

  // Rigid bodies that this detail level or a dedicated server does without.
  KTermDetailOnlyDynamics(Level);
  Info->LevelFlags &= ~ALevelInfo::bStartingUp;
}

ULevel* UGameEngine::LoadMap(const FURL& URL, UPendingLevel* Pending, const FTravelInfo* TravelInfo,
                             FString& Error) {
  GInitRunaway();

  // Leaving the old level.
  if (CurrentLevel && AudioDevice)
    AudioDevice->NotifyLevelChange();
  if (EntryLevel)
    EntryLevel->CleanupDestroyed(1);
  GMapBeingLoaded = URL.Map;
  Error.Empty();
  ALevelInfo* OldInfo = CurrentLevel ? CurrentLevel->GetLevelInfo() : nullptr;
  const INT OldPushedCount = OldInfo ? OldInfo->PushedLevelCount : 0;

  if (Client && Client->Viewports.Num() && CurrentLevel && OldInfo && !URL.HasOption("quiet")) {
    OldInfo->ActivityState = 1;
    OldInfo->PausingPlayer = nullptr;
    OldInfo->VeviraPauseCount = 0;
    PaintProgress();
    if (AudioDevice)
      AudioDevice->SetViewport(AudioDevice->GetViewport());
    OldInfo->ActivityState = 0;
  }
  if (CurrentLevel) {
    for (INT i = 2; i < CurrentLevel->Actors.Num(); i++)
      if (AActor* Actor = CurrentLevel->Actors(i)) {
        Actor->eventPreLoadGame();
        Actor->PreLoadGame();
      }
    NotifyLevelChange();
  }
  if (Client)
    for (INT i = 0; i < Client->Viewports.Num(); i++) {
      UViewport* Viewport = Client->Viewports(i);
      APlayerController* Controller = Viewport->PlayerActor;
      if (!Controller)
        continue;
      Controller->Player = nullptr;
      Viewport->PlayerActor = nullptr;
      if (ULevel* Level = Controller->GetLevel()) {
        if (Controller->Pawn)
          Level->DestroyActor(Controller->Pawn, 0);
        Level->DestroyActor(Controller, 0);
      }
    }
  if (CurrentLevel) {
    UObject::ResetLoaders(CurrentLevel->GetOuter(), 1, 0);
    for (void** Block : {&CurrentLevel->ReservedBlockA, &CurrentLevel->ReservedBlockB})
      if (*Block) {
        appFree(*Block);
        *Block = nullptr;
      }
    if (URL.HasOption("push")) {
      CurrentLevel->CleanupDestroyed(1);
      const FString Filename = PushedLevelFilename(OldPushedCount);
      SavePackage(CurrentLevel->GetOuter(), CurrentLevel, 0, *Filename, GLog);
    }
    for (INT i = 0; i < CurrentLevel->Actors.Num(); i++)
      if (CurrentLevel->Actors(i))
        KTermActorKinetic(CurrentLevel->Actors(i));
    CurrentLevel = nullptr;
  }
  GFontCache.Shutdown();

  // Loading the new level. A map that does not load leaves no level: the
  // caller (start-up falls back to "Entry") goes on without one.
  CurrentLevel = (ULevel*)UObject::StaticLoadObject(ULevel::StaticClass(), nullptr, "MyLevel", *URL.Map, MapLoadFlags,
                                                     nullptr);
  ALevelInfo* Info = CurrentLevel ? CurrentLevel->GetLevelInfo() : nullptr;
  if (!Info) {
    FString File;
    if (!appFindPackageFile(*URL.Map, nullptr, File))
      GWarn->Logf(NAME_Warning, "Map %s is not on the disc: no file %s%s%s in the package paths", *URL.Map,
                  *URL.Map, FURL::DefaultMapExt.Len() ? "." : "", *FURL::DefaultMapExt);
    else
      GWarn->Logf(NAME_Warning, "Map %s: no level \"MyLevel\" loads", *URL.Map);
    CurrentLevel = nullptr;
    Error.Empty();
    return nullptr;
  }
  ULevel* Level = CurrentLevel;
  Info->NetworkMode = URL.HasOption("listen") ? NM_ListenServer : NM_Standalone;
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (ATerrainInfo* Terrain = Cast<ATerrainInfo>(Level->Actors(i)))
      Terrain->PostLevelLoad();
  // The zones' terrain lists are made now, not only when the level is first
  // drawn: the first frame's ticks (and a level that is never drawn) trace
  // against its terrain too.
  Level->UpdateTerrainArrays();
  Info->ComputerName = appComputerName();

  // A saved game ("load") keeps its own count.
  if (URL.HasOption("load"))
    ;
  else if (URL.HasOption("push"))
    Info->PushedLevelCount = OldPushedCount + 1;
  else if (URL.HasOption("pop"))
    Info->PushedLevelCount = OldPushedCount > 0 ? OldPushedCount - 1 : 0;
  else if (URL.HasOption("peer"))
    Info->PushedLevelCount = OldPushedCount;
  else
    Info->PushedLevelCount = 0;
  if (!URL.GetOption("load", nullptr))
    Level->URL = URL;

  Info->EngineVersionText = FString::Printf("%i", EngineVersion);
  Info->CompatibleVersionText = FString::Printf("%i", EngineVersion);
  Level->Engine = this;
  if (TravelInfo)
    Level->TravelData = *TravelInfo;

  if (!IsEntryName(Level->GetOuter()->GetName())) {
    Flush(0);
    UViewport* AudioViewport = AudioDevice ? AudioDevice->GetViewport() : nullptr;
    if (AudioDevice)
      AudioDevice->SetViewport(nullptr);
    CollectUnlistedActors(Level);
    if (AudioDevice && Client)
      for (INT i = 0; i < Client->Viewports.Num(); i++)
        if (Client->Viewports(i) == AudioViewport)
          AudioDevice->SetViewport(AudioViewport);
  }
  if (AudioDevice)
    AudioDevice->CleanUp();
  Level->SetActorCollision(1, 0);
  Level->UpdateTime(Info);

  // The game info.
  // The options text and the game class name are taken whole; the name is
  // read from each option alone (a later option wins).
  const FString Options = URL.OptionsText();
  FString GameName;
  URL.ParseOption("GAME=", GameName, 1);
  if (Level->IsServer() && !Info->GameInfo) {
    UClass* GameClass = ChooseGameClass(this, Level, GameName);
    Info->GameInfo = (AGameInfo*)Level->SpawnActor(GameClass, NAME_None, FVector(0, 0, 0), FRotator(0, 0, 0));
  }
  if (!(GLinearLoad || GLinearSave) && (!Client || URL.HasOption("Listen"))) {
    Info->ConnectionMode = 0;
    if (URL.HasOption("SystemLink"))
      Info->ConnectionMode = 2;
    if (URL.HasOption("Live"))
      Info->ConnectionMode = 3;
    if (URL.HasOption("SplitScreen"))
      Info->ConnectionMode = 1;
    CancelPending();
    FString ListenError;
    Level->Listen(ListenError);
  }
  Info->DetailLevel = 2;
  if (Client && Client->Viewports.Num() && Client->Viewports(0)->RenderDevice) {
    URenderDevice* Device = Client->Viewports(0)->RenderDevice;
    Info->DetailLevel = Device->SuperHighDetailActors() ? 2 : Device->HighDetailActors() ? 1 : 0;
  }
  Level->FirstDynamicIndex = 0;

  if (Info->LevelFlags & ALevelInfo::bActorsInitialized)
    Level->ElapsedTime = Info->ElapsedTime;
  else
    StartActors(this, Level, Options);

  // Finishing.
  Level->FirstDynamicIndex = SortActors(Level);
  if (Client && !GPreViewportInitHack) {
    MatchViewportsToActors(Client, Level, URL);
    if (AudioDevice)
      AudioDevice->SetViewport(AudioDevice->GetViewport());
    for (INT i = 0; i < Client->Viewports.Num(); i++) {
      UViewport* Viewport = Client->Viewports(i);
      if (Viewport->Input && Viewport->Input->Viewport)
        Viewport->Input->ResetInput();
      if (Viewport->RenderDevice) {
        Viewport->RenderDevice->FlushDevice(Viewport);
        // The flushed device holds nothing of the new level: its render
        // data is loaded ahead, at start-up or at the next frame.
        Viewport->RenderDevice->PrecacheOnFlip = 1;
      }
    }
  }
  URLMenuLoad(URL, nullptr);
  Level->DetailChange((EDetailMode)Info->DetailLevel);
  LastTravelURL = URL;
  if (GIsClient)
    for (const TCHAR* Item : {"Name", "Team", "Class", "Skin", "Face", "Voice", "OverrideClass"})
      URL.SaveURLConfig("DefaultPlayer", Item, "User");
  if (!(Info->LevelFlags & ALevelInfo::bNoRigidBodyPhysics))
    for (INT i = 0; i < Info->TriListBufferCount; i++) {
      // The record holds pointers: its size is the host's, not 51212 bytes.
      auto* Buffer = (_KineticTriListData*)appMalloc(sizeof(_KineticTriListData), "TriListBuffer");
      KineticTriListDataInit(Buffer);
      Level->TriListBuffers.AddItem(Buffer);
    }
  const UBOOL bEntryMap = IsEntryName(*URL.Map);
  if (!bEntryMap)
    InitializePreloadLog(*URL.Map);
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (AActor* Actor = Level->Actors(i)) {
      Actor->eventPostLoadGame();
      Actor->PostLoadGame();
    }
  RunPostLinearize(false);
  if (!bEntryMap)
    PreloadDatabase();
  return CurrentLevel;
}

void UGameEngine::SetProgress(const TCHAR* Str1, const TCHAR* Str2, FLOAT Seconds) {
  APlayerController* Controller =
      Client && Client->Viewports.Num() ? Client->Viewports(0)->PlayerActor : nullptr;
  if (!Controller)
    return;
  if (Seconds == -1.f && Controller->HudObject)
    RaiseScriptEvent(Controller->HudObject, ENGINE_ShowUpgradeMenu, nullptr);
  Controller->eventSetProgressMessage(0, Str1, GColorWhite);
  Controller->eventSetProgressMessage(1, Str2, GColorWhite);
  Controller->eventSetProgressTime(Seconds);
}

void UGameEngine::PaintProgress() {
  UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
  if (!Viewport || !Viewport->Canvas)
    return;
  // The viewport holds a render interface only while it is locked for drawing,
  // and a map load runs outside the frame's draw: lock it for the canvas update
  // and the depth clear. Draw then locks it again for the frame itself.
  if (!Viewport->Lock())
    return;
  if (UCanvas* Canvas = Cast<UCanvas>(Viewport->Canvas))
    Canvas->Update();
  Viewport->RenderInterface->ClearDepthBuffer(1, 1.f, 1, 0);
  Viewport->Unlock();
  Draw(Viewport, 1, nullptr, nullptr);
  if (Viewport->PresentPending)
    Viewport->Present();
}

void UGameEngine::UpdateConnectingMessage() {
  // Only a pending level is connected to, and none exists here.
}

void UGameEngine::CreateConnectingProgressMessages(const FURL& URL, bool bLoading, FString& Line1, FString& Line2) {
  FString HostName = URL.GetOption("HostName=", "");
  if (!HostName.Len())
    HostName = URL.GetOption("JoinName=", "");
  for (INT i = 0; i < HostName.Len(); i++)
    if (HostName[i] == '_')
      HostName[i] = ' ';
  FString Map = URL.Map;
  for (INT i = 0; i < Map.Len(); i++)
    Map[i] = (TCHAR)tolower((unsigned char)Map[i]);
  const FString Host = PendingLevel ? PendingLevel->URL.Host : FString();
  Line1 = FString::Printf("%s # %s", *Map, *LocalizedFormat(*LocalizeProgress("VmoConnectingURLWithIP", "Engine"), {*HostName, *Host}));
  Line2 = LocalizeProgress(bLoading ? "VmoStateLoading" : "VmoStateConnecting", "Engine");
}

void UGameEngine::RunPostLinearize(bool bLinear) {
  if (!CurrentLevel || !bLinear != !(GLinearLoad || GLinearSave))
    return;
  for (INT i = 0; i < CurrentLevel->Actors.Num(); i++)
    if (AActor* Actor = CurrentLevel->Actors(i))
      Actor->eventPostLinearize();
}


void FPrecacheLists::Gather() {
  StaticMeshes.Empty(128);
  SkeletalMeshes.Empty(128);
  Terrains.Empty(32);
  Textures.Empty(1024);
  for (FObjectIterator It; It; ++It) {
    UObject* Obj = *It;
    if (Obj->IsA(UStaticMesh::StaticClass()))
      StaticMeshes.AddItem((UStaticMesh*)Obj);
    else if (Obj->IsA(USkeletalMesh::StaticClass()))
      SkeletalMeshes.AddItem((USkeletalMesh*)Obj);
    else if (Obj->IsA(ATerrainInfo::StaticClass()))
      Terrains.AddItem((ATerrainInfo*)Obj);
    else if (Obj->IsA(UTexture::StaticClass()))
      Textures.AddItem((UTexture*)Obj);
  }
}

void UGameEngine::PrecacheTextures() {
  if (!RenderDevice || !RenderDevice->PrecacheOnFlip)
    return;
  RenderDevice->PrecacheOnFlip = 0;
  ALevelInfo* Info = CurrentLevel ? CurrentLevel->GetLevelInfo() : nullptr;
  if (!Info)
    return;
  Info->eventFillPrecacheMaterialsArray();
  Info->eventFillPrecacheStaticMeshesArray();
  UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
  if (Viewport)
    Viewport->bPrecaching = 1;
  FPrecacheLists Lists;
  Lists.Gather();
  // Terrains come before the textures: they keep their data textures out of
  // that loop.
  if (FRenderInterface* RI = RenderDevice->GetRenderInterface()) {
    for (INT i = 0; i < Lists.StaticMeshes.Num(); i++)
      Lists.StaticMeshes(i)->Precache(RI);
    for (INT i = 0; i < Lists.SkeletalMeshes.Num(); i++)
      Lists.SkeletalMeshes(i)->Precache(RI);
    for (INT i = 0; i < Lists.Terrains.Num(); i++)
      Lists.Terrains(i)->Precache(RI);
    for (INT i = 0; i < Lists.Textures.Num(); i++)
      Lists.Textures(i)->Precache(RI);
  }
  if (Viewport)
    Viewport->bPrecaching = 0;
  CurrentLevel->bTexturesPrecached = 1;
}
