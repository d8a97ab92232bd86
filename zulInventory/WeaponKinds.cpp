// The infantry weapon's lag and sway, the mounted machine gun's aim icon:
// script tables and natives.
#include "zulInventory/WeaponKinds.h"

#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Render/Material.h"

// Turns a weapon bone a little against the view's movement or, when zoomed, lets it sway at
// random, and draws an icon centred on a world point. AdjustWeaponAngle picks lag or sway on each
// call; both move the same LagOffset, which TurnBone then puts on the bone of the chosen mode. Lag
// moves by a fixed step per call, while sway follows the level's clock in segments with random
// targets. The exec functions unpack the script arguments for these methods.
IMPLEMENT_CLASS(AKettrowWeapon)
IMPLEMENT_CLASS(AWeapDEMG42_)

BEGIN_SCRIPT_LAYOUT(AKettrowWeapon)
  SCRIPT_PROPERTY(LagTarget, CPF_Transient)
  SCRIPT_PROPERTY(SwayStart, CPF_Transient)
  SCRIPT_PROPERTY(LagOffset, CPF_Transient)
  SCRIPT_PROPERTY(LastViewPitch, CPF_Transient)
  SCRIPT_PROPERTY(LastViewYaw, CPF_Transient)
  SCRIPT_PROPERTY(SwayYawRate, CPF_Transient)
  SCRIPT_PROPERTY(SwayRollRate, CPF_Transient)
  SCRIPT_PROPERTY(SwayYawSpeed, CPF_Transient)
  SCRIPT_PROPERTY(SwayRollSpeed, CPF_Transient)
  SCRIPT_PROPERTY(LagRollStep, CPF_Transient)
  SCRIPT_PROPERTY(LagYawStep, CPF_Transient)
  SCRIPT_PROPERTY(LastSwayUpdate, CPF_Transient)
  SCRIPT_PROPERTY(SwaySegmentStart, CPF_Transient)
  SCRIPT_PROPERTY(SwayMaxAccel, 0)
  SCRIPT_PROPERTY(SwaySegmentTime, 0)
  SCRIPT_PROPERTY(SwayScale, 0)
  SCRIPT_PROPERTY(LagBoneName, 0)
  SCRIPT_PROPERTY(SwayBoneName, 0)
  SCRIPT_BOOL(KettrowWeaponFlags, bNoSway, ThisClass::bNoSway, 0)
END_SCRIPT_LAYOUT(AKettrowWeapon)
BEGIN_SCRIPT_LAYOUT(AWeapDEMG42_)
  SCRIPT_PROPERTY(Crew, 0)
END_SCRIPT_LAYOUT(AWeapDEMG42_)

BEGIN_SCRIPT_NATIVE_FUNCTION(AKettrowWeapon, AdjustWeaponAngle, -1, 0)
  SCRIPT_PARM(SwayRange, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AKettrowWeapon, AdjustWeaponAngle, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AWeapDEMG42_, DrawTraceIcon, -1, 0)
  SCRIPT_PARM(Canvas, 0)
  SCRIPT_PARM(Unused, 0)
  SCRIPT_PARM(WorldLocation, 0)
  SCRIPT_PARM(Material, 0)
  SCRIPT_PARM(XL, 0)
  SCRIPT_PARM(YL, 0)
  SCRIPT_PARM(U, 0)
  SCRIPT_PARM(V, 0)
  SCRIPT_PARM(UL, 0)
  SCRIPT_PARM(VL, 0)
END_SCRIPT_NATIVE_FUNCTION(AWeapDEMG42_, DrawTraceIcon, -1)

