// The level info's natives (detail, URL, which platform and game), the game
// info's (kill messages, fear costs of navigation points) and the actor's
// "Error" and "ConsoleCommand", with their script tables.
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"

// Answers script's calls to the level info, the game info and two natives of AActor. Each exec
// function takes its arguments off the script frame in the order of its parameter table, closes
// them with P_FINISH, and only then does its work and writes any answer through Result. Structs
// and tables at the top describe the signatures, the native tables serve the lookup by name, and
// the lines at the end register the functions, so a changed signature touches several places.
// XLevel may be null, and the functions that use it test it first. The fear costs work on a list
// the game info keeps between calls.
struct AActor_execError_Parms {
  FString S;
};
// Script calls this native by its number, so 233 must be the same here, in the closing line and in
// IMPLEMENT_FUNCTION below. The natives with -1 have no number and are bound by name.
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Error, 233, 0)
  SCRIPT_PARM(S, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, Error, 233)
struct AActor_execConsoleCommand_Parms {
  FString Command;
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, ConsoleCommand, -1, 0)
  SCRIPT_PARM(Command, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, ConsoleCommand, -1)

struct ALevelInfo_execDetailChange_Parms {
  BYTE NewDetailMode;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, DetailChange, -1, 0)
  SCRIPT_PARM(NewDetailMode, 0)
END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, DetailChange, -1)
struct ALevelInfo_execGetLocalURL_Parms {
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, GetLocalURL, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, GetLocalURL, -1)
typedef ALevelInfo_execGetLocalURL_Parms ALevelInfo_execGetAddressURL_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, GetAddressURL, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, GetAddressURL, -1)
struct ALevelInfo_execIsEntry_Parms {
  // A script bool travels as a full DWORD. The four natives made by the macro below use this same
  // struct under their own names, so a change here reaches them too.
  DWORD ReturnValue;
};
// Writes the parameter struct's name and the table for a native that takes nothing and returns a
// bool.
#define LEVEL_INFO_BOOL_NATIVE_TABLE(Name)                       \
  typedef ALevelInfo_execIsEntry_Parms ALevelInfo_exec##Name##_Parms; \
  BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, Name, -1, 0)          \
    SCRIPT_BOOL_RETURN(ReturnValue)                              \
  END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, Name, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, IsEntry, -1, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, IsEntry, -1)
LEVEL_INFO_BOOL_NATIVE_TABLE(IsDemoBuild)
LEVEL_INFO_BOOL_NATIVE_TABLE(IsLumen)
LEVEL_INFO_BOOL_NATIVE_TABLE(IsOrb)
LEVEL_INFO_BOOL_NATIVE_TABLE(IsGWF42)
#undef LEVEL_INFO_BOOL_NATIVE_TABLE

struct AGameInfo_execGetNetworkNumber_Parms {
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AGameInfo, GetNetworkNumber, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AGameInfo, GetNetworkNumber, -1)
struct AGameInfo_execPreServerTravel_Parms {
  FString URL;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AGameInfo, PreServerTravel, -1, 0)
  SCRIPT_PARM(URL, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AGameInfo, PreServerTravel, -1)
struct AGameInfo_execParseKillMessage_Parms {
  FString KillerName;
  FString VictimName;
  FString KillMessage;
  FString ReturnValue;
};
// The three strings are listed in the order execParseKillMessage reads them; all are strings, so a
// mismatch would swap names without an error.
BEGIN_SCRIPT_NATIVE_FUNCTION(AGameInfo, ParseKillMessage, -1, 0)
  SCRIPT_PARM(KillerName, 0)
  SCRIPT_PARM(VictimName, 0)
  SCRIPT_PARM(KillMessage, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AGameInfo, ParseKillMessage, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AGameInfo, UpdateFearCostFallOff, -1, 0)

