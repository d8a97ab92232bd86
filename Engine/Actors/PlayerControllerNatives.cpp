// The player controller's natives of its environment: URL options, the entry
// level, the keyboard, screen sharing, the automatic view pitch on stairs,
// client travel, network addresses and the clipboard; and the release of its
// input and cheat objects when script has destroyed it.
#include "Core/CoreInit.h"
#include "Core/Foundation/MathCheckResult.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"

// Field order has to follow the order of the SCRIPT_PARM lines below, because the struct mirrors
// the argument block script passes. A script bool takes a whole DWORD.
struct APlayerController_execUpdateURL_Parms {
  FString NewOption;
  FString NewValue;
  DWORD bSaveDefault;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, UpdateURL, 546, 0)
  SCRIPT_PARM(NewOption, 0)
  SCRIPT_PARM(NewValue, 0)
  SCRIPT_BOOL_PARM(bSaveDefault, 0)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, UpdateURL, 546)
struct APlayerController_execGetDefaultURL_Parms {
  FString Option;
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, GetDefaultURL, -1, 0)
  SCRIPT_PARM(Option, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, GetDefaultURL, -1)
struct APlayerController_execGetEntryLevel_Parms {
  ALevelInfo* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, GetEntryLevel, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, GetEntryLevel, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(APlayerController, ResetKeyboard, 544, 0)
struct APlayerController_execSetNetSpeed_Parms {
  INT NewSpeed;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, SetNetSpeed, -1, 0)
  SCRIPT_PARM(NewSpeed, 0)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, SetNetSpeed, -1)
struct APlayerController_execIsSharingScreen_Parms {
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, IsSharingScreen, -1, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, IsSharingScreen, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, ClientHearSound, -1, 0)
  SCRIPT_PARM(Actor, 0)
  SCRIPT_PARM(Id, 0)
  SCRIPT_PARM(S, 0)
  SCRIPT_PARM(SoundLocation, 0)
  SCRIPT_PARM(Parameters, 0)
  SCRIPT_BOOL_PARM(bAttenuate, 0)
  SCRIPT_BOOL_PARM(bLipSync, 0)
  SCRIPT_PARM(Handle, 0)
  SCRIPT_PARM(Tag, 0)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, ClientHearSound, -1)
struct APlayerController_execFindStairRotation_Parms {
  FLOAT DeltaTime;
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, FindStairRotation, 524, 0)
  SCRIPT_PARM(DeltaTime, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, FindStairRotation, 524)
struct APlayerController_execClientTravel_Parms {
  FString URL;
  BYTE TravelType;
  DWORD bItems;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, ClientTravel, -1, 0)
  SCRIPT_PARM(URL, 0)
  SCRIPT_PARM(TravelType, 0)
  SCRIPT_BOOL_PARM(bItems, 0)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, ClientTravel, -1)
struct APlayerController_execGetPlayerNetworkAddress_Parms {
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, GetPlayerNetworkAddress, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, GetPlayerNetworkAddress, -1)
typedef APlayerController_execGetPlayerNetworkAddress_Parms APlayerController_execGetServerNetworkAddress_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, GetServerNetworkAddress, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, GetServerNetworkAddress, -1)
struct APlayerController_execCopyToClipboard_Parms {
  FString Text;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, CopyToClipboard, -1, 0)
  SCRIPT_PARM(Text, 0)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, CopyToClipboard, -1)
struct APlayerController_execPasteFromClipboard_Parms {
  // Script passes a string here that the native reads and drops. The field has to stay so that
  // ReturnValue keeps its place after it.
  FString Unused;
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, PasteFromClipboard, -1, 0)
  SCRIPT_PARM(Unused, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, PasteFromClipboard, -1)

struct APlayerController_eventCloseMenu_Parms {
  DWORD bA;
  DWORD bB;
  DWORD bC;
};
BEGIN_SCRIPT_EVENT(APlayerController, CloseMenu, 0)
  SCRIPT_BOOL_PARM(bA, 0)
  SCRIPT_BOOL_PARM(bB, 0)
  SCRIPT_BOOL_PARM(bC, 0)
END_SCRIPT_EVENT(APlayerController, CloseMenu)
SCRIPT_EVENT_NO_PARMS(APlayerController, PreClientTravel, 0)

void APlayerController::eventCloseMenu(UBOOL bA, UBOOL bB, UBOOL bC) {
  // Each flag is normalised, so an argument of 2 reaches script as SCRIPT_TRUE and not as 2.
  APlayerController_eventCloseMenu_Parms Parms{bA ? SCRIPT_TRUE : 0u, bB ? SCRIPT_TRUE : 0u, bC ? SCRIPT_TRUE : 0u};
  RaiseScriptEvent(this, ENGINE_CloseMenu, &Parms);
}

