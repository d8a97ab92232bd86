// The HUD atlas's pawn elements and their colours.
#include "zulBase/HUDElements.h"

#include "Core/Object/Class.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Canvas.h"

// Holds the atlas rectangles and colour bands for the pawn HUD, and reads player facts that script
// declares. The rectangles are indexed by EHUDElement, so their order must match that enum. Player
// properties are looked up by name on the actor's class at each call, and a missing one yields a
// default.
const FHUDElementRect GHUDElements[HUDE_Count] = {
    {35.f, 187.f, 17.f, 17.f},   // slot background
    {35.f, 204.f, 17.f, 17.f},   // unit tile, kind 1
    {35.f, 238.f, 17.f, 17.f},   // unit tile, kind 2
    {35.f, 221.f, 17.f, 17.f},   // unit tile, kind 0
    {142.f, 129.f, 25.f, 48.f},  // soldier standing
    {167.f, 129.f, 25.f, 48.f},  // soldier crouching
    {52.f, 187.f, 21.f, 21.f},   // selection frame
    {105.f, 178.f, 9.f, 7.f},    // heading arrow
    {412.f, 205.f, 65.f, 31.f},  // counter box
};

// Element is not range checked and must be below HUDE_Count. The source rectangle is stretched to
// XL by YL.
void DrawHUDElement(UCanvas* Canvas, AHUD* HUD, INT Element, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL) {
  const FHUDElementRect& R = GHUDElements[Element];
  Canvas->SetPos(X, Y);
  Canvas->NativeDrawTile(HUD->HudAtlas, XL, YL, R.U, R.V, R.UL, R.VL);
}

// Any value outside 1 to 3 takes the worst colour.
FColor HUDEffectivenessColor(INT Effectiveness) {
  switch (Effectiveness) {
    case 3:
      return FColor(107, 147, 28, 255);
    case 2:
      return FColor(193, 188, 44, 255);
    case 1:
      return FColor(224, 95, 28, 255);
    default:
      return FColor(185, 48, 38, 255);
  }
}

// The thresholds are tested from the top down, each inclusive: 0.5 is still fair, while 0.45 falls
// to poor.
FColor HUDHealthColor(FLOAT Fraction, BYTE Alpha) {
  if (Fraction >= 0.8f)
    return FColor(107, 147, 28, Alpha);
  if (Fraction >= 0.5f)
    return FColor(193, 188, 44, Alpha);
  if (Fraction >= 0.3f)
    return FColor(223, 95, 28, Alpha);
  return FColor(185, 48, 38, Alpha);
}

// A dedicated server does not count, nor does a null Info.
UBOOL IsMultiplayerLevel(const ALevelInfo* Info) {
  return Info && (Info->NetworkMode == NM_ListenServer || Info->NetworkMode == NM_Client);
}

AActor* GetPlayerInfo(APawn* Pawn) { return Pawn && Pawn->Controller ? Pawn->Controller->PlayerInfo : nullptr; }

UBOOL IsHumanPlayerInfo(AActor* Info) {
  if (!Info)
    return 0;
  // A script bool is one bit of a shared DWORD, so the property's mask must be applied at its
  // offset.
  UBoolProperty* Bot = FindField<UBoolProperty>(Info->GetClass(), "bBot");
  return !Bot || !(*(DWORD*)((BYTE*)Info + Bot->Offset) & Bot->BitMask);
}

INT GetPlayerInfoInt(UObject* Info, const char* Name, INT Default) {
  UIntProperty* Property = Info ? FindField<UIntProperty>(Info->GetClass(), Name) : nullptr;
  return Property ? *(INT*)((BYTE*)Info + Property->Offset) : Default;
}

// Follows two links by name, Team and then its TeamIndex. A null team object also ends in -1,
// through the default of GetPlayerInfoInt.
INT GetPlayerInfoTeamIndex(AActor* Info) {
  UObjectProperty* Team = Info ? FindField<UObjectProperty>(Info->GetClass(), "Team") : nullptr;
  return Team ? GetPlayerInfoInt(*(UObject**)((BYTE*)Info + Team->Offset), "TeamIndex", -1) : -1;
}
