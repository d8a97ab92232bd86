// The player's console: the chain of receivers a typed command line goes
// through, the player's destruction and the controller's ConsoleCommand
// native.
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"

struct APlayerController_execConsoleCommand_Parms {
  FString Command;
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(APlayerController, ConsoleCommand, -1, 0)
  SCRIPT_PARM(Command, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(APlayerController, ConsoleCommand, -1)

// Each receiver is asked in turn; the first that handles the line ends the
// chain. Every field is read again after each receiver, which may change them.
UBOOL UPlayer::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  APlayerController* Actor = PlayerActor;
  if (!Actor)
    return 0;
  const auto Script = [&](UObject* Receiver, UObject* Executor) {
    return Receiver && Receiver->ScriptConsoleExec(Cmd, Ar, Executor);
  };
  ULevel* Level = Actor->XLevel;
  if (Level && Level->Exec(Cmd, Ar))
    return 1;
  if (Actor->LevelInfo && Script(Actor->LevelInfo->GameInfo, Actor->Pawn))
    return 1;
  if (Script(Actor->HudObject, Actor->Pawn) || Script(Actor->CheatManager, Actor->Pawn) ||
      Script(Actor, Actor->Pawn) || Script(Actor->PlayerInput, Actor->Pawn))
    return 1;
  if (APawn* Pawn = Actor->Pawn) {
    if (Script(Pawn, Pawn) || Script(Pawn->Weapon, Pawn) || Script(Pawn->CurrentItem, Pawn))
      return 1;
  }
  if (Level && Level->Engine && Level->Engine->Exec(Cmd, Ar))
    return 1;
  return Script(Actor->LastCommandTarget, Actor->Pawn);
}

// While the game runs, the controller loses its player and, unless its view
// mode keeps it (20 and 21), is destroyed with it.
void UPlayer::Destroy() {
  if (GIsRunning && PlayerActor) {
    APlayerController* Actor = PlayerActor;
    Actor->Player = nullptr;
    if (Actor->ViewMode != 20 && Actor->ViewMode != 21 && Actor->XLevel)
      Actor->XLevel->DestroyActor(Actor, 1);
    PlayerActor = nullptr;
  }
  UObject::Destroy();
}

// The text the command's receivers wrote; without a player, the engine
// alone is asked.
void APlayerController::execConsoleCommand(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Command);
  P_FINISH;
  FStringOutputDevice Out;
  if (Player)
    Player->Exec(*Command, Out);
  else if (XLevel && XLevel->Engine)
    XLevel->Engine->Exec(*Command, Out);
  *(FString*)Result = Out;
}
IMPLEMENT_FUNCTION(APlayerController, -1, execConsoleCommand)
