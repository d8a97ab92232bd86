// The mission list's content scan, its natives and the package's names.
#include "Gameplay/MPMissionList.h"

#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectFlags.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"

// Holds the event's name only after Gameplay_RegisterNames has run; eventParseContentFileInfoLine
// passes it on to find the script function.
FName GAMEPLAY_ParseContentFileInfoLine;

namespace {
INT GGameplayRegisterNamesCount = 0;
}

void Gameplay_RegisterNames() {
  // The counter rises on each call, but only the first one, which sees 0, registers the name, so
  // every native can call this freely.
  if (GGameplayRegisterNamesCount++ != 0)
    return;
  GAMEPLAY_ParseContentFileInfoLine = FName("ParseContentFileInfoLine");
  GAMEPLAY_ParseContentFileInfoLine.SetFlags(RF_Native);
}

IMPLEMENT_CLASS(UzulMPMissionList)

BEGIN_SCRIPT_STRUCT(FMPMissionInfo, "MPMissionInfo")
  SCRIPT_PROPERTY(MapName, 0)
  SCRIPT_PROPERTY(MissionFlags, 0)
  SCRIPT_PROPERTY(Title, 0)
  SCRIPT_PROPERTY(Description, 0)
  SCRIPT_PROPERTY(GameType, 0)
  SCRIPT_PROPERTY(Preview, 0)
END_SCRIPT_STRUCT(FMPMissionInfo)
SCRIPT_STRUCT_HOME(FMPMissionInfo, UzulMPMissionList)

BEGIN_SCRIPT_LAYOUT(UzulMPMissionList)
  SCRIPT_PROPERTY(ListName, 0)
  SCRIPT_PROPERTY(Missions, 0)
END_SCRIPT_LAYOUT(UzulMPMissionList)

BEGIN_SCRIPT_EVENT(UzulMPMissionList, ParseContentFileInfoLine, 0)
  SCRIPT_PARM(Key, 0)
  SCRIPT_PARM(Value, 0)
  SCRIPT_PARM(FileName, 0)
END_SCRIPT_EVENT(UzulMPMissionList, ParseContentFileInfoLine)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UzulMPMissionList, ScanForContent, -1, 0)

struct UzulMPMissionList_execParse_Parms {
  FString Stream;
  FString Match;
  FString Value;
  // A full DWORD, matching the 32-bit write execParse makes through Result.
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UzulMPMissionList, Parse, -1, 0)
  SCRIPT_PARM(Stream, 0)
  SCRIPT_PARM(Match, 0)
  SCRIPT_OUT_PARM(Value, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UzulMPMissionList, Parse, -1)

struct UzulMPMissionList_execContentValidationInProgress_Parms {
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UzulMPMissionList, ContentValidationInProgress, -1, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UzulMPMissionList, ContentValidationInProgress, -1)

void UzulMPMissionList::eventParseContentFileInfoLine(const FString& Key, const FString& Value,
                                                      const FString& FileName) {
  // The parameter block holds its own copies of the strings and lives until the event returns.
  UzulMPMissionList_eventParseContentFileInfoLine_Parms Parms{Key, Value, FileName};
  RaiseScriptEvent(this, GAMEPLAY_ParseContentFileInfoLine, &Parms);
}

// The section is read whole: the host keeps no fixed-size copy of it, so no
// entry past a buffer's end is dropped. The language code names no other
// folder (the launcher admits only alphanumeric codes).
void UzulMPMissionList::ScanForContent() {
  if (!GConfig)
    return;
  FString FileName = FString::Printf("DefMPMaps.%s", UObject::GetLanguage());
  FConfigSection* Section = GConfig->GetSectionPrivate("Public", 0, 1, *FileName);
  // The comparison ignores case and skips a second lookup when the language already is "int".
  if (!Section && appStricmp(UObject::GetLanguage(), "int") != 0) {
    // With the language "fra", "DefMPMaps.fra" loses its last three letters and becomes
    // "DefMPMaps.int".
    FileName = FileName.LeftChop(3) + "int";
    Section = GConfig->GetSectionPrivate("Public", 0, 1, *FileName);
  }
  if (!Section)
    return;
  // The entries are copied first: script may read the configuration.
  TArray<FString> Keys, Values;
  for (FConfigSection::TIterator It(*Section); It; ++It) {
    // Both arrays grow in step, so one index names a key and its value.
    new (Keys) FString(It.Key());
    new (Values) FString(It.Value());
  }
  for (INT i = 0; i < Keys.Num(); i++) {
    FString Value = Values(i);
    // Only one outer pair is removed: "(A=1)" gives "A=1" and "((A))" gives "(A)". A lone "("
    // gives an empty string, hence the length test, and a closing parenthesis without an opening
    // one stays.
    if (Value.Left(1) == "(") {
      Value = Value.Mid(1);
      if (Value.Len() && Value.Right(1) == ")")
        Value = Value.LeftChop(1);
    }
    // Script gets the bare base name, so it cannot tell from it whether the language's file or the
    // "int" one supplied the entry.
    eventParseContentFileInfoLine(Keys(i), Value, FString("DefMPMaps"));
  }
}

void UzulMPMissionList::execScanForContent(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Must come before the scan, which raises the event by the registered name. Native code that
  // calls ScanForContent directly has to register the names first.
  Gameplay_RegisterNames();
  ScanForContent();
}
IMPLEMENT_FUNCTION(UzulMPMissionList, -1, execScanForContent)

void UzulMPMissionList::execParse(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Stream);
  P_GET_STR(Match);
  // Taken by reference, so the text that the engine's parser stores reaches the script's own
  // variable. The three reads follow the order of the declared parameters.
  P_GET_STR_REF(Value);
  P_FINISH;
  Gameplay_RegisterNames();
  *(DWORD*)Result = ::Parse(*Stream, *Match, *Value);
}
IMPLEMENT_FUNCTION(UzulMPMissionList, -1, execParse)

void UzulMPMissionList::execContentValidationInProgress(FFrame& Stack, RESULT_DECL) {
  // There are no parameters to read, and the answer is 0 (false) on every call.
  P_FINISH;
  Gameplay_RegisterNames();
  *(DWORD*)Result = 0;
}
IMPLEMENT_FUNCTION(UzulMPMissionList, -1, execContentValidationInProgress)

FNativeEntry GGameplayUzulMPMissionListNatives[] = {
    MAP_NATIVE(UzulMPMissionList, execScanForContent)
    MAP_NATIVE(UzulMPMissionList, execParse)
    MAP_NATIVE(UzulMPMissionList, execContentValidationInProgress)
    {nullptr, nullptr},
};
// The lookup covers the table above, whose null pair marks its end; a new native needs its entry
// before that pair.
IMPLEMENT_NATIVE_LOOKUP(Gameplay, UzulMPMissionList)
