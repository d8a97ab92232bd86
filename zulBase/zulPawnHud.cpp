// The game pawn's label on the HUD: its unit tile in health colour or its
// name over its head, and the icon at one of its bones, each fading out a
// moment after script raised it.
#include <cmath>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Canvas/Canvas.h"
#include "zulBase/AIUnits.h"
#include "zulBase/HUDElements.h"
#include "zulBase/zulHUD.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulPlayerController.h"

namespace {

// Opaque until 0.5 s, then fading to nothing at 0.75 s (rounded, so 0.6 s
// gives 153 whatever the float steps leave).
BYTE FadeAlpha(FLOAT T) {
  if (T <= 0.5f)
    return 255;
  return (BYTE)Clamp(appRound(255.f * (1.f - (T - 0.5f) / 0.25f)), 0, 255);
}

// The eye of a game pawn with its walking bob; of other pawns their eye.
FVector BobbedEye(APawn* Pawn) {
  FVector Eye = Pawn->Location + FVector(0.f, 0.f, Pawn->LiveEyeHeight);
  if (AzulPawn* Game = Cast<AzulPawn>(Pawn))
    Eye += Game->WalkBob;
  return Eye;
}

// Where a bone of the pawn's skeleton lies; the pawn's location without a
// skeleton or the bone.
FVector BoneLocation(AAnimPawn* Pawn, FName Bone) {
  if (USkeletalMeshInstance* Instance = Pawn->GetSkeletalInstance()) {
    const INT Index = Instance->MatchRefBone(Bone);
    if (Index >= 0)
      return Instance->GetBoneCoords((DWORD)Index).Origin;
  }
  return Pawn->Location;
}

}  // namespace

