// The soldier's panel at the HUD compass: the player's silhouette in health
// colour, the fire teams of the player's unit around the compass by their
// direction (or in fixed slots) with heading arrows and the selection frame,
// the counter box of one game mode, and behind "STAT PLAYER" the
// warning-shot protection timers.
#include <cmath>

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Game/Level.h"
#include "zulBase/AIUnits.h"
#include "zulBase/HUDElements.h"
#include "zulBase/zulHUD.h"
#include "zulBase/zulPlayerController.h"
#include "zulBase/zulSVehicle.h"
#include "zulCharacters/KettrowPawn.h"

namespace {

// Draws in the compass's own units, which a small frame helper turns into screen positions, so one
// set of layout numbers serves every icon scale. The main method draws either the counter text or
// the whole panel, back to front, and calls the marker method once per fire team. Markers placed
// by direction may be cached on the pawn; the main method moves the refresh time forward only
// after all markers are drawn, so they share one decision per frame. The timer text works from the
// pawn's warning-shot times and two static start times, which it also updates while drawing.
constexpr FLOAT MarkerRefreshInterval = 0.06f;  // seconds between recomputed markers while throttled

// The panel's frame: the compass corner and the icon scale per axis.
struct FPanelFrame {
  FLOAT CornerX, CornerY, ScaleX, ScaleY;
  // Corner and scale both depend on the HUD's uniform-scale flag, so a frame is built anew for
  // each draw rather than kept.
  explicit FPanelFrame(AzulHUD* HUD) {
    const bool bUniform = (HUD->HUDFlags & AHUD::bUniformIconScale) != 0;
    CornerX = bUniform ? HUD->CompassXUniform : HUD->CompassX;
    CornerY = bUniform ? HUD->CompassYUniform : HUD->CompassY;
    ScaleX = HUDIconScaleX(HUD);
    ScaleY = HUDIconScaleY(HUD);
  }
  // Offsets are scaled, the corner is not: with a corner at 500 and a scale of 2, an offset of 44
  // lands at 588.
  FLOAT X(FLOAT InX) const { return CornerX + InX * ScaleX; }
  FLOAT Y(FLOAT InY) const { return CornerY + InY * ScaleY; }
};

}  // namespace

