// The level's registry of game pawns by side (package "zulBase"): script
// fills the three lists; the native half answers the iteration queries of the
// game pawns and the soldier AI and picks a pawn to respawn. Teams: 1
// American, 2 German; any other value names no team. Main thread only.
#pragma once

#include "Engine/Actors/EngineInterfaces.h"

class AzulPawn;

struct AzulPawnList_execGetZulPawn_Parms {
  UClass* Class;
  INT Index;
  AzulPawn* Pawn;
  INT ReturnValue;
};
struct AzulPawnList_execGetZulPawnByTeam_Parms {
  INT Ignored;
  INT Team;
  INT Index;
  AzulPawn* Pawn;
  INT ReturnValue;
};
struct AzulPawnList_execGetGerman_Parms {
  INT Index;
  AzulPawn* Pawn;
  INT ReturnValue;
};
typedef AzulPawnList_execGetGerman_Parms AzulPawnList_execGetAmerican_Parms;
struct AzulPawnList_execGetRespawnGerman_Parms {
  AzulPawn* Pawn;
  DWORD ReturnValue;  // a script bool
};
typedef AzulPawnList_execGetRespawnGerman_Parms AzulPawnList_execGetRespawnAmerican_Parms;

class AzulPawnList : public AIZulPawnList {
  DECLARE_CLASS(AzulPawnList, AIZulPawnList, 0, "zulBase")

public:
  TArrayNoInit<AzulPawn*> GermanPawns;
  TArrayNoInit<AzulPawn*> AmericanPawns;
  TArrayNoInit<AzulPawn*> OtherPawns;
  UClass* GermanClass;    // pawns of its subclasses are German
  UClass* AmericanClass;  // pawns of its subclasses are American

  // The destructor pattern of the game classes: ConditionalDestroy, then the
  // members go in reverse order, then the base.
  virtual ~AzulPawnList() { ConditionalDestroy(); }

  // The iteration queries: the first living pawn (not null, not pending kill,
  // health at least 1) of the list from Index on goes to Pawn and its
  // position + 1 is returned, for the next call; -1 and none when Index is
  // out of range or no living pawn follows.
  // By class: German list for subclasses of GermanClass, else American for
  // subclasses of AmericanClass, else the others (a null class too).
  INT GetZulPawn(UClass* Class, INT Index, AzulPawn*& Pawn);
  // Team 2 German, 1 American; any other team gives -1 and leaves Pawn.
  INT GetZulPawnByTeam(INT Team, INT Index, AzulPawn*& Pawn);
  INT GetGerman(INT Index, AzulPawn*& Pawn);
  INT GetAmerican(INT Index, AzulPawn*& Pawn);
  // The other side of Class: the American list for German classes, else the
  // German list.
  INT GetNextEnemy(UClass* Class, INT Index, AzulPawn*& Pawn);
  // The first dead or pending-kill pawn that is hidden or that no player saw
  // lately; false (Pawn kept) without one.
  UBOOL GetRespawnGerman(AzulPawn*& Pawn);
  UBOOL GetRespawnAmerican(AzulPawn*& Pawn);

  DECLARE_FUNCTION(execGetZulPawn);
  DECLARE_FUNCTION(execGetZulPawnByTeam);
  DECLARE_FUNCTION(execGetGerman);
  DECLARE_FUNCTION(execGetAmerican);
  DECLARE_FUNCTION(execGetRespawnGerman);
  DECLARE_FUNCTION(execGetRespawnAmerican);
};

extern FNativeEntry GzulBaseAzulPawnListNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AzulPawnList)
