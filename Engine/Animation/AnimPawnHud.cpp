// The animated pawn's marker on the heads-up display: its rank name above
// its head or an icon over its chest, fading out shortly after the game
// shows it.
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Canvas/Canvas.h"

namespace {

// Fully shown for half a second, then gone over a quarter; 0 once gone.
INT MarkerAlpha(FLOAT Age) {
  if (Age <= 0.5f)
    return 255;
  if (Age >= 0.75f)
    return 0;
  // The middle of the fade, age 0.625, gives 255 * (1 - 0.125 / 0.25) = 127.5, cut to 127.
  return (INT)(255.f * (1.f - (Age - 0.5f) / 0.25f));
}

FVector EyePoint(APawn* Pawn) { return Pawn->Location + FVector(0.f, 0.f, Pawn->LiveEyeHeight) + Pawn->EyeBob; }

}  // namespace

void AAnimPawn::DrawSelfForZULHud(UCanvas* Canvas, AHUD* HUD, UFontInfo* Font, INT Mode) {
  // The name's time gates both modes: while HudNameTime is below 0, the icon is not drawn either,
  // whatever HudIconTime holds.
  if (!Canvas || !LevelInfo || HudNameTime < 0.f)
    return;
  const FLOAT Now = LevelTime();
  if (LastRenderedTime < Now)
    return;  // not drawn this frame
  if (LevelInfo->GameInfo && LevelInfo->GameInfo->Difficulty >= 3.f)
    return;
  Canvas->DrawColor = FColor(255, 255, 255, 255);
  FLOAT Age = Now - HudNameTime;
  APlayerController* PC = HUD ? HUD->GetPlayerController() : nullptr;
  if (PC && PC->Pawn) {
    const FVector ToThis = (EyePoint(this) - EyePoint(PC->Pawn)).SafeNormal();
    // Any age from 0.75 on skips the name block below. The icon has its own age, so this test does
    // not hide it.
    if ((PC->Pawn->Rotation.Vector() | ToThis) <= 0.f)
      Age = 1.f;  // behind the viewer: no name
  }
  USkeletalMeshInstance* Instance = GetSkeletalInstance();
  if (!Instance)
    return;
  if (Mode && Age < 0.75f) {
    const FVector Screen = Canvas->ScreenProject(BoneOrigin(Instance, HudNameBone) + HudNameOffset);
    // Age is below 0.75 here, so the alpha stays within 0 to 255 and fits the byte.
    Canvas->DrawColor = FColor(228, 220, 197, (BYTE)MarkerAlpha(Age));
    FString Text = eventGetCharacterRankName();
    FLOAT XL = 0.f, YL = 0.f;
    Canvas->NativeStrLen(Text, XL, YL, 0.9f, 0.9f);
    const FLOAT ScaleX = HUD ? HUD->TextScaleX : 1.f, ScaleY = HUD ? HUD->TextScaleY : 1.f;
    Canvas->PenX = ScaleX * (Screen.X - 0.5f * XL);
    Canvas->PenY = ScaleY * (Screen.Y - 0.5f * YL);
    FLOAT X = Screen.X, Y = Screen.Y, Width = 0.f, Height = 0.f;
    Canvas->DrawTextBounded(*Text, 1, 1, X, Y, Width, Height, 0.9f, 0.9f, 0);
  }
  const FLOAT IconAge = Now - HudIconTime;
  // A non-zero Mode ends here, after the name. The icon also needs a HUD, which supplies its
  // material and scales, while the name falls back to a scale of 1 without one.
  if (HudIconTime < 0.f || IconAge >= 0.75f || Mode || !HUD)
    return;
  FVector Screen = Canvas->ScreenProject(BoneOrigin(Instance, SpineBone1));
  // Moves from the projected chest point towards the tile's corner by 32, half of the 64-unit
  // icon, at the text scale.
  Screen.X -= 32.f * HUD->TextScaleX;
  Screen.Y -= 32.f * HUD->TextScaleY;
  Canvas->DrawColor = FColor(255, 255, 255, (BYTE)MarkerAlpha(IconAge));
  Canvas->PenX = Screen.X;
  Canvas->PenY = Screen.Y;
  // With the flag set, one scale serves both sides; otherwise width and height scale separately.
  // An IconScale of 0.5 draws the 64-unit icon 32 by 32.
  const UBOOL bUniform = (HUD->HUDFlags & AHUD::bUniformIconScale) != 0;
  const FLOAT XL = 64.f * (bUniform ? HUD->IconScale : HUD->IconScaleX);
  const FLOAT YL = 64.f * (bUniform ? HUD->IconScale : HUD->IconScaleY);
  Canvas->NativeDrawTile(HUD->HudIconMaterial, XL, YL, 0.f, 0.f, 64.f, 64.f);
}
