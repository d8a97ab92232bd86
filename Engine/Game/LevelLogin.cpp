// Logging a player into a level: the game info's login, the player's online
// identity, and the items the player carried from the previous level (the
// travel text the game engine exports); the view camera of a viewport
// without a player; and keeping viewports on their cameras across a reload
// of the same level.
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/CoronaRender.h"

SCRIPT_EVENT_NO_PARMS(AActor, TravelPreAccept, 0)
SCRIPT_EVENT_NO_PARMS(AActor, TravelPostAccept, 0)
SCRIPT_EVENT_NO_PARMS(AActor, PreLoadGame, 0)
SCRIPT_EVENT_NO_PARMS(AActor, PostLoadGame, 0)
SCRIPT_EVENT_NO_PARMS(AActor, PostLinearize, 0)

void AActor::eventTravelPreAccept() { RaiseScriptEvent(this, ENGINE_TravelPreAccept, nullptr); }
void AActor::eventTravelPostAccept() { RaiseScriptEvent(this, ENGINE_TravelPostAccept, nullptr); }
void AActor::eventPreLoadGame() { RaiseScriptEvent(this, ENGINE_PreLoadGame, nullptr); }
void AActor::eventPostLoadGame() { RaiseScriptEvent(this, ENGINE_PostLoadGame, nullptr); }
void AActor::eventPostLinearize() { RaiseScriptEvent(this, ENGINE_PostLinearize, nullptr); }