FNativeEntry GzulInventoryAKettrowWeaponNatives[] = {
    MAP_NATIVE(AKettrowWeapon, execAdjustWeaponAngle)
    {nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulInventory, AKettrowWeapon)
FNativeEntry GzulInventoryAWeapDEMG42_Natives[] = {
    MAP_NATIVE(AWeapDEMG42_, execDrawTraceIcon)
    {nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulInventory, AWeapDEMG42_)

namespace {

// One offset moved by Step toward Target, held to +-Limit; a move toward 0
// that crosses it stops at 0.
INT StepToward(INT Value, INT Target, FLOAT Step, INT Limit) {
  // With a Target of 0, a Value of 30 and a Step of -50 give -20, which is past 0 and so becomes
  // 0. Without that stop the offset would swing from one side to the other and not settle.
  const INT Next = Clamp(appFastTruncate((FLOAT)Value + Step), -Limit, Limit);
  if (Target == 0 && ((Step < 0.f && Next < 0) || (Step > 0.f && Next > 0)))
    return 0;
  return Next;
}

// The lag of one axis: while the view turns, against the turn (Scale times
// its angle since it last stood still); while it stands, back to 0.
void LagAxis(AKettrowWeapon* Weapon, INT Current, INT Desired, INT& LastStill, INT& Target, FLOAT& Step,
             INT Offset, INT Scale) {
  if (Desired != Current) {
    // LastStill stays put during a turn, so Turn grows from where the turn began and not from the
    // last call. A Turn of 100 with a Scale of 4 asks for -400 before the clamp, and Step gets the
    // same sign as that target.
    const INT Turn = Weapon->AngleDiff(LastStill, Current);
    Target = Clamp(-Scale * Turn, -AKettrowWeapon::MaxLag, AKettrowWeapon::MaxLag);
    Step = Turn < 0 ? AKettrowWeapon::LagStep : -AKettrowWeapon::LagStep;
  } else {
    Target = 0;
    Step = Weapon->AngleDiff(0, Offset) > 0 ? -AKettrowWeapon::LagStep : AKettrowWeapon::LagStep;
    // Moved along while the view stands, so that the next turn is measured from here.
    LastStill = Current;
  }
}

}  // namespace

void AKettrowWeapon::TurnBone(FName Bone) {
  if (USkeletalMeshInstance* Instance = GetSkeletalInstance())
    Instance->SetBoneRotation(Bone, LagOffset, 0, 1.f);
}

// The roll's lag target is kept in LagTarget.Pitch, which leaves LagTarget.Roll to the sway;
// LagTarget.Yaw serves both.
void AKettrowWeapon::UpdateLag(AController* C, FLOAT Now) {
  // The pitch turn drives the roll offset, the yaw turn (four times) the yaw.
  LagAxis(this, C->Rotation.Pitch, C->DesiredRotation.Pitch, LastViewPitch, LagTarget.Pitch, LagRollStep,
          LagOffset.Roll, 1);
  LagAxis(this, C->Rotation.Yaw, C->DesiredRotation.Yaw, LastViewYaw, LagTarget.Yaw, LagYawStep, LagOffset.Yaw, 4);
  // Restarted on each lag update, so that time spent out of zoom does not count toward the first
  // sway segment's time limit.
  SwaySegmentStart = Now;
  if (LagOffset.Roll != LagTarget.Pitch)
    LagOffset.Roll = StepToward(LagOffset.Roll, LagTarget.Pitch, LagRollStep, MaxLag);
  if (LagOffset.Yaw != LagTarget.Yaw)
    LagOffset.Yaw = StepToward(LagOffset.Yaw, LagTarget.Yaw, LagYawStep, MaxLag);
  TurnBone(LagBoneName);
}

void AKettrowWeapon::UpdateSway(INT SwayRange, FLOAT Now) {
  const INT Range = Max(SwayRange, 0);
  // A new segment starts when both axes are on target or the time is up. The match must be exact,
  // so an offset that steps past its target goes on until the time limit.
  if ((LagOffset.Roll == LagTarget.Roll && LagOffset.Yaw == LagTarget.Yaw) ||
      Now - SwaySegmentStart > SwaySegmentTime) {
    if (Range == 0) {
      LagTarget.Roll = LagTarget.Yaw = 0;
    } else {
      // A Range of 100 gives -50 to 49 before SwayScale. The branch above keeps 0 out of the
      // remainder, where it would divide by zero.
      LagTarget.Roll = appFastTruncate(SwayScale * (FLOAT)(appRand() % Range - Range / 2));
      LagTarget.Yaw = appFastTruncate(SwayScale * (FLOAT)(appRand() % Range - Range / 2));
    }
    // A segment of no length moves at once rather than at an endless rate.
    const FLOAT Length = SwaySegmentTime > 0.f ? SwaySegmentTime : 1.f;
    SwayRollRate = (FLOAT)(LagTarget.Roll - LagOffset.Roll) / Length;
    SwayYawRate = (FLOAT)(LagTarget.Yaw - LagOffset.Yaw) / Length;
    SwaySegmentStart = Now;
    // Offsets are computed as start plus speed times elapsed time, so the start and its time must
    // change together. Otherwise the offset would jump.
    SwayStart = LagOffset;
  }
  // LastSwayUpdate stands still outside the sway, so the first step after a pause could be very
  // long; the cap holds it to 0.1.
  const FLOAT DeltaTime = Min(0.1f, Now - LastSwayUpdate);
  LastSwayUpdate = Now;
  const INT MaxChange = Min(appFastTruncate(SwayMaxAccel), Range);
  const FLOAT Elapsed = Now - SwaySegmentStart;
  auto Axis = [&](INT& Offset, INT Target, INT Start, FLOAT Rate, FLOAT& Speed) {
    if (Offset == Target)
      return;
    // The time step limits the change and then scales it again. With DeltaTime 0.05, MaxChange 40,
    // Rate 150 and Speed 0, Limit and Change are 20 and Speed becomes 10. Speed is kept between
    // segments, so a new target bends the movement gradually.
    const INT Limit = appFastTruncate(10.f * DeltaTime * (FLOAT)MaxChange);
    const INT Change = Clamp(appFastTruncate(Rate - Speed), -Limit, Limit);
    Speed += (FLOAT)appFastTruncate(10.f * DeltaTime * (FLOAT)Change);
    // A Range of 0 leaves no room but 0, so an axis that is off its target lands there in this
    // call.
    const INT Next = Clamp(appFastTruncate((FLOAT)Start + Speed * Elapsed), -Range, Range);
    Offset = Target == 0 && ((Speed < 0.f && Next < 0) || (Speed > 0.f && Next > 0)) ? 0 : Next;
  };
  Axis(LagOffset.Roll, LagTarget.Roll, SwayStart.Roll, SwayRollRate, SwayRollSpeed);
  Axis(LagOffset.Yaw, LagTarget.Yaw, SwayStart.Yaw, SwayYawRate, SwayYawSpeed);
  TurnBone(SwayBoneName);
}

void AKettrowWeapon::AdjustWeaponAngle(INT SwayRange) {
  AController* C = ResponsiblePawn ? ResponsiblePawn->Controller : nullptr;
  if (!C || !LevelInfo)
    return;
  const FLOAT Now = LevelInfo->ElapsedTime;
  // Zoomed with bNoSway set, neither branch runs and the offset keeps its last value.
  if (!(WeaponFlags & bZoomed))
    UpdateLag(C, Now);
  else if (!(KettrowWeaponFlags & bNoSway))
    UpdateSway(SwayRange, Now);
}

void AWeapDEMG42_::DrawTraceIcon(UCanvas* Canvas, const FVector& WorldLocation, UMaterial* Material, FLOAT XL,
                                 FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL) {
  if (!Canvas || !Material)
    return;
  const FVector Screen = Canvas->ScreenProject(WorldLocation);
  // The projected point is the tile's centre: at 320 with an XL of 32, the left edge is 304.
  const FLOAT X = Screen.X - XL / 2.f, Y = Screen.Y - YL / 2.f;
  Canvas->DrawTile(Material, X, Y, XL, YL, U, V, UL, VL, 0.f, Canvas->DrawColor.Plane(), FPlane(0.f, 0.f, 0.f, 0.f));
}

void AKettrowWeapon::execAdjustWeaponAngle(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_OPTX(SwayRange, 0);
  P_FINISH;
  AdjustWeaponAngle(SwayRange);
}

void AWeapDEMG42_::execDrawTraceIcon(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCanvas, Canvas);
  // Read although it is not used: arguments come in order, and without this WorldLocation would
  // receive its value.
  P_GET_STRUCT(FVector, Unused);
  P_GET_STRUCT(FVector, WorldLocation);
  P_GET_OBJECT(UMaterial, Material);
  P_GET_FLOAT(XL);
  P_GET_FLOAT(YL);
  P_GET_FLOAT(U);
  P_GET_FLOAT(V);
  P_GET_FLOAT(UL);
  P_GET_FLOAT(VL);
  P_FINISH;
  (void)Unused;
  // Tested after P_FINISH, so that the early return leaves the script code past the whole call.
  if (!Material) {
    Stack.Logf("execDrawTile: Missing Material");
    return;
  }
  DrawTraceIcon(Canvas, WorldLocation, Material, XL, YL, U, V, UL, VL);
}