void AKettrowPawn::DrawZULHud(UCanvas* Canvas, AHUD* InHUD, UFontInfo* FontInfo, INT Mode) {
  AzulPlayerController* PC = Cast<AzulPlayerController>(Controller);
  AzulHUD* HUD = Cast<AzulHUD>(InHUD);
  // Only a soldier held by a game player controller gets a panel. A controller without a game pawn
  // passes this test, and then the fire teams and the counter are left out.
  if (!Canvas || !PC || !HUD || !LevelInfo)
    return;
  AzulPawn* Viewer = Cast<AzulPawn>(PC->Pawn);
  AUnit* ViewerUnit = Viewer ? Viewer->Unit : nullptr;
  Canvas->DrawColor = FColor(255, 255, 255, 255);
  const FPanelFrame Frame(HUD);
  const FLOAT Now = LevelTime();
  const FLOAT SafeLeft = FLOAT(Canvas->SafeAreaX);
  const FLOAT SafeBottom = FLOAT(Canvas->SafeAreaY + Canvas->SafeAreaHeight);
  const UBOOL bCounter = PC->GameStatus.GameMode == 1 && LevelInfo->NetworkMode != NM_DedicatedServer && Viewer;
  // How far the viewer's unit's pulse has come, 0 to 1.
  const FLOAT Pulse =
      ViewerUnit && ViewerUnit->PulseDuration != 0.f ? Clamp(TilePulseSeen / ViewerUnit->PulseDuration, 0.f, 1.f) : 0.f;

  if (Mode != 0) {
    if (!bCounter)
      return;
    UFont* SavedFont = Canvas->Font;
    Canvas->Font = HUD->CounterFont;
    // The text brightens with the pulse, from 192 at rest to 255 at its peak.
    Canvas->DrawColor = HUDTextColor(BYTE(192.f + 63.f * Pulse));
    APlayerController* Owner = HUD->GetPlayerController();
    if (AActor* Info = Owner ? Owner->PlayerInfo : nullptr) {
      const FString Text = FString::Printf("%d", GetPlayerInfoInt(Info, "Score", 0));
      FLOAT XL = 0.f, YL = 0.f;
      Canvas->NativeStrLen(Text, XL, YL, 0.f, 0.f);
      if (HUD->HUDFlags & AHUD::bUniformIconScale) {
        // Taking the text width off before scaling keeps the right edge at 155 units, so longer
        // numbers grow to the left.
        Canvas->SetPos(SafeLeft + (155.f - XL) * HUD->IconScale, SafeBottom - 57.f * HUD->IconScale);
        Canvas->NativeDrawText(Text, 0, HUD->IconScale, HUD->IconScale);
      } else {
        Canvas->SetPos(SafeLeft + (155.f - XL) * HUD->IconScaleX, SafeBottom - 53.f * HUD->IconScaleY);
        Canvas->NativeDrawText(Text, 0, HUD->TextScaleX, HUD->TextScaleY);
      }
    }
    // The canvas is shared with whatever draws next, so the font is put back, also when there was
    // no score to draw.
    Canvas->Font = SavedFont;
    return;
  }

  // The player's silhouette and the two fixed slots' backgrounds.
  Canvas->DrawColor = HUDHealthColor(FLOAT(HitPoints) / 100.f, 255);
  DrawHUDElement(Canvas, HUD, (PawnFlags & bCrouched) ? HUDE_SoldierCrouching : HUDE_SoldierStanding, Frame.X(44.f),
                 Frame.Y(22.f), 25.f * Frame.ScaleX, 46.f * Frame.ScaleY);
  Canvas->DrawColor = FColor(0, 0, 0, 102);
  DrawHUDElement(Canvas, HUD, HUDE_SlotBackground, Frame.X(26.f), Frame.Y(26.f), 17.f * Frame.ScaleX,
                 17.f * Frame.ScaleY);
  DrawHUDElement(Canvas, HUD, HUDE_SlotBackground, Frame.X(26.f), Frame.Y(48.f), 17.f * Frame.ScaleX,
                 17.f * Frame.ScaleY);

  // The fire teams, the selected one last so it lies on top.
  Canvas->DrawColor = HUDTextColor(255);
  if (ViewerUnit && ViewerUnit->SubUnitCount > 0) {
    // Caps the loop at the size of the sub-unit table, whatever count the unit reports.
    const INT Count = Min<INT>(ViewerUnit->SubUnitCount, AUnit::MAX_SUBUNITS);
    for (INT i = 0; i < Count; i++)
      if (i != PC->SelectedSubUnit)
        DrawCompassUnit(Canvas, HUD, Mode, i);
    // The selected index is not checked here; DrawCompassUnit returns at once for one outside the
    // table or for an empty slot.
    DrawCompassUnit(Canvas, HUD, Mode, PC->SelectedSubUnit);
  }
  // Must stay after the markers. Moved ahead of them, the time would already lie in the future
  // when they test it, and throttled markers would keep their old places. Drawn at 10.00, they
  // hold until the first frame after 10.06.
  if (CompassRefreshTime < Now)
    CompassRefreshTime = Now + MarkerRefreshInterval;

  if (bCounter) {
    Canvas->DrawColor = FColor(26, 20, 14, 51);
    DrawHUDElement(Canvas, HUD, HUDE_CounterBox, SafeLeft + 120.f * Frame.ScaleX, SafeBottom - 46.f * Frame.ScaleY,
                   65.f * Frame.ScaleX, 31.f * Frame.ScaleY);
    // The icon swings wider than the counter text, from 51 at rest to 255 at the peak of the
    // pulse.
    Canvas->DrawColor = HUDTextColor(BYTE(51.f + 204.f * Pulse));
    DrawHUDElement(Canvas, HUD, HUDE_SoldierStanding, SafeLeft + 165.f * Frame.ScaleX,
                   SafeBottom - 42.f * Frame.ScaleY, 12.5f * Frame.ScaleX, 23.f * Frame.ScaleY);
  }
  if (XLevel && XLevel->bStatPlayer)
    DrawProtectionTimers(Canvas, HUD);
}

