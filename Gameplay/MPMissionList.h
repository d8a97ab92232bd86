// The multiplayer mission list (package "Gameplay"): script keeps the maps
// the multiplayer menus offer; native code reads the localized content file
// "DefMPMaps.<language>" and hands its entries to script one by one, and
// offers script the engine's key-value parser. Main thread only.
#pragma once

#include "Core/Object/Object.h"
#include "Core/Script/Frame.h"

// One mission; script gives the fields their meaning.
struct FMPMissionInfo {
  FStringNoInit MapName;
  INT MissionFlags;
  FStringNoInit Title;
  FStringNoInit Description;
  FStringNoInit GameType;
  FStringNoInit Preview;
};

struct UzulMPMissionList_eventParseContentFileInfoLine_Parms {
  FString Key;
  FString Value;
  FString FileName;
};

class UzulMPMissionList : public UObject {
  DECLARE_CLASS(UzulMPMissionList, UObject, 0x4, "Gameplay")

public:
  FStringNoInit ListName;
  TArrayNoInit<FMPMissionInfo> Missions;

  virtual ~UzulMPMissionList() { ConditionalDestroy(); }

  // Reads the section "Public" of "DefMPMaps.<language>" (of "DefMPMaps.int"
  // when the language's file lacks it) and raises ParseContentFileInfoLine
  // for each Key=Value entry; a value wrapped in parentheses loses them.
  void ScanForContent();
  void eventParseContentFileInfoLine(const FString& Key, const FString& Value, const FString& FileName);

  DECLARE_FUNCTION(execScanForContent);
  DECLARE_FUNCTION(execParse);
  DECLARE_FUNCTION(execContentValidationInProgress);
};

// The package's name table: "ParseContentFileInfoLine", registered on the
// first call.
extern FName GAMEPLAY_ParseContentFileInfoLine;
void Gameplay_RegisterNames();

extern FNativeEntry GGameplayUzulMPMissionListNatives[];
DECLARE_NATIVE_LOOKUP(Gameplay, UzulMPMissionList)
