// The HUD compass: the needle that turns at a limited rate and swings past
// after a large turn, the background and rose, and the objective beacons'
// markers and distance arcs.
#include <cmath>

#include "Core/Foundation/MathUtils.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Canvas.h"
#include "zulBase/zulBeacons.h"
#include "zulHUD/KettrowHUD.h"

namespace {

// Draws the compass in one call per frame: it first advances the needle toward the view yaw, then
// draws background and rose from the resulting CompassYaw, then the marker and arc of each visible
// beacon. The needle's state and the time of the last call live in the HUD object, so its speed
// depends on elapsed level time, not on frame rate. Waypoint searches and marker positions are
// also stored there, and frames between refreshes reuse them.
constexpr FLOAT NeedleRate = 30000.f;     // yaw units a second
constexpr FLOAT OvershootRate = 10000.f;  // yaw units a second
constexpr INT OvershootTurn = 1500;       // a larger turn swings past
constexpr INT SettledOvershoot = 200;     // a smaller swing settles
constexpr FLOAT ArcReach = 6000.f;        // beyond a beacon's radius by this, no arc

}  // namespace

void AKettrowHUD::DrawCompass(UCanvas* Canvas, INT Skip) {
  if (!ViewerPawn || Skip || !Canvas)
    return;
  const FLOAT Now = LevelInfo ? LevelInfo->ElapsedTime : 0.f;
  const FLOAT DeltaTime = Now - LastCompassTime;

  // The needle.
  const INT Target = ViewerPawn->GetViewRotation().Yaw & 0xFFFF;
  const INT Diff = AngleDiff(NeedleYaw, Target);
  // Remembers the widest gap since the last swing settled, because Diff itself has shrunk by the
  // time the needle arrives.
  LargestTurn = Max(LargestTurn, Abs(Diff));
  const bool bMoved = NeedleYaw != Target;
  // The step is limited by both the rate and the remaining turn, so the needle cannot pass its
  // target: in 0.02 seconds it turns at most 600 units, and a Diff of -400 gives exactly -400.
  const INT Step = Diff < 0 ? Max(appSaturatedTrunc(-NeedleRate * DeltaTime), Diff) : Min(appSaturatedTrunc(NeedleRate * DeltaTime), Diff);
  // The mask wraps the yaw: 65500 + 100 becomes 64.
  NeedleYaw = (NeedleYaw + Step) & 0xFFFF;
  if ((KettrowHUDFlags & bNeedleOvershoot) && NeedleYaw == Target) {
    if (Abs(OvershootTarget) < SettledOvershoot) {
      OvershootTarget = 0;
      KettrowHUDFlags &= ~bNeedleOvershoot;
      OvershootOffset = 0;
      LargestTurn = 0;
    } else {
      const INT Left = OvershootTarget - OvershootOffset;
      OvershootOffset += Left < 0 ? Max(appSaturatedTrunc(-OvershootRate * DeltaTime), Left - Step)
                                  : Min(appSaturatedTrunc(OvershootRate * DeltaTime), Left - Step);
      // At each end the swing reverses at half size: 1500, -750, 375, -187. The last is below
      // SettledOvershoot, so the next frame on target ends the swing.
      if (OvershootOffset == OvershootTarget)
        OvershootTarget = appSaturatedTrunc(FLOAT(OvershootTarget) * -0.5f);
    }
  }
  // Only the frame in which the needle arrives starts a swing; without bMoved a resting needle
  // would start one again and again. A largest turn of 5000 swings by 1000, and from 7500 on the
  // cap of 1500 holds.
  if (bMoved && NeedleYaw == Target && Diff != 0 && LargestTurn > OvershootTurn) {
    KettrowHUDFlags |= bNeedleOvershoot;
    const INT Amplitude = Min(LargestTurn / 5, OvershootTurn);
    OvershootTarget = Diff < 0 ? -Amplitude : Amplitude;
    OvershootSpeed = Diff < 0 ? -OvershootRate : OvershootRate;
  }
  CompassYaw = (NeedleYaw + OvershootOffset) & 0xFFFF;
  LastCompassTime = Now;
  // Pitch is left at 0, so looking up or down does not shift the markers.
  const FCoords Axes = GMath.UnitCoords / FRotator(0, CompassYaw, ViewerPawn->GetViewRotation().Roll);

  // Background and rose.
  const bool bUniform = (HUDFlags & bUniformIconScale) != 0;
  const FLOAT ScaleX = HUDIconScaleX(this), ScaleY = HUDIconScaleY(this);
  const FLOAT CornerX = bUniform ? CompassXUniform : CompassX;
  const FLOAT CornerY = bUniform ? CompassYUniform : CompassY;
  Canvas->DrawColor = FColor(26, 20, 14, 175);
  Canvas->SetPos(CornerX, CornerY);
  Canvas->NativeDrawTile(HudAtlas, 93.f * ScaleX, 93.f * ScaleY, 1.f, 1.f, 93.f, 93.f);
  Canvas->DrawColor = FColor(146, 141, 126, 255);
  Canvas->SetPos(CornerX, CornerY);
  const INT North = LevelInfo ? LevelInfo->NorthYaw : 0;
  Canvas->NativeDrawTileRotated(HudAtlas, 93.f * ScaleX, 93.f * ScaleY, 1.f, 94.f, 93.f, 93.f,
                                bUniform ? CornerX + 47.f * IconScale : CornerX + 0.5f * (93.f * ScaleX),
                                bUniform ? CornerY + 47.f * IconScale : CornerY + 0.5f * (93.f * ScaleY),
                                FRotator(0, (North - CompassYaw) & 0xFFFF, 0));

  // The beacons.
  APlayerController* PC = GetPlayerController();
  const bool bRefresh = WaypointRefreshTime < Now;
  if (bRefresh)
    WaypointRefreshTime = Now + 0.2f;
  // With bThrottleMarkers set, positions are recomputed about every 0.06 seconds, otherwise every
  // frame.
  const bool bRecompute = MarkerRefreshTime < Now || !(zulHUDFlags & bThrottleMarkers);
  const FVector ViewerFlat(ViewerPawn->Location.X, ViewerPawn->Location.Y, 0.f);
  for (INT i = 0; i < MaxCompassBeacons; i++) {
    AzulBeacons* Beacon = CompassBeacons[i];
    if (!Beacon || (Beacon->CompassFlags & AzulBeacons::bHiddenOnCompass) ||
        !(Beacon->BeaconFlags & AzulBeacons::bBeaconActive) || !Beacon->VisibleToPlayer(PC))
      continue;
    AActor* Waypoint = ClosestWaypoints[i];
    if (bRecompute && bRefresh) {
      // An empty answer hides the slot this frame and keeps the stored one.
      Waypoint = Beacon->FindClosestWaypoint(ViewerPawn);
      if (Waypoint)
        ClosestWaypoints[i] = Waypoint;
    }
    if (!Waypoint)
      continue;
    const FVector Where = Beacon->GetLocationForPlayer(PC);
    const FVector Offset = ViewerFlat - FVector(Where.X, Where.Y, 0.f);
    if (bRecompute) {
      // This points from the waypoint to the viewer, which is why the signs below look reversed: A
      // = -1 and B = 0 put the marker 50 scaled units above its centre.
      const FVector Toward = (ViewerFlat - FVector(Waypoint->Location.X, Waypoint->Location.Y, 0.f)).SafeNormal();
      const FLOAT A = Toward | Axes.XAxis, B = Toward | Axes.YAxis;
      // The factor converts radians to yaw units, about 65536 to a full turn.
      const INT Yaw = appSaturatedTrunc(10430.68597803597 * std::atan2(-A, B));
      MarkerX[i] = -B * 50.f * ScaleX + MarkerCentreX * ScaleX + CornerX;
      MarkerY[i] = A * 50.f * ScaleY + MarkerCentreY * ScaleY + CornerY;
      MarkerYaw[i] = FLOAT((Yaw + 65536 - 16386) & 0xFFFF);
    }
    const FLOAT Dist = Offset.Size();
    const FColor Marker = Beacon->GetMarkerColorForPlayer(PC);
    Canvas->DrawColor = FColor(Marker.R, Marker.G, Marker.B, 255);
    const INT Yaw = INT(MarkerYaw[i]);
    // Within the waypoint's radius the arrow disappears, and the arc below is drawn full.
    if (Dist > Waypoint->CollisionRadius) {
      Canvas->SetPos(MarkerX[i], MarkerY[i]);
      const bool bAlternative =
          (Beacon->CompassFlags & AzulBeacons::bAlternativeArrow) && !IsSkirmishPlayer(PC);
      const FLOAT W = MarkerWidth * ScaleX, H = MarkerHeight * ScaleY;
      Canvas->NativeDrawTileRotated(HudAtlas, W, H, bAlternative ? 73.f : 52.f, 208.f, MarkerWidth, MarkerHeight,
                                    MarkerX[i] + 0.5f * W, MarkerY[i] + 0.5f * H, FRotator(0, Yaw, 0));
    }
    if (!(Beacon->CompassFlags & AzulBeacons::bNoDistanceArc)) {
      Canvas->SetPos(CornerX + 1.f, CornerY + 1.f);
      const FVector Centre(CornerX + 1.f + 46.f * ScaleX, CornerY + 1.f + 46.f * ScaleY, 0.f);
      // Outside that radius the arc shrinks with distance: for a beacon radius of 500, a distance
      // of 3500 gives 1 - 3000 / 6000 = 0.5, and 6500 gives 0.
      const FLOAT Fraction =
          Dist <= Waypoint->CollisionRadius ? 1.f : 1.f - (Dist - Beacon->CollisionRadius) / ArcReach;
      RenderArc(HudAtlas, 94.f, 0.f, 49.f, 49.f, Centre, bUniform ? 46.f : 46.5f, 64, Yaw, Fraction,
                Canvas->DrawColor, this, Canvas);
    }
  }
  if (MarkerRefreshTime < Now)
    MarkerRefreshTime = Now + 0.06f;
}