void APlayerController::eventPreClientTravel() { RaiseScriptEvent(this, ENGINE_PreClientTravel, nullptr); }

namespace {

// Null both without a level and when the level's engine is of another class than UGameEngine, so
// callers need only the one test before they touch LastTravelURL or EntryLevel.
UGameEngine* PlayerGameEngine(const AActor* Actor) {
  return Actor->XLevel ? Cast<UGameEngine>((UObject*)Actor->XLevel->Engine) : nullptr;
}

}  // namespace

void APlayerController::execUpdateURL(FFrame& Stack, RESULT_DECL) {
  // The P_GET lines must read the arguments in their declared order, since each takes the next one
  // from the script code, and P_FINISH must follow the last.
  P_GET_STR(NewOption);
  P_GET_STR(NewValue);
  P_GET_UBOOL(bSaveDefault);
  P_FINISH;
  UGameEngine* GameEngine = PlayerGameEngine(this);
  if (!GameEngine)
    return;
  // The option is added as one "key=value" text: Class and Bot become "Class=Bot". This comes
  // before the save below, which writes the option out of LastTravelURL itself.
  GameEngine->LastTravelURL.AddOption(*(NewOption + "=" + NewValue));
  if (bSaveDefault)
    GameEngine->LastTravelURL.SaveURLConfig("DefaultPlayer", *NewOption, "User");
}

void APlayerController::execGetDefaultURL(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Option);
  P_FINISH;
  // A fresh URL is filled from the same DefaultPlayer section of User that execUpdateURL saves to.
  // LastTravelURL is not consulted, so an option updated without bSaveDefault is not picked up
  // from there. The "=" is appended to match the form in which options are stored.
  FURL URL;
  URL.LoadURLConfig("DefaultPlayer", "User");
  *(FString*)Result = URL.GetOption(*(Option + "="), "");
}

void APlayerController::execGetEntryLevel(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  UGameEngine* GameEngine = PlayerGameEngine(this);
  // The level info is expected as the first actor of the entry level. An empty actor list is
  // tested before the index, and a first actor of another class gives null.
  ULevel* Entry = GameEngine ? GameEngine->EntryLevel : nullptr;
  *(ALevelInfo**)Result = Entry && Entry->Actors.Num() ? Cast<ALevelInfo>(Entry->Actors(0)) : nullptr;
}

void APlayerController::execResetKeyboard(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Only a player that is a viewport has an Input object. The reset is made on that object's
  // class, so it is not confined to this one player's settings.
  UViewport* Viewport = Player ? Cast<UViewport>(Player) : nullptr;
  if (Viewport && Viewport->Input)
    UObject::ResetConfig(Viewport->Input->GetClass());
}

void APlayerController::execSetNetSpeed(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(NewSpeed);
  P_FINISH;
}

// Several viewports draw at once unless exactly one has its sharing marker
// clear.
void APlayerController::execIsSharingScreen(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(DWORD*)Result = 0;
  UEngine* Engine = XLevel ? XLevel->Engine : nullptr;
  if (!Engine || !Engine->Client)
    return;
  // Counts the viewports whose marker is clear; null entries are skipped. Two viewports with one
  // marked give 1 and so false, two clear ones give 2 and so true, and a count of 0 also gives
  // true. Without a client the answer stays the 0 set above.
  INT Count = 0;
  for (INT i = 0; i < Engine->Client->Viewports.Num(); i++)
    if (Engine->Client->Viewports(i) && Engine->Client->Viewports(i)->SharingScreenMarker == 0)
      Count++;
  *(DWORD*)Result = Count != 1 ? SCRIPT_TRUE : 0;
}

