// Corner points: their cover from threats past the corner, the tank
// variant's cover bits, with natives and registration.
#include "zulBase/CornerPoint.h"

#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Pawn.h"

// Answers whether a corner shields a soldier from a threat, working on a ring of eight yaw
// sectors. A posture picks one byte of CoverBits, and each bit of that byte stands for one sector.
// When the byte alone does not cover the threat, the sector behind the corner may stand in for it,
// but not for a human-controlled pawn. The tank variant adds a script native that overwrites the
// three bytes these tests read.
IMPLEMENT_CLASS(ACornerPoint)
BEGIN_SCRIPT_LAYOUT(ACornerPoint)
  SCRIPT_BOOL(CornerFlags, bAimPositiveSide, ThisClass::bAimPositiveSide, 0)
  SCRIPT_PROPERTY(PeekLocation, 0)
END_SCRIPT_LAYOUT(ACornerPoint)
IMPLEMENT_CLASS(ATankCornerPoint)
SCRIPT_LAYOUT_EMPTY(ATankCornerPoint)

BEGIN_SCRIPT_NATIVE_FUNCTION(ACornerPoint, ProvidesCoverFrom, -1, 0)
  SCRIPT_PARM(ThreatLocation, 0)
  SCRIPT_PARM(Posture, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ACornerPoint, ProvidesCoverFrom, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(ATankCornerPoint, SetCoverBits, -1, 0)
  SCRIPT_PARM(Posture0Bits, 0)
  SCRIPT_PARM(Posture1Bits, 0)
  SCRIPT_PARM(Posture2Bits, 0)
END_SCRIPT_NATIVE_FUNCTION(ATankCornerPoint, SetCoverBits, -1)

FNativeEntry GzulBaseACornerPointNatives[] = {
    MAP_NATIVE(ACornerPoint, execProvidesCoverFrom)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, ACornerPoint)
FNativeEntry GzulBaseATankCornerPointNatives[] = {
    MAP_NATIVE(ATankCornerPoint, execSetCoverBits)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, ATankCornerPoint)

INT CoverSector(const FVector& Direction) { return ((Direction.Rotation().Yaw + 4096) & 0xFFFF) >> 13; }

namespace {

// A posture outside 0 to 2 yields an empty byte, so the tests find no cover instead of reading
// past the array.
BYTE CoverByteOf(const BYTE* CoverBits, INT Posture) { return Posture >= 0 && Posture < 3 ? CoverBits[Posture] : 0; }

// A null pawn counts as not human, so it gets the corner's help.
UBOOL IsHuman(APawn* Pawn) { return Pawn && Pawn->IsHumanControlled(); }

}  // namespace

// Takes the local backward vector into world space through its dot products with the rotated axes.
// At yaw 0 it points to yaw 32768, and (32768 + 4096) >> 13 gives sector 4.
INT ACornerPoint::BackSector() {
  const FCoords Axes = GMath.UnitCoords * Rotation;
  const FVector Back(-1.f, 0.f, 0.f);
  return CoverSector(FVector(Back | Axes.XAxis, Back | Axes.YAxis, Back | Axes.ZAxis));
}

UBOOL ACornerPoint::ProvidesCoverFrom(const FVector& ThreatLocation, INT Posture, APawn* Pawn) {
  const BYTE Cover = CoverByteOf(CoverBits, Posture);
  const INT Threat = CoverSector(ThreatLocation - Location);
  if (Cover & (1 << Threat))
    return 1;
  if (IsHuman(Pawn))
    return 0;
  // The corner helps only if its own backward sector is covered and touches the threat's: with
  // back sector 4, threats in sectors 3 and 5 qualify.
  const INT Back = BackSector();
  if (!(Cover & (1 << Back)))
    return 0;
  return AreNeighbourSectors(Threat, Back);
}

UBOOL ACornerPoint::ProvidesDoubleCoverFrom(const FVector& ThreatLocation, INT Posture, APawn* Pawn) {
  const BYTE Cover = CoverByteOf(CoverBits, Posture);
  // The same sum as CoverSector but with the fraction kept: the whole part is the sector, and .5
  // is its centre.
  const FLOAT F = (FLOAT)(((ThreatLocation - Location).Rotation().Yaw + 4096) & 0xFFFF) / 8192.f;
  const INT Threat = (INT)F;
  // The upper half of a sector leans to the next one, the lower half to the previous one, and & 7
  // wraps the ring. Yaw 3000 gives F = 0.87, so Threat 0 and Near 1; yaw -3000 gives 0.13, so Near
  // 7.
  const INT Near = (FLOAT)(Threat + 1) - F <= 0.5f ? (Threat + 1) & 7 : (Threat + 7) & 7;
  const UBOOL bThreat = (Cover & (1 << Threat)) != 0;
  const UBOOL bNear = (Cover & (1 << Near)) != 0;
  if (bThreat && bNear)
    return 1;
  if (!bThreat && !bNear)
    return 0;
  if (IsHuman(Pawn))
    return 0;
  const INT Back = BackSector();
  if (!(Cover & (1 << Back)))
    return 0;
  // The corner stands in for the uncovered one of the two sectors.
  return AreNeighbourSectors(bThreat ? Near : Threat, Back);
}

// Script passes no pawn, so its answer includes the corner's help.
void ACornerPoint::execProvidesCoverFrom(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, ThreatLocation);
  P_GET_INT(Posture);
  P_FINISH;
  *(DWORD*)Result = ProvidesCoverFrom(ThreatLocation, Posture, nullptr) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(ACornerPoint, -1, execProvidesCoverFrom)

void ATankCornerPoint::execSetCoverBits(FFrame& Stack, RESULT_DECL) {
  // The reads must follow the order of the script parameter table.
  P_GET_BYTE(Posture0Bits);
  P_GET_BYTE(Posture1Bits);
  P_GET_BYTE(Posture2Bits);
  P_FINISH;
  CoverBits[0] = Posture0Bits;
  CoverBits[1] = Posture1Bits;
  CoverBits[2] = Posture2Bits;
}
IMPLEMENT_FUNCTION(ATankCornerPoint, -1, execSetCoverBits)