void AKettrowPawn::DrawCompassUnit(UCanvas* Canvas, AzulHUD* HUD, INT Mode, INT Index) {
  AzulPlayerController* PC = Cast<AzulPlayerController>(Controller);
  AzulPawn* Viewer = PC ? Cast<AzulPawn>(PC->Pawn) : nullptr;
  AUnit* ViewerUnit = Viewer ? Viewer->Unit : nullptr;
  if (!Canvas || !HUD || Index < 0 || Index >= AUnit::MAX_SUBUNITS || !ViewerUnit)
    return;
  AUnit* Sub = ViewerUnit->SubUnits[Index];
  // Sub-units without members, or hidden by their flag, leave no marker and do not touch the
  // cached positions.
  if (!Sub || Sub->MemberCount <= 0 || (Sub->UnitFlags & AUnit::bHiddenOnCompass))
    return;
  const FPanelFrame Frame(HUD);
  const FColor Effectiveness = HUDEffectivenessColor(Sub->GetUnitEffectiveness());
  const UBOOL bSelected = Index == PC->SelectedSubUnit;
  const INT Slot = Sub->CompassSlot;

  if (Sub->UnitFlags & AUnit::bFixedCompassSlot) {
    if (Slot != 1 && Slot != 2)
      return;
    // The second slot lies 22 units below the first, matching the two backgrounds at 26 and 48
    // that the panel has already drawn.
    const FLOAT Row = Slot == 1 ? 0.f : 22.f;
    if (bSelected) {
      Canvas->DrawColor = HUDTextColor(255);
      DrawHUDElement(Canvas, HUD, HUDE_SelectionFrame, Frame.X(24.5f), Frame.Y(24.5f + Row), 21.f * Frame.ScaleX,
                     21.f * Frame.ScaleY);
    }
    Canvas->DrawColor = Effectiveness;
    DrawUnitTile(Canvas, HUD, appSaturatedTrunc(Frame.X(27.f)), appSaturatedTrunc(Frame.Y(27.f + Row)), Sub);
    return;
  }

  // Placed by direction; a sub-unit with a compass slot keeps its place
  // between refreshes while the HUD throttles markers.
  const UBOOL bHasCache = Slot >= 1 && Slot <= NumCompassSlots;
  // Cached values are used only when all three hold: the refresh time has not passed, the slot is
  // 1 to 3 and so has a cache entry, and the HUD throttles. A sub-unit without such a slot is
  // worked out afresh every frame.
  const UBOOL bRecompute = !(CompassRefreshTime >= LevelTime() && bHasCache && (HUD->zulHUDFlags & AzulHUD::bThrottleMarkers));
  FVector X, Y, Z;
  // Yaw alone is used, so both axes stay level and the marker's distance from the centre does not
  // change with pitch.
  GetAxes(FRotator(0, HUD->CompassYaw, 0), X, Y, Z);
  FLOAT PX, PY;
  if (bRecompute) {
    AzulSVehicle* Riding = Cast<AzulSVehicle>(Base);
    FVector D = X;
    // A sub-unit in the vehicle the soldier rides, with this tile kind, is shown straight ahead,
    // as the direction to its centroid would mean little at such short range.
    if (!(Riding && Riding == Sub->Vehicle && Sub->TileKind == 2)) {
      D = Sub->GetUnitCentroid() - Location;
      D.Z = 0.f;
    }
    const FVector U = D.SafeNormal();
    // Projects the direction on the compass axes; screen Y grows downward, hence the minus below.
    // Straight ahead gives (36, -3), directly right (76, 37), and a zero direction the centre (36,
    // 37).
    PX = 36.f + 40.f * (U | Y);
    PY = 37.f - 40.f * (U | X);
    if (bHasCache) {
      CompassSlotX[Slot - 1] = PX;
      CompassSlotY[Slot - 1] = PY;
    }
  } else {
    PX = CompassSlotX[Slot - 1];
    PY = CompassSlotY[Slot - 1];
  }

  // The vehicle's heading arrow.
  if (Sub->Vehicle && !(HUD->HUDFlags & AHUD::bUniformIconScale)) {
    // The same 2.5 offset as the tile drawn at the end, so the arrow circles the tile's corner
    // point and not the frame's.
    const FLOAT AX = PX + 2.5f, AY = PY + 2.5f;
    FLOAT QX, QY;
    INT Yaw;
    if (bRecompute) {
      const FVector V = FRotator(0, Sub->Vehicle->Rotation.Yaw, 0).Vector();
      // A selected marker pushes its arrow further out, leaving room for the frame. With cached
      // values, a change of selection moves the arrow only at the next recompute.
      const FLOAT S = bSelected ? 10.75f : 8.5f;
      // Converts the angle to rotation units, 65536 to a turn, and shifts it so that a vehicle
      // heading along the compass gets nearly no rotation: 16384 + 49150 = 65534. Heading right
      // gives 32768 + 49150, masked to 16382, about a quarter turn.
      Yaw = (appSaturatedTrunc(std::atan2(V | X, -(V | Y)) * 10430.68597803597) + 49150) & 65535;
      QX = 3.4f + AX + S * (V | Y);
      QY = 4.4f + AY - S * (V | X);
      if (bHasCache) {
        CompassArrowX[Slot - 1] = QX;
        CompassArrowY[Slot - 1] = QY;
        CompassArrowYaw[Slot - 1] = FLOAT(Yaw);
      }
    } else {
      QX = CompassArrowX[Slot - 1];
      QY = CompassArrowY[Slot - 1];
      Yaw = appSaturatedTrunc(CompassArrowYaw[Slot - 1]);
    }
    Canvas->DrawColor = bSelected ? HUDTextColor(255) : Effectiveness;
    const FHUDElementRect& Arrow = GHUDElements[HUDE_HeadingArrow];
    Canvas->SetPos(Frame.X(QX), Frame.Y(QY));
    // The two positions before the rotator are the pivot, close to the middle of the 9 by 7 arrow,
    // so it turns in place.
    Canvas->NativeDrawTileRotated(HUD->HudAtlas, 9.f * Frame.ScaleX, 7.f * Frame.ScaleY, Arrow.U, Arrow.V, Arrow.UL,
                                  Arrow.VL, Frame.X(QX + 4.4f), Frame.Y(QY + 3.4f), FRotator(0, Yaw, 0));
  }
  if (bSelected) {
    // Drawn after the arrow and before the tile, so the tile stays on top of the frame.
    Canvas->DrawColor = HUDTextColor(255);
    DrawHUDElement(Canvas, HUD, HUDE_SelectionFrame, Frame.X(PX), Frame.Y(PY), 21.f * Frame.ScaleX,
                   21.f * Frame.ScaleY);
  }
  Canvas->DrawColor = Effectiveness;
  DrawUnitTile(Canvas, HUD, appSaturatedTrunc(Frame.X(PX + 2.5f)), appSaturatedTrunc(Frame.Y(PY + 2.5f)), Sub);
}