// A sound this player was offered: only a local player's audio device plays
// it, with the packed parameters (volume and pitch times 1000, radius over
// 100) unpacked. A sound from the view target's own actors is marked as the
// player's own (0x10) unless it attenuates.
void APlayerController::execClientHearSound(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, SoundActor);
  P_GET_INT(Id);
  P_GET_OBJECT(USound, Sound);
  P_GET_STRUCT(FVector, SoundLocation);
  P_GET_STRUCT(FVector, Parameters);
  P_GET_UBOOL(bAttenuate);
  P_GET_UBOOL(bLipSync);
  P_GET_INT(Handle);
  P_GET_NAME(Tag);
  P_FINISH;
  UEngine* Engine = XLevel ? XLevel->Engine : nullptr;
  if (!LocalPlayerController() || !Engine || !Engine->AudioDevice || !Sound)
    return;
  // A dying actor is dropped but the sound still plays, from SoundLocation. This has to precede
  // the ownership test below, which would otherwise ask the dying actor.
  if (SoundActor && SoundActor->IsPendingKill())
    SoundActor = nullptr;
  // Parameters carries volume in X, radius in Y and pitch in Z: (750, 12, 1100) unpacks to volume
  // 0.75, radius 1200 and pitch 1.1.
  const FLOAT Volume = Parameters.X / 1000.f;
  FLOAT Radius = Parameters.Y * 100.f;
  const FLOAT Pitch = Parameters.Z / 1000.f;
  INT ViewportIndex = 0;
  if (Engine->Client) {
    // The audio device is told which viewport hears the sound. A player not found in the client's
    // list counts as viewport 0.
    const INT Found = Engine->Client->Viewports.FindItemIndex((UViewport*)Player);
    ViewportIndex = Found == INDEX_NONE ? 0 : Found;
  }
  INT Flags = Sound->GetFlags();
  if (!bAttenuate && SoundActor && SoundActor->IsOwnedBy(GetViewTarget()))
    Flags |= 0x10;
  // A packed radius of 0 means the sender left it open, and the sound's own radius is used. Zero
  // survives the multiplication exactly, so the equality test is reliable.
  if (Radius == 0.f)
    Radius = Sound->GetRadius();
  Engine->AudioDevice->PlaySound(SoundActor, Id, Sound, SoundLocation, Volume, Radius, Pitch, Flags, 0.f, 0.f,
                                 ViewportIndex, bLipSync ? 1 : 0, Handle, 0, Tag);
}

// The view pitch a player walking up or down stairs eases toward: level
// ahead, 3600 up a flight, -4000 down one. Steps longer than a third of a
// second leave the pitch as it is.
INT APlayerController::FindStairRotation(FLOAT DeltaTime) {
  if (!Pawn || DeltaTime > 0.33f || !XLevel)
    return Rotation.Pitch;
  // Brings an upper-half pitch to its negative equivalent so that easing takes the short way to
  // the target: 64536 becomes -1000. The member itself is changed, not just the local copy.
  if (Rotation.Pitch > 32768)
    Rotation.Pitch = (Rotation.Pitch & 0xFFFF) - 65536;
  const INT Pitch = Rotation.Pitch;
  // Pitch is left out, so the probe runs level however far the player looks up or down.
  const FVector Look = FRotator(0, Rotation.Yaw, Rotation.Roll).Vector();
  const FVector Eye = Pawn->Location + FVector(0.f, 0.f, Pawn->EyeHeight);
  // The height of the eye above the bottom of the pawn's collision cylinder. Every distance below
  // is a multiple of it, which fits the probes to the pawn's size.
  const FLOAT D = Pawn->CollisionHeight + Pawn->EyeHeight;
  const FVector Extent(Pawn->CollisionRadius, Pawn->CollisionRadius, 1.f);
  // A time of 1 stands for the full length of the trace. Hit is reset to it before each check so
  // that a miss never reuses the time of an earlier hit.
  FCheckResult Hit(1.f);
  XLevel->SingleLineCheck(Hit, this, Eye + Look * 2.f * D, Eye, 0x86, Extent);
  // The free distance ahead, at most 2 D. At 0.8 D or less a wall is too near to judge the floor,
  // and the target stays level.
  const FLOAT Stair = 2.f * D * Hit.Time;
  INT Target = 0;
  if (Stair > 0.8f * D) {
    FLOAT Down = 0.f;
    // The floor is sampled halfway along the free distance and then at its end; comparing the two
    // depths tells a slope from a single ledge. A miss at the halfway point leaves Down at 0.
    FVector P = Eye + Look * 0.5f * Stair;
    Hit = FCheckResult(1.f);
    XLevel->SingleLineCheck(Hit, this, P - FVector(0.f, 0.f, 3.f * D), P, 0x86, Extent);
    if (Hit.Time < 1.f)
      Down = 3.f * D * Hit.Time;
    // With D at 100 and a clear way ahead, a halfway depth of 60 is below 64 and counts as raised
    // floor. An end depth of 30 is then under 50, so the floor is still rising and the target is
    // 3600. Otherwise an upward pitch is kept and a downward one goes to level. Depths from 64 to
    // 76 match neither branch and aim for level.
    if (Down < 0.7f * D - 6.f) {
      P = Eye + Look * Stair;
      Hit = FCheckResult(1.f);
      XLevel->SingleLineCheck(Hit, this, P - FVector(0.f, 0.f, 3.f * D), P, 0x86, Extent);
      Target = Max(Pitch, 0);
      if (3.f * D * Hit.Time < Down - 10.f)
        Target = 3600;
    } else if (Down > 0.7f * D + 6.f) {
      // Flat ground comes here too: with D at 100 both depths are about 100, the end is not beyond
      // 110, and the target stays 0. Depths of 130 and 160 give -4000. The end is sampled only if
      // the check from the pawn's centre returns nonzero.
      Hit = FCheckResult(1.f);
      if (XLevel->SingleLineCheck(Hit, this, Pawn->Location + Look * 0.9f * Stair, Pawn->Location, 0x286)) {
        P = Eye + Look * Stair;
        Hit = FCheckResult(1.f);
        XLevel->SingleLineCheck(Hit, this, P - FVector(0.f, 0.f, 3.f * D), P, 0x86, Extent);
        if (3.f * D * Hit.Time > Down + 10.f)
          Target = -4000;
      }
    }
  }
  // In 64 bits: a pitch script set near the least integer is not an int away
  // from the target.
  const SQWORD Diff = Abs((SQWORD)Pitch - (SQWORD)Target);
  const FLOAT Now = LevelInfo ? LevelInfo->ElapsedTime : 0.f;
  // Easing waits until a quarter of a second after PitchSettleTime, so a brief bump does not tip
  // the view. Diff above 0 also guards the division below.
  if (Diff > 0 && Now - PitchSettleTime > 0.25f) {
    // Far from the target the pitch covers a fraction of the gap; under 1000 the rate grows as the
    // gap shrinks, for roughly 4000 units a second. From 0 toward 3600 with a step of 0.1, A is
    // 0.4 and the result 1440. The cap of 1 prevents overshoot.
    const INT Rate = Diff < 1000 ? 4000 / (INT)Diff : 4;
    const FLOAT A = Min(1.f, Rate * DeltaTime);
    return appRound(Pitch * (1.f - A) + Target * A);
  }
  // Reached only when the pitch is on target or still being held. While the view rests near level
  // each call renews the time, so the wait starts when a stair first changes the target.
  if (Diff < 10 && Abs(Target) < 10)
    PitchSettleTime = Now;
  return Pitch;
}

