// The file-log actor's natives (open, append a line, close) and the
// statistics actor's (map file name, player identifier), with their script
// tables.
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"

IMPLEMENT_CLASS(AFileLog)
BEGIN_SCRIPT_LAYOUT(AFileLog)
  SCRIPT_NATIVE(LogWriter)
  SCRIPT_PROPERTY(LogPath, 0)
END_SCRIPT_LAYOUT(AFileLog)
IMPLEMENT_CLASS(AGameStats)
SCRIPT_LAYOUT_EMPTY(AGameStats)

struct AFileLog_execOpenLog_Parms {
  FString FileName;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AFileLog, OpenLog, -1, 0)
  SCRIPT_PARM(FileName, 0)
END_SCRIPT_NATIVE_FUNCTION(AFileLog, OpenLog, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AFileLog, CloseLog, -1, 0)
struct AFileLog_execLogf_Parms {
  FString LogString;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AFileLog, Logf, -1, 0)
  SCRIPT_PARM(LogString, 0)
END_SCRIPT_NATIVE_FUNCTION(AFileLog, Logf, -1)

struct AGameStats_execGetMapFileName_Parms {
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AGameStats, GetMapFileName, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AGameStats, GetMapFileName, -1)
struct AGameStats_execGetStatsIdentifier_Parms {
  AController* C;
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AGameStats, GetStatsIdentifier, -1, 0)
  SCRIPT_PARM(C, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AGameStats, GetStatsIdentifier, -1)

FNativeEntry GEngineAFileLogNatives[] = {
    MAP_NATIVE(AFileLog, execOpenLog)
    MAP_NATIVE(AFileLog, execCloseLog)
    MAP_NATIVE(AFileLog, execLogf)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, AFileLog)
FNativeEntry GEngineAGameStatsNatives[] = {
    MAP_NATIVE(AGameStats, execGetMapFileName)
    MAP_NATIVE(AGameStats, execGetStatsIdentifier)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, AGameStats)

void AFileLog::CloseLog() {
  delete LogWriter;
  LogWriter = nullptr;
}

void AFileLog::PostScriptDestroyed() {
  CloseLog();
  AInfo::PostScriptDestroyed();
}

void AFileLog::Destroy() {
  CloseLog();
  AInfo::Destroy();
}

// Every backslash and full stop of the name becomes an underscore, then
// ".txt" follows. The writer appends. A name that would still leave the
// directory it lands in (a '/' or ':' survives the rewriting) opens nothing,
// so a log stays a file of the title's own folder.
void AFileLog::execOpenLog(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_FINISH;
  for (INT i = 0; i < Name.Len(); i++)
    if ((*Name)[i] == '\\' || (*Name)[i] == '.')
      Name.GetCharArray()(i) = '_';
  LogPath = Name + ".txt";
  // An earlier log still open is closed first, so its bytes reach the file.
  CloseLog();
  if (!appIsPlainFileName(*LogPath))
    return;
  LogWriter = GFileManager->CreateFileWriter(*LogPath, FWF_Append | FWF_EvenIfReadOnly, GNull);
}

void AFileLog::execCloseLog(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  CloseLog();
}

// The text and a carriage return and line feed, whole, in one write; nothing
// while no log is open.
void AFileLog::execLogf(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Text);
  P_FINISH;
  if (!LogWriter)
    return;
  const FString Line = Text + "\r\n";
  LogWriter->Serialize(const_cast<TCHAR*>(*Line), Line.Len());
}

void AGameStats::execGetMapFileName(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FString*)Result = XLevel ? XLevel->URL.Map : FString();
}

// Two tabs for no controller, an AI controller or a player controller without
// a player. A player's identifier is not computed here: it reads as empty.
void AGameStats::execGetStatsIdentifier(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AController, C);
  P_FINISH;
  APlayerController* PC = C ? Cast<APlayerController>(C) : nullptr;
  *(FString*)Result = PC && PC->Player ? FString() : FString("\t\t");
}

IMPLEMENT_FUNCTION(AFileLog, -1, execOpenLog)
IMPLEMENT_FUNCTION(AFileLog, -1, execCloseLog)
IMPLEMENT_FUNCTION(AFileLog, -1, execLogf)
IMPLEMENT_FUNCTION(AGameStats, -1, execGetMapFileName)
IMPLEMENT_FUNCTION(AGameStats, -1, execGetStatsIdentifier)