void AKettrowPawn::DrawProtectionTimers(UCanvas* Canvas, AzulHUD* HUD) {
  const FLOAT Now = LevelTime();
  FLOAT First = 0.f, Second = 0.f;
  // The repeat timer as it runs once the mark has passed.
  auto RepeatLeft = [&] {
    // Shows the full repeat time until the short start time has passed, then what is left since
    // the mark, held between 0 and the full time.
    return Now > fLocalShortTimerStart ? Clamp(WarningShotMark + WarningShotRepeat - Now, 0.f, WarningShotRepeat)
                                       : WarningShotRepeat;
  };
  // No warning shot yet, or its window has run out: both timers show full. The start times follow
  // the clock on each draw and stay put once a shot begins.
  if (WarningShotStart < 0.00001f || Now > WarningShotStart + WarningShotWindow) {
    First = WarningShotLead;
    Second = WarningShotRepeat;
    fLocalLongTimerStart = Now;
    // Delays the repeat timer by the difference of the two lengths. With a lead of 10 and a repeat
    // of 4, a draw at 100 sets 106, so both would end at 110.
    fLocalShortTimerStart = Now + (WarningShotLead - WarningShotRepeat);
  } else if (Now < WarningShotStart + WarningShotLead) {
    First = Clamp(WarningShotStart + WarningShotLead - Now, 0.f, WarningShotLead);
    Second = RepeatLeft();
  } else if (Now < WarningShotMark + WarningShotRepeat) {
    // The lead is over, so First stays 0 and the repeat time alone protects.
    Second = RepeatLeft();
  } else {
    // Keeps the short start time at the present while the repeat has run out. Second stays 0
    // during the gap and shows full again after it.
    fLocalShortTimerStart = Now;
    if (Now >= WarningShotMark + WarningShotRepeat + WarningShotGap)
      Second = WarningShotRepeat;
  }

  TArray<FString> Lines;
  Lines.AddItem(FString::Printf("1st Remaining: %f", First));
  // The exact comparison works because First is either left at its initial 0 or clamped to it.
  if (First == 0.f)
    Lines.AddItem(FString::Printf("Time until 1st reset: %f", fLocalLongTimerStart + WarningShotWindow - Now));
  Lines.AddItem(FString::Printf("2nd Remaining: %f", Second));
  // The first timer takes precedence, so the second is named only once the first has reached 0.
  Lines.AddItem(First != 0.f    ? FString("[PROTECTED]: First Timer")
                : Second != 0.f ? FString("[PROTECTED]: Second Timer")
                                : FString("[UNPROTECTED]"));
  Canvas->DrawColor = HUDTextColor(255);
  FLOAT Above = 300.f;  // how far above the safe bottom the line starts, before the icon scale
  for (INT i = 0; i < Lines.Num(); i++) {
    FLOAT XL = 0.f, YL = 0.f;
    Canvas->NativeStrLen(Lines(i), XL, YL, HUD->TextScaleX, HUD->TextScaleY);
    Canvas->SetPos(FLOAT(Canvas->SafeAreaX), FLOAT(Canvas->SafeAreaY + Canvas->SafeAreaHeight) - Above * HUD->IconScaleY);
    Canvas->NativeDrawText(Lines(i), 0, HUD->TextScaleX, HUD->TextScaleY);
    // Each line sits lower by its own height plus 10: with a height of 20, lines start at 300, 270
    // and 240 above the bottom.
    Above -= YL + 10.f;
  }
}
