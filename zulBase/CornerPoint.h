// Corner points (package "zulBase"): navigation points at the corners of walls
// that cover a soldier just behind them from threats on the far side, tell
// the perception where to aim suppressive fire and where a soldier peeks
// from; and the tank variant whose cover bits script sets. Main thread only.
#pragma once

#include "Engine/Actors/NavigationPoint.h"

struct ACornerPoint_execProvidesCoverFrom_Parms {
  FVector ThreatLocation;
  INT Posture;
  DWORD ReturnValue;  // a script bool
};
struct ATankCornerPoint_execSetCoverBits_Parms {
  BYTE Posture0Bits;
  BYTE Posture1Bits;
  BYTE Posture2Bits;
};

class ACornerPoint : public ANavigationPoint {
  DECLARE_CLASS(ACornerPoint, ANavigationPoint, 0, "zulBase")

public:
  static constexpr DWORD bAimPositiveSide = 0x80000000u;  // suppressive fire aims at yaw + 16384
  DWORD CornerFlags;
  FVector PeekLocation;  // where a soldier at the corner looks from

  virtual ~ACornerPoint() { ConditionalDestroy(); }
  void PostEditChange() override {}
  // Plain cover of the posture's byte, or the corner's: a threat in a sector
  // next to the corner's backward sector, when that sector is covered (not
  // for a human-controlled Pawn).
  UBOOL ProvidesCoverFrom(const FVector& ThreatLocation, INT Posture, APawn* Pawn) override;
  // Cover from the threat's sector and from its neighbour nearer the
  // threat's exact direction, with the corner's help as above.
  UBOOL ProvidesDoubleCoverFrom(const FVector& ThreatLocation, INT Posture, APawn* Pawn) override;
  // The sector of the corner's backward direction.
  INT BackSector();

  DECLARE_FUNCTION(execProvidesCoverFrom);
};

class ATankCornerPoint : public ACornerPoint {
  DECLARE_CLASS(ATankCornerPoint, ACornerPoint, 0, "zulBase")

public:
  virtual ~ATankCornerPoint() { ConditionalDestroy(); }
  DECLARE_FUNCTION(execSetCoverBits);
};

// The yaw sector (0..7) of a direction; sector 0 is centred on yaw 0.
INT CoverSector(const FVector& Direction);
// Whether two sectors lie next to each other on the ring of eight.
inline UBOOL AreNeighbourSectors(INT A, INT B) { return ((A + 1) & 7) == B || ((B + 1) & 7) == A; }

extern FNativeEntry GzulBaseACornerPointNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, ACornerPoint)
extern FNativeEntry GzulBaseATankCornerPointNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, ATankCornerPoint)
