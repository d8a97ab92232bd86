// The pawn list: iteration over the living pawns of a side and the respawn
// pick, with their natives and registration.
#include "zulBase/zulPawnList.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawn.h"

// Walks the side lists of pawns one living pawn per call, and picks a dead pawn of a side that can
// be respawned out of the player's view. The public queries choose a list by class or team and
// leave the work to two helpers: SearchZulPawns for iteration, PickZulPawnToRespawn for the pick.
// No iteration state is kept here: the caller starts at 0 and passes each returned number back as
// the next Index until it gets -1. The exec functions unpack script arguments and forward to the
// same queries.
IMPLEMENT_CLASS(AzulPawnList)

BEGIN_SCRIPT_LAYOUT(AzulPawnList)
  SCRIPT_PROPERTY(GermanPawns, 0)
  SCRIPT_PROPERTY(AmericanPawns, 0)
  SCRIPT_PROPERTY(OtherPawns, 0)
  SCRIPT_PROPERTY(GermanClass, 0)
  SCRIPT_PROPERTY(AmericanClass, 0)
END_SCRIPT_LAYOUT(AzulPawnList)

BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetZulPawn, -1, 0)
  SCRIPT_PARM(Class, 0)
  SCRIPT_PARM(Index, 0)
  SCRIPT_OUT_PARM(Pawn, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetZulPawn, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetZulPawnByTeam, -1, 0)
  SCRIPT_PARM(Ignored, 0)
  SCRIPT_PARM(Team, 0)
  SCRIPT_PARM(Index, 0)
  SCRIPT_OUT_PARM(Pawn, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetZulPawnByTeam, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetGerman, -1, 0)
  SCRIPT_PARM(Index, 0)
  SCRIPT_OUT_PARM(Pawn, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetGerman, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetAmerican, -1, 0)
  SCRIPT_PARM(Index, 0)
  SCRIPT_OUT_PARM(Pawn, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetAmerican, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetRespawnGerman, -1, 0)
  SCRIPT_OUT_PARM(Pawn, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetRespawnGerman, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetRespawnAmerican, -1, 0)
  SCRIPT_OUT_PARM(Pawn, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPawnList, GetRespawnAmerican, -1)

FNativeEntry GzulBaseAzulPawnListNatives[] = {
    MAP_NATIVE(AzulPawnList, execGetRespawnAmerican)
    MAP_NATIVE(AzulPawnList, execGetRespawnGerman)
    MAP_NATIVE(AzulPawnList, execGetAmerican)
    MAP_NATIVE(AzulPawnList, execGetGerman)
    MAP_NATIVE(AzulPawnList, execGetZulPawnByTeam)
    MAP_NATIVE(AzulPawnList, execGetZulPawn)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AzulPawnList)

namespace {

// Tests null first, since list slots may be empty. A pawn pending kill does not count even if it
// still has hit points.
UBOOL IsLivingZulPawn(AzulPawn* Pawn) { return Pawn && !Pawn->IsPendingKill() && Pawn->HitPoints >= 1; }

// The list search shared by every iteration query.
INT SearchZulPawns(const TArray<AzulPawn*>& List, INT Index, AzulPawn*& Pawn) {
  // An Index equal to the list's length is the normal end of a walk: the last slot returns exactly
  // that number. Empty lists and negative values end here too.
  if (Index < 0 || Index >= List.Num()) {
    Pawn = nullptr;
    return -1;
  }
  for (INT i = Index; i < List.Num(); i++)
    if (IsLivingZulPawn(List(i))) {
      Pawn = List(i);
      // The result is the slot after the find, not the find itself, so passing it back cannot
      // yield the same slot again. With three slots and the middle pawn dead, Index 0 returns 1,
      // Index 1 skips to the last pawn and returns 3, and Index 3 returns -1. Because it is a
      // position, removing an earlier entry during a walk shifts the list and makes the walk skip
      // a pawn.
      return i + 1;
    }
  Pawn = nullptr;
  return -1;
}

// Takes the first match in list order. Pawn is written only on success, so after a 0 the caller
// still holds its old value, unlike SearchZulPawns, which clears it.
UBOOL PickZulPawnToRespawn(const TArray<AzulPawn*>& List, AzulPawn*& Pawn) {
  for (INT i = 0; i < List.Num(); i++) {
    AzulPawn* P = List(i);
    // Skips empty slots and pawns still alive; one pending kill is a candidate whatever its hit
    // points.
    if (!P || !(P->IsPendingKill() || P->HitPoints <= 0))
      continue;
    // A hidden pawn qualifies at once; the visibility check runs only for those not hidden.
    if ((P->ActorFlags & AActor::bHidden) || !P->PlayerCanSeeMeNative()) {
      Pawn = P;
      return 1;
    }
  }
  return 0;
}

}  // namespace