FNativeEntry GEngineALevelInfoNatives[] = {
    MAP_NATIVE(ALevelInfo, execDetailChange)
    MAP_NATIVE(ALevelInfo, execGetLocalURL)
    MAP_NATIVE(ALevelInfo, execGetAddressURL)
    MAP_NATIVE(ALevelInfo, execIsEntry)
    MAP_NATIVE(ALevelInfo, execIsDemoBuild)
    MAP_NATIVE(ALevelInfo, execIsLumen)
    MAP_NATIVE(ALevelInfo, execIsOrb)
    MAP_NATIVE(ALevelInfo, execIsGWF42)
    MAP_NATIVE(ALevelInfo, execSaveGameCreateObject)
    MAP_NATIVE(ALevelInfo, execSaveGameGetManifest)
    MAP_NATIVE(ALevelInfo, execSaveGameLoadPackage)
    MAP_NATIVE(ALevelInfo, execSaveGameSavePackage)
    MAP_NATIVE(ALevelInfo, execSaveGameUnloadPackage)
    MAP_NATIVE(ALevelInfo, execSaveGameDeletePackage)
    MAP_NATIVE(ALevelInfo, execSaveGameIsDirty)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, ALevelInfo)
FNativeEntry GEngineAGameInfoNatives[] = {
    MAP_NATIVE(AGameInfo, execGetNetworkNumber)
    MAP_NATIVE(AGameInfo, execPreServerTravel)
    MAP_NATIVE(AGameInfo, execParseKillMessage)
    MAP_NATIVE(AGameInfo, execUpdateFearCostFallOff)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, AGameInfo)

// Logs the message as a script diagnostic, then destroys the actor.
// Everything the engine wrote while running the command.
void AActor::execConsoleCommand(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Command);
  P_FINISH;
  FStringOutputDevice Out;
  // Without a level or an engine nothing runs and script gets the empty string. What Exec returns
  // is not looked at, so script sees only the text written to Out.
  if (XLevel && XLevel->Engine)
    XLevel->Engine->Exec(*Command, Out);
  *(FString*)Result = Out;
}

void AActor::execError(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_FINISH;
  // The message is an argument of "%s", not the format itself, so a percent sign in script's text
  // prints as it stands.
  Stack.Logf("%s", *S);
  // Destroying comes last, as nothing here may use the actor afterwards.
  if (XLevel)
    XLevel->DestroyActor(this);
}

// The argument is read even when there is no level to change, because the frame must be moved past
// it in any case.
void ALevelInfo::execDetailChange(FFrame& Stack, RESULT_DECL) {
  P_GET_BYTE(NewDetailMode);
  P_FINISH;
  if (XLevel)
    XLevel->DetailChange((EDetailMode)NewDetailMode);
}

void ALevelInfo::execGetLocalURL(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FString*)Result = XLevel ? XLevel->URL.String() : FString();
}

// Joins only host and port: a Host of "alpha" with Port 7000 gives "alpha:7000". Without a level
// the answer is empty.
void ALevelInfo::execGetAddressURL(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FString*)Result = XLevel ? FString::Printf("%s:%i", *XLevel->URL.Host, XLevel->URL.Port) : FString();
}

void ALevelInfo::execIsEntry(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // XLevel serves only to reach the engine; the answer concerns the level the engine has current,
  // not the one this actor is in. The cast gives null for an engine that is not a UGameEngine, and
  // the answer is then false.
  UGameEngine* GameEngine = XLevel ? Cast<UGameEngine>((UObject*)XLevel->Engine) : nullptr;
  *(DWORD*)Result = GameEngine && GameEngine->CurrentLevel == GameEngine->EntryLevel ? SCRIPT_TRUE : 0;
}

void ALevelInfo::execIsDemoBuild(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(DWORD*)Result = 0;
}

void ALevelInfo::execIsLumen(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(DWORD*)Result = 0;
}

// A fixed answer, true whatever the level's state, where IsDemoBuild and IsLumen are fixed at
// false.
void ALevelInfo::execIsOrb(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(DWORD*)Result = SCRIPT_TRUE;
}

void ALevelInfo::execIsGWF42(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(DWORD*)Result = UEngine::IsGWF42() ? SCRIPT_TRUE : 0;
}

// No network number exists here: the empty string.
void AGameInfo::execGetNetworkNumber(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FString*)Result = FString();
}