void APlayerController::execFindStairRotation(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(DeltaTime);
  P_FINISH;
  *(INT*)Result = FindStairRotation(DeltaTime);
}

// The travel happens at the engine's next tick; a network client closes its
// menu first. Nothing without a player.
void APlayerController::execClientTravel(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(URL);
  P_GET_BYTE(TravelType);
  P_GET_UBOOL(bItems);
  P_FINISH;
  if (!Player)
    return;
  if (LevelInfo && LevelInfo->NetworkMode == NM_Client)
    eventCloseMenu(1, 0, 0);
  // Script hears of the travel before it is handed to the engine. XLevel and its engine are tested
  // only afterwards, since the events may have run script.
  eventPreClientTravel();
  if (XLevel && XLevel->Engine)
    XLevel->Engine->SetClientTravel(Player, *URL, bItems != 0, (ETravelType)TravelType);
}

void APlayerController::execGetPlayerNetworkAddress(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FString*)Result = FString();
}

void APlayerController::execGetServerNetworkAddress(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FString*)Result = FString();
}

void APlayerController::execCopyToClipboard(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Text);
  P_FINISH;
  appClipboardCopy(*Text);
}

void APlayerController::execPasteFromClipboard(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Unused);
  P_FINISH;
  *(FString*)Result = appClipboardPaste();
}

// The input and cheat objects die with the controller, at once.
void APlayerController::PostScriptDestroyed() {
  // Deleting a null pointer does nothing, so either object may be absent. Both members are cleared
  // before the base class runs, which therefore cannot meet a dangling pointer.
  delete PlayerInput;
  PlayerInput = nullptr;
  delete CheatManager;
  CheatManager = nullptr;
  AController::PostScriptDestroyed();
}

// Each number must equal the one in the matching declaration above: 546, 544 and 524 are fixed
// indices, and -1 marks a native registered by name only.
IMPLEMENT_FUNCTION(APlayerController, 546, execUpdateURL)
IMPLEMENT_FUNCTION(APlayerController, -1, execGetDefaultURL)
IMPLEMENT_FUNCTION(APlayerController, -1, execGetEntryLevel)
IMPLEMENT_FUNCTION(APlayerController, 544, execResetKeyboard)
IMPLEMENT_FUNCTION(APlayerController, -1, execSetNetSpeed)
IMPLEMENT_FUNCTION(APlayerController, -1, execIsSharingScreen)
IMPLEMENT_FUNCTION(APlayerController, -1, execClientHearSound)
IMPLEMENT_FUNCTION(APlayerController, 524, execFindStairRotation)
IMPLEMENT_FUNCTION(APlayerController, -1, execClientTravel)
IMPLEMENT_FUNCTION(APlayerController, -1, execGetPlayerNetworkAddress)
IMPLEMENT_FUNCTION(APlayerController, -1, execGetServerNetworkAddress)
IMPLEMENT_FUNCTION(APlayerController, -1, execCopyToClipboard)
IMPLEMENT_FUNCTION(APlayerController, -1, execPasteFromClipboard)