INT AzulPawnList::GetZulPawn(UClass* Class, INT Index, AzulPawn*& Pawn) {
  zulBase_RegisterNames();
  if (Class && Class->IsChildOf(GermanClass))
    return SearchZulPawns(GermanPawns, Index, Pawn);
  if (Class && Class->IsChildOf(AmericanClass))
    return SearchZulPawns(AmericanPawns, Index, Pawn);
  // A null Class, or one of neither side, walks the remaining list.
  return SearchZulPawns(OtherPawns, Index, Pawn);
}

INT AzulPawnList::GetZulPawnByTeam(INT Team, INT Index, AzulPawn*& Pawn) {
  zulBase_RegisterNames();
  if (Team == 2)
    return SearchZulPawns(GermanPawns, Index, Pawn);
  if (Team == 1)
    return SearchZulPawns(AmericanPawns, Index, Pawn);
  // Any other team returns without a search, so Pawn keeps its value here instead of being
  // cleared.
  return -1;
}

INT AzulPawnList::GetGerman(INT Index, AzulPawn*& Pawn) {
  zulBase_RegisterNames();
  return SearchZulPawns(GermanPawns, Index, Pawn);
}

INT AzulPawnList::GetAmerican(INT Index, AzulPawn*& Pawn) {
  zulBase_RegisterNames();
  return SearchZulPawns(AmericanPawns, Index, Pawn);
}

// Only a German class gets the American list. Every other class, null included, gets the Germans,
// and OtherPawns is never searched.
INT AzulPawnList::GetNextEnemy(UClass* Class, INT Index, AzulPawn*& Pawn) {
  zulBase_RegisterNames();
  if (Class && Class->IsChildOf(GermanClass))
    return SearchZulPawns(AmericanPawns, Index, Pawn);
  return SearchZulPawns(GermanPawns, Index, Pawn);
}

UBOOL AzulPawnList::GetRespawnGerman(AzulPawn*& Pawn) {
  zulBase_RegisterNames();
  return PickZulPawnToRespawn(GermanPawns, Pawn);
}

UBOOL AzulPawnList::GetRespawnAmerican(AzulPawn*& Pawn) {
  zulBase_RegisterNames();
  return PickZulPawnToRespawn(AmericanPawns, Pawn);
}

void AzulPawnList::execGetZulPawn(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, Class);
  P_GET_INT(Index);
  P_GET_OBJECT_REF(AzulPawn, Pawn);
  P_FINISH;
  *(INT*)Result = GetZulPawn(Class, Index, *Pawn);
}
IMPLEMENT_FUNCTION(AzulPawnList, -1, execGetZulPawn)

void AzulPawnList::execGetZulPawnByTeam(FFrame& Stack, RESULT_DECL) {
  // Read though unused: arguments come off the script stack in declared order, so leaving it out
  // would shift Team and Index.
  P_GET_INT(Ignored);
  P_GET_INT(Team);
  P_GET_INT(Index);
  P_GET_OBJECT_REF(AzulPawn, Pawn);
  P_FINISH;
  *(INT*)Result = GetZulPawnByTeam(Team, Index, *Pawn);
}
IMPLEMENT_FUNCTION(AzulPawnList, -1, execGetZulPawnByTeam)

void AzulPawnList::execGetGerman(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Index);
  P_GET_OBJECT_REF(AzulPawn, Pawn);
  P_FINISH;
  *(INT*)Result = GetGerman(Index, *Pawn);
}
IMPLEMENT_FUNCTION(AzulPawnList, -1, execGetGerman)

void AzulPawnList::execGetAmerican(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Index);
  P_GET_OBJECT_REF(AzulPawn, Pawn);
  P_FINISH;
  *(INT*)Result = GetAmerican(Index, *Pawn);
}
IMPLEMENT_FUNCTION(AzulPawnList, -1, execGetAmerican)

void AzulPawnList::execGetRespawnGerman(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT_REF(AzulPawn, Pawn);
  P_FINISH;
  *(DWORD*)Result = GetRespawnGerman(*Pawn) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AzulPawnList, -1, execGetRespawnGerman)

void AzulPawnList::execGetRespawnAmerican(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT_REF(AzulPawn, Pawn);
  P_FINISH;
  *(DWORD*)Result = GetRespawnAmerican(*Pawn) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AzulPawnList, -1, execGetRespawnAmerican)