void AGameInfo::execPreServerTravel(FFrame& Stack, RESULT_DECL) {
  // The URL has no part in the answer, but it must still be taken off the frame before P_FINISH.
  P_GET_STR(URL);
  P_FINISH;
  *(DWORD*)Result = SCRIPT_TRUE;
}

// Puts the names in place of the first %k and the first %o; a missing mark is skipped. With killer
// Ann and victim Bob, "%o was shot by %k" has %k at 15, giving "%o was shot by Ann", then %o at 0,
// giving "Bob was shot by Ann". The + 2 steps over the mark itself.
FString AGameInfo::ParseKillMessage(const FString& Killer, const FString& Victim, const FString& Message) {
  FString Text = Message;
  const INT K = Text.InStr("%k");
  if (K >= 0)
    Text = Text.Left(K) + Killer + Text.Mid(K + 2);
  const INT O = Text.InStr("%o");
  if (O >= 0)
    Text = Text.Left(O) + Victim + Text.Mid(O + 2);
  return Text;
}

void AGameInfo::execParseKillMessage(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(KillerName);
  P_GET_STR(VictimName);
  P_GET_STR(KillMessage);
  P_FINISH;
  *(FString*)Result = ParseKillMessage(KillerName, VictimName, KillMessage);
}

// A node is listed once however often it is feared; listed twice, its costs would be scaled twice
// in each update.
void AGameInfo::AddFearedNode(UActorLite* Node) { FearedNodes.AddUniqueItem(Node); }

// Each feared node's costs fall off by the factor; a node whose costs both
// reach zero leaves the list.
void AGameInfo::UpdateFearCostFallOff() {
  // The index moves on only when the entry stays: Remove shifts the next node into slot i, which
  // would otherwise be passed over.
  for (INT i = 0; i < FearedNodes.Num();) {
    INT* Costs = FearedNodes(i) ? NodeFearCosts(FearedNodes(i)) : nullptr;
    // Empty entries and nodes without costs are stepped over and stay listed.
    if (!Costs) {
      i++;
      continue;
    }
    // The fall-off is script's: a huge or NaN factor saturates.
    Costs[0] = appSaturatedTrunc(Costs[0] * FearCostFallOff);
    // Truncating to whole numbers is what brings a cost to zero: at a factor of 0.9, 5 goes to 4,
    // 3, 2, 1 and 0. A factor of 1 would keep the node listed for good.
    Costs[1] = appSaturatedTrunc(Costs[1] * FearCostFallOff);
    // The costs are integers, so this holds just when both are zero or less; costs of 0 and 3 keep
    // the node.
    if (Costs[0] <= 0.00001f && Costs[1] <= 0.00001f)
      FearedNodes.Remove(i);
    else
      i++;
  }
}

void AGameInfo::execUpdateFearCostFallOff(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  UpdateFearCostFallOff();
}

IMPLEMENT_FUNCTION(AActor, 233, execError)
IMPLEMENT_FUNCTION(AActor, -1, execConsoleCommand)
IMPLEMENT_FUNCTION(ALevelInfo, -1, execDetailChange)
IMPLEMENT_FUNCTION(ALevelInfo, -1, execGetLocalURL)
IMPLEMENT_FUNCTION(ALevelInfo, -1, execGetAddressURL)
IMPLEMENT_FUNCTION(ALevelInfo, -1, execIsEntry)
IMPLEMENT_FUNCTION(ALevelInfo, -1, execIsDemoBuild)
IMPLEMENT_FUNCTION(ALevelInfo, -1, execIsLumen)
IMPLEMENT_FUNCTION(ALevelInfo, -1, execIsOrb)
IMPLEMENT_FUNCTION(ALevelInfo, -1, execIsGWF42)
IMPLEMENT_FUNCTION(AGameInfo, -1, execGetNetworkNumber)
IMPLEMENT_FUNCTION(AGameInfo, -1, execPreServerTravel)
IMPLEMENT_FUNCTION(AGameInfo, -1, execParseKillMessage)
IMPLEMENT_FUNCTION(AGameInfo, -1, execUpdateFearCostFallOff)