void AzulPawn::DrawSelfForZULHud(UCanvas* Canvas, AHUD* InHUD, UFontInfo* FontInfo, INT Mode) {
  AzulHUD* HUD = Cast<AzulHUD>(InHUD);
  if (!Canvas || !HUD || !LevelInfo)
    return;
  AzulPawn* Viewer = Cast<AzulPawn>(HUD->ViewerPawn);
  AzulPlayerController* ViewerPC = Viewer ? Cast<AzulPlayerController>(Viewer->Controller) : nullptr;
  const FLOAT Now = LevelTime();
  const UBOOL bMultiplayer = IsMultiplayerLevel(LevelInfo);
  if (LastRenderedTime < Now)
    return;  // not drawn this frame
  if (!bMultiplayer && HudNameTime < 0.f && HudIconTime < 0.f)
    return;
  if (LevelInfo->GameInfo && LevelInfo->GameInfo->Difficulty >= 3.f)
    return;
  const FLOAT ScaleX = HUDIconScaleX(HUD), ScaleY = HUDIconScaleY(HUD);
  Canvas->DrawColor = FColor(255, 255, 255, 255);

  // The label's fade time: in multiplayer fixed by whether the viewer sees a
  // pawn it should know.
  AActor* Info = GetPlayerInfo(this);
  const UBOOL bHuman = IsHumanPlayerInfo(Info);
  FLOAT T = Now - HudNameTime;
  if (bMultiplayer) {
    APlayerController* Owner = HUD->GetPlayerController();
    UBOOL bShown;
    if (bHuman)
      bShown = TeamIndex == GetPlayerInfoTeamIndex(Owner ? Owner->PlayerInfo : nullptr) && !(Owner && Owner->Pawn == this);
    else
      bShown = Unit && ViewerPC && Unit->ParentUnit == ViewerPC->CommandedUnit;
    const UBOOL bAhead =
        Viewer && (Viewer->Rotation.Vector() | (BobbedEye(this) - BobbedEye(Viewer)).SafeNormal()) > 0.f;
    T = bShown && bAhead ? 0.1f : 1.f;
  }

  if (T < 0.75f) {
    const BYTE Alpha = FadeAlpha(T);
    FVector Offset = HudNameOffset;
    if (Viewer)
      Offset.Z = Max(Offset.Z, 0.06f * FDist(Viewer->Location, Location));
    const FVector Anchor = Canvas->ScreenProject(BoneLocation(this, HudNameBone) + Offset);
    UFont* SavedFont = Canvas->Font;
    Canvas->Font = HUD->LabelFont;
    const UBOOL bHumanName = bMultiplayer && bHuman;
    FString Text;
    if (!bMultiplayer)
      Text = eventGetCharacterRankName();
    else if (bHumanName)
      Text = eventGetHumanReadableName();
    FLOAT TextXL = 0.f, TextYL = 0.f;
    Canvas->NativeStrLen(Text, TextXL, TextYL, 0.9f, 0.9f);
    const UBOOL bCentre = !((AnimPawnFlags4 & bHudNameNoCentre) && !bHumanName);
    FLOAT X = Anchor.X, Y = Anchor.Y;
    if (Mode == 0) {
      if (Unit && !bHumanName) {
        if (bCentre) {
          X -= 0.5f * TextXL * ScaleX;
          Y -= 0.5f * (TextYL - 6.f) * ScaleY;
        }
        AUnit* ViewerUnit = Viewer ? Viewer->Unit : nullptr;
        const INT Selected = ViewerPC ? ViewerPC->SelectedSubUnit : -1;
        if (ViewerUnit && Selected >= 0 && Selected < Min<INT>(ViewerUnit->SubUnitCount, AUnit::MAX_SUBUNITS) &&
            ViewerUnit->SubUnits[Selected] && ViewerUnit->SubUnits[Selected] == Unit) {
          Canvas->DrawColor = HUDTextColor(Alpha);
          DrawHUDElement(Canvas, HUD, HUDE_SelectionFrame, X - 2.5f * ScaleX, Y - 2.5f * ScaleY, 21.f * ScaleX,
                         21.f * ScaleY);
        }
        // A script without a default health counts the pawn as whole while
        // it lives (no division by zero).
        const INT Full = eventGetDefaultHealth();
        const FLOAT Fraction = Full > 0 ? FLOAT(HitPoints) / FLOAT(Full) : (HitPoints > 0 ? 1.f : 0.f);
        Canvas->DrawColor = HUDHealthColor(Fraction, Alpha);
        DrawUnitTile(Canvas, HUD, appSaturatedTrunc(X), appSaturatedTrunc(Y), Unit);
      }
    } else {
      if (bCentre) {
        Canvas->DrawColor = HUDTextColor(Alpha);
        X -= (0.5f * TextXL - 20.f) * ScaleX;
        FLOAT BoxX = X, BoxY = Y, BoxXL = TextXL, BoxYL = TextYL;
        Canvas->DrawTextBounded(*Text, 0, 0, BoxX, BoxY, BoxXL, BoxYL, 0.9f, 0.9f, 0);
        if (!bMultiplayer && Unit) {
          Y += TextYL + 2.f;
          const FString Kind = Unit->eventGetUnitTypeName().Caps();
          FLOAT KindXL = 0.f, KindYL = 0.f;
          Canvas->NativeStrLen(Kind, KindXL, KindYL, 0.6f, 0.6f);
          BoxX = X;
          BoxY = Y;
          BoxXL = KindXL;
          BoxYL = KindYL;
          Canvas->DrawTextBounded(*Kind, 0, 0, BoxX, BoxY, BoxXL, BoxYL, 0.6f, 0.6f, 0);
        }
      }
      Canvas->Font = SavedFont;
    }
  }

  // The bone icon.
  const FLOAT IconT = Now - HudIconTime;
  if (Mode != 0 || HudIconTime < 0.f || IconT >= 0.75f)
    return;
  FVector Anchor = Canvas->ScreenProject(BoneLocation(this, HudIconBone));
  Anchor.X -= 32.f * HUD->TextScaleX;
  Anchor.Y -= 32.f * HUD->TextScaleY;
  Canvas->DrawColor = FColor(255, 255, 255, FadeAlpha(IconT));
  Canvas->SetPos(Anchor.X, Anchor.Y);
  Canvas->NativeDrawTile(HUD->HudIconMaterial, 64.f * ScaleX, 64.f * ScaleY, 0.f, 0.f, 64.f, 64.f);
}

void AzulPawn::DrawUnitTile(UCanvas* Canvas, AzulHUD* HUD, INT X, INT Y, AUnit* TileUnit) {
  if (!Canvas || !HUD || !TileUnit || TileUnit->TileKind >= 3)
    return;
  FLOAT Scale = 1.f;
  if (IsMultiplayerLevel(LevelInfo) && TileUnit->PulseTime > 0.f) {
    // A pulse without a length swells the tile fully.
    const FLOAT Fraction = TileUnit->PulseDuration > 0.f ? TileUnit->PulseTime / TileUnit->PulseDuration : 1.f;
    Scale = 1.f + Fraction * (TilePulseScale - 1.f);
    TilePulseSeen = Max(TilePulseSeen, TileUnit->PulseTime);
  }
  static const INT KindElements[3] = {HUDE_TileKind0, HUDE_TileKind1, HUDE_TileKind2};
  DrawHUDElement(Canvas, HUD, KindElements[TileUnit->TileKind], FLOAT(X), FLOAT(Y), 17.f * Scale, 17.f * Scale);
}