BEGIN_SCRIPT_EVENT(AGameInfo, Login, 0)
  SCRIPT_PARM(Portal, 0)
  SCRIPT_PARM(Options, 0)
  SCRIPT_OUT_PARM(Error, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(AGameInfo, Login)
BEGIN_SCRIPT_EVENT(AGameInfo, PostLogin, 0)
  SCRIPT_PARM(NewPlayer, 0)
END_SCRIPT_EVENT(AGameInfo, PostLogin)
BEGIN_SCRIPT_EVENT(AGameInfo, AcceptInventory, 0)
  SCRIPT_PARM(PlayerPawn, 0)
  SCRIPT_BOOL_PARM(bTravelled, 0)
END_SCRIPT_EVENT(AGameInfo, AcceptInventory)
BEGIN_SCRIPT_EVENT(AGameInfo, InitGame, 0)
  SCRIPT_PARM(Options, 0)
  SCRIPT_OUT_PARM(Error, 0)
END_SCRIPT_EVENT(AGameInfo, InitGame)
SCRIPT_EVENT_NO_PARMS(ALevelInfo, FillPrecacheMaterialsArray, 0)
SCRIPT_EVENT_NO_PARMS(ALevelInfo, FillPrecacheStaticMeshesArray, 0)

APlayerController* AGameInfo::eventLogin(const FString& Portal, const FString& Options, FString& Error) {
  AGameInfo_eventLogin_Parms Parms{Portal, Options, Error, nullptr};
  RaiseScriptEvent(this, ENGINE_Login, &Parms);
  Error = Parms.Error;
  return Parms.ReturnValue;
}

void AGameInfo::eventPostLogin(APlayerController* NewPlayer) {
  AGameInfo_eventPostLogin_Parms Parms{NewPlayer};
  RaiseScriptEvent(this, ENGINE_PostLogin, &Parms);
}

void AGameInfo::eventAcceptInventory(APawn* PlayerPawn, UBOOL bTravelled) {
  AGameInfo_eventAcceptInventory_Parms Parms{PlayerPawn, bTravelled ? 0x80000000u : 0u};
  RaiseScriptEvent(this, ENGINE_AcceptInventory, &Parms);
}

void AGameInfo::eventInitGame(const FString& Options, FString& Error) {
  AGameInfo_eventInitGame_Parms Parms{Options, Error};
  RaiseScriptEvent(this, ENGINE_InitGame, &Parms);
  Error = Parms.Error;
}

void ALevelInfo::eventFillPrecacheMaterialsArray() {
  RaiseScriptEvent(this, ENGINE_FillPrecacheMaterialsArray, nullptr);
}

void ALevelInfo::eventFillPrecacheStaticMeshesArray() {
  RaiseScriptEvent(this, ENGINE_FillPrecacheStaticMeshesArray, nullptr);
}

namespace {


// The view a new camera and a logged-in player draw with.
constexpr DWORD CameraShowFlags = 0x33C6844D;
constexpr DWORD PlayerShowFlags = 0x334CC80C;
constexpr INT PlayerViewMode = 5;
// Where a camera without a placed one starts.
const FVector DefaultCameraLocation(-500.f, -300.f, 300.f);

// One accepted item of a login: the pawn itself or an item spawned for it,
// the name it had in the previous level and its property lines.
struct FAcceptInfo {
  AActor* AcceptedActor;
  FString OldName;
  TArray<FString> PropertyLines;
};

// Reads the travel text's blocks ("Class=<path> Name=<name>", "{", property
// lines, "}") into records: a pawn class describes the pawn, any other class
// an item spawned at the pawn. A block whose class does not load, or whose
// item does not spawn, records nothing; the next block is still read.
void ReadTravelBlocks(ULevel* Level, APawn* Pawn, const TCHAR* Text, TArray<FAcceptInfo>& Accepted) {
  FString ClassName, ActorName;
  while (Parse(Text, "CLASS=", ClassName) && Parse(Text, "NAME=", ActorName)) {
    FAcceptInfo* Info = nullptr;
    if (UClass* Class = UObject::StaticLoadClass(AActor::StaticClass(), nullptr, *ClassName, nullptr, 0x22, nullptr)) {
      AActor* Accepted_ = nullptr;
      if (Class->IsChildOf(APawn::StaticClass()))
        Accepted_ = Pawn;
      else
        Accepted_ = Level->SpawnActor(Class, NAME_None, Pawn->Location, Pawn->Rotation, nullptr, 1, 0, Pawn);
      if (Accepted_) {
        Info = new (Accepted) FAcceptInfo;
        Info->AcceptedActor = Accepted_;
        Info->OldName = ActorName;
      }
    }
    // The header and "{" lines, then the property lines up to "}".
    FString Line;
    ParseLine(&Text, Line, 1);
    ParseLine(&Text, Line, 1);
    while (ParseLine(&Text, Line, 1) && Line != "}")
      if (Info)
        Info->PropertyLines.AddItem(Line);
  }
}

// One property line: "Name=Value" or "Name[Index]=Value" after leading blanks.
// False for a line of another form.
UBOOL SplitPropertyLine(const FString& Line, FString& Name, INT& Index, const TCHAR*& Value) {
  const TCHAR* C = *Line;
  while (*C == ' ' || *C == '\t')
    C++;
  const TCHAR* Start = C;
  while (appIsAlnum(*C) || *C == '_')
    C++;
  if (C == Start)
    return 0;
  Name = FString(Start).Left(INT(C - Start));
  Index = 0;
  if (*C == '[') {
    C++;
    if (!appIsDigit(*C))
      return 0;
    Index = appAtoi(C);
    while (appIsDigit(*C))
      C++;
    if (*C++ != ']')
      return 0;
  }
  if (*C++ != '=')
    return 0;
  Value = C;
  return 1;
}

// Applies the recorded lines to the travel properties of each record's actor;
// an actor reference names the actor by its name in the previous level.
void ApplyTravelProperties(TArray<FAcceptInfo>& Accepted) {
  for (INT i = 0; i < Accepted.Num(); i++) {
    FAcceptInfo& Info = Accepted(i);
    AActor* Actor = Info.AcceptedActor;
    for (INT l = 0; l < Info.PropertyLines.Num(); l++) {
      FString Name;
      INT Index = 0;
      const TCHAR* Value = nullptr;
      if (!SplitPropertyLine(Info.PropertyLines(l), Name, Index, Value))
        continue;
      for (TFieldIterator<UProperty> It(Actor->GetClass()); It; ++It) {
        UProperty* Property = *It;
        if (!(Property->PropertyFlags & CPF_Travel) || appStricmp(Property->GetName(), *Name) != 0 ||
            Index >= Property->ArrayCount)
          continue;
        BYTE* Data = (BYTE*)Actor + Property->Offset + Index * Property->ElementSize;
        UObjectProperty* Reference = Cast<UObjectProperty>(Property);
        if (Reference && Reference->PropertyClass && Reference->PropertyClass->IsChildOf(AActor::StaticClass())) {
          for (INT j = 0; j < Accepted.Num(); j++)
            if (appStricmp(*Accepted(j).OldName, Value) == 0) {
              *(AActor**)Data = Accepted(j).AcceptedActor;
              break;
            }
        } else {
          Property->ImportText(Value, Data, 0);
        }
      }
    }
  }
}

// The travel text of the player joining: the entry under the URL's "NAME="
// (the default player name without one); in a standalone game, failing that,
// the first entry.
const FString* FindTravelText(ULevel* Level, const FURL& URL) {
  const FString* Text = Level->TravelData.Find(FString(URL.GetOption("NAME=", *FURL::DefaultName)));
  ALevelInfo* Info = Level->GetLevelInfo();
  if (!Text && Info && Info->NetworkMode == NM_Standalone && Level->TravelData.Num() > 0)
    Text = &TMap<FString, FString>::TIterator(Level->TravelData).Value();
  return Text;
}

// "XLIVE IS_GUEST" asks the online service about the user id: the id goes as
// one quoted token (a quote inside it cannot end it early).
UBOOL AskIsGuest(UEngine* Engine, const FString& UserId) {
  if (!Engine || !Engine->Client)
    return 0;
  FString Id;
  for (const TCHAR* C = *UserId; *C; C++)
    if (*C != '"')
      Id += FString::Printf("%c", *C);
  FStringOutputDevice Answer;
  Engine->Client->Exec(*FString::Printf("XLIVE IS_GUEST \"%s\"", *Id), Answer);
  return appStricmp(*Answer, "TRUE") == 0;
}

}  // namespace

void ULevel::SpawnViewActor(UViewport* Viewport) {
  ACamera* Camera = nullptr;
  for (INT i = 0; i < Actors.Num() && !Camera; i++) {
    ACamera* Candidate = Cast<ACamera>(Actors(i));
    if (Candidate && !Candidate->Player && Candidate->Tag == Viewport->GetFName())
      Camera = Candidate;
  }
  if (Camera) {
    Viewport->PlayerActor = Camera;
  } else {
    Camera = (ACamera*)SpawnActor(ACamera::StaticClass(), NAME_None, DefaultCameraLocation, FRotator(0, 0, 0),
                                  nullptr, 1);
    if (!Camera)
      return;
    Viewport->PlayerActor = Camera;
    Camera->ViewTarget = Camera;
    Camera->Tag = Viewport->GetFName();
  }
  if (!Camera->PlayerInput)
    Camera->eventInitInputSystem();
  if (!Camera->PlayerInput)
    Camera->PlayerInput =
        (UPlayerInput*)StaticConstructObject(UPlayerInput::StaticClass(), Camera, NAME_None, 0, nullptr, GError);
  Camera->SetFlags(0x100000 | 0x200000);
  Camera->ClearFlags(0x1);
  Camera->Player = Viewport;
  Camera->ShowFlags = CameraShowFlags;
  Camera->ViewMode = PlayerViewMode;
  Camera->SetZone(0, 1);
}

APlayerController* ULevel::SpawnPlayActor(UPlayer* Player, ENetRole PeerRole, const FURL& URL, FString& Error) {
  Error.Empty();
  // The options text is built whole, however long.
  const FString Options = URL.OptionsText();
  const INT ActorsBefore = Actors.Num();

  ALevelInfo* Info = GetLevelInfo();
  AGameInfo* Game = Info ? Info->GameInfo : nullptr;
  if (!Game)
    return nullptr;
  APlayerController* Controller = Game->eventLogin(URL.Portal, Options, Error);
  if (!Controller)
    return nullptr;

  // The online identity.
  // Each value is read from its own option: a value never runs on into the
  // next option.
  Controller->GamerTag.Empty();
  URL.ParseOption("XGAMERTAG=", Controller->GamerTag);
  if (Controller->GamerTag.Len()) {
    for (INT i = 0; i < Controller->GamerTag.Len(); i++)
      if (Controller->GamerTag[i] == '_')
        Controller->GamerTag[i] = ' ';
    URL.ParseOption("XUID=", Controller->OnlineUserId);
    FString Skill;
    if (URL.ParseOption("SKILL=", Skill))
      Controller->SkillRating = appAtoi(*Skill);
    if (AskIsGuest(Engine, Controller->OnlineUserId))
      Controller->PlayerControllerFlags |= APlayerController::bGuestPlayer;
  }

  const UBOOL bTravelled = Actors.Num() != ActorsBefore;
  Controller->SetPlayer(Player);
  Controller->LocalNetRole = ROLE_Authority;
  Controller->PeerNetRole = PeerRole;
  Controller->ShowFlags = PlayerShowFlags;
  Controller->ViewMode = PlayerViewMode;
  Game->eventPostLogin(Controller);

  APawn* Pawn = Controller->Pawn;
  if (!Pawn)
    return Controller;
  Controller->eventTravelPreAccept();
  Pawn->eventTravelPreAccept();
  TArray<FAcceptInfo> Accepted;
  if (bTravelled)
    if (const FString* Text = FindTravelText(this, URL)) {
      const FString Copy = *Text;  // spawning items may change the travel data
      ReadTravelBlocks(this, Pawn, *Copy, Accepted);
    }
  ApplyTravelProperties(Accepted);
  for (INT i = Accepted.Num() - 1; i >= 0; i--)
    Accepted(i).AcceptedActor->eventTravelPreAccept();
  Game->eventAcceptInventory(Pawn, bTravelled);
  for (INT i = Accepted.Num() - 1; i >= 0; i--)
    Accepted(i).AcceptedActor->eventTravelPostAccept();
  Controller->eventTravelPostAccept();
  return Controller;
}

void ULevel::RememberActors() {
  if (!Engine || !Engine->Client)
    return;
  for (INT i = 0; i < Engine->Client->Viewports.Num(); i++) {
    UViewport* Viewport = Engine->Client->Viewports(i);
    APlayerController* Actor = Viewport->PlayerActor;
    if (!Actor || Actor->XLevel != this)
      continue;
    Viewport->RememberedView.Take(Actor);
    Viewport->PlayerActor = nullptr;
  }
}

void ULevel::ReconcileActors() {
  GCoronaRender.Reset();
  for (INT i = 0; i < Actors.Num(); i++)
    if (APlayerController* Controller = Cast<APlayerController>(Actors(i)))
      Controller->Player = nullptr;
  if (!Engine || !Engine->Client)
    return;
  TArray<UViewport*>& Viewports = Engine->Client->Viewports;
  for (INT v = 0; v < Viewports.Num(); v++) {
    UViewport* Viewport = Viewports(v);
    if (Viewport->PlayerActor)
      continue;
    for (INT i = 0; i < Actors.Num(); i++) {
      ACamera* Camera = Cast<ACamera>(Actors(i));
      if (Camera && appStricmp(*Camera->Tag, Viewport->GetName()) == 0) {
        Viewport->PlayerActor = Camera;
        Camera->Player = Viewport;
        break;
      }
    }
  }
  for (INT v = 0; v < Viewports.Num(); v++)
    if (!Viewports(v)->PlayerActor)
      SpawnViewActor(Viewports(v));
  for (INT i = 0; i < Actors.Num(); i++) {
    ACamera* Camera = Cast<ACamera>(Actors(i));
    if (!Camera)
      continue;
    UViewport* Viewport = Cast<UViewport>(Camera->Player);
    if (Viewport) {
      Camera->ClearFlags(0x1);
      Viewport->RememberedView.Give(Camera);
    } else {
      DestroyActor(Camera);
    }
  }
}
