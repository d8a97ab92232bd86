// Instant fire: script tables and the shot.
#include "zulInventory/InstantFire.h"

#include <cmath>

#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Game/Level.h"
#include "zulBase/zulSVehicle.h"

IMPLEMENT_CLASS(AInstantFire)

BEGIN_SCRIPT_LAYOUT(AInstantFire)
  SCRIPT_PROPERTY(DamageType, 0)
  SCRIPT_PROPERTY(PlayerDamageMin, 0)
  SCRIPT_PROPERTY(PlayerDamageMax, 0)
  SCRIPT_PROPERTY(PlayerAltDamageMin, 0)
  SCRIPT_PROPERTY(PlayerAltDamageMax, 0)
  SCRIPT_PROPERTY(AIDamageMin, 0)
  SCRIPT_PROPERTY(AIDamageMax, 0)
  SCRIPT_PROPERTY(AIAltDamageMin, 0)
  SCRIPT_PROPERTY(AIAltDamageMax, 0)
  SCRIPT_PROPERTY(TraceRange, 0)
  SCRIPT_PROPERTY(Momentum, 0)
END_SCRIPT_LAYOUT(AInstantFire)

BEGIN_SCRIPT_NATIVE_FUNCTION(AInstantFire, DoTrace, -1, 0)
  SCRIPT_PARM(Start, 0)
  SCRIPT_PARM(Dir, 0)
  SCRIPT_OUT_PARM(HitLocation, 0)
  SCRIPT_OUT_PARM(HitNormal, 0)
END_SCRIPT_NATIVE_FUNCTION(AInstantFire, DoTrace, -1)

FNativeEntry GzulInventoryAInstantFireNatives[] = {
    MAP_NATIVE(AInstantFire, execDoTrace)
    {nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulInventory, AInstantFire)

namespace {

// Everything a bullet stops on: pawns, movers, level geometry, volumes,
// other actors, level-geometry actors, with materials, bone boxes and the
// trace-touch actors.
constexpr DWORD kShotTraceFlags = 0x310BF;
// The short trace that finds where an aim-assisted shot meets its target.
constexpr DWORD kAssistTraceFlags = 0xBF;
// Impacts that instant fire reports are of this kind.
constexpr BYTE kBulletImpact = 1;
constexpr FLOAT kImpactLift = 2.f;  // the impact sits this far off the surface
constexpr FLOAT kAimAssistWeight = 0.75f;

// Whether a hit on Actor is a surface: it makes an impact rather than hurt a
// soldier.
UBOOL IsSurfaceHit(AActor* Actor, UMaterial* Material, ALevelInfo* Info) {
  if (Actor == Info || (Actor->ActorFlags & AActor::bLevelGeometry))
    return 1;
  if (Actor->IsA(AAnimPawn::StaticClass()))
    return Actor->IsA(AzulSVehicle::StaticClass());
  return Material != nullptr;
}

UBOOL IsWater(AActor* Actor) {
  return Actor->IsA(APhysicsVolume::StaticClass()) &&
         (static_cast<APhysicsVolume*>(Actor)->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume);
}

}  // namespace

void AInstantFire::DoTrace(const FVector& Start, const FRotator& Dir, FVector& HitLocation, FVector& HitNormal) {
  ALevelInfo* Info = LevelInfo;
  if (!XLevel || !Info)
    return;
  APawn* Holder = ResponsiblePawn;
  AController* Controller = Holder ? Holder->Controller : nullptr;
  APlayerController* PC = Controller && Controller->IsAPlayerController()
                              ? static_cast<APlayerController*>(Controller)
                              : nullptr;
  AWeaponAttachment* Attachment =
      Weapon && Weapon->Attachment && Weapon->Attachment->IsA(AWeaponAttachment::StaticClass())
          ? static_cast<AWeaponAttachment*>(Weapon->Attachment)
          : nullptr;
  // The player's shots, or those of American soldiers, are counted.
  const UBOOL bHuman = Controller && (Controller->ControllerFlags & AController::bIsPlayer);
  INT* HitCounter = nullptr;
  if (bHuman) {
    Info->PlayerShotsFired++;
    HitCounter = &Info->PlayerShotsHit;
  } else if (Holder && Holder->TeamIndex == 1) {
    Info->AmericanShotsFired++;
    HitCounter = &Info->AmericanShotsHit;
  }

  // Under the pointer the shot takes the pointer's own direction unrounded
  // (a pointer never aimed has no direction, which would shorten the shot to
  // nothing).
  const FVector X =
      PC && !PC->AimDirection.IsZero() && PC->AimDirection.Rotation() == Dir ? PC->AimDirection : Dir.Vector();
  const FVector End = Start + X * TraceRange;
  FMemMark Mark(GMem);
  FCheckResult* First =
      XLevel->MultiLineCheck(GMem, End, Start, FVector(0.f, 0.f, 0.f), Info, kShotTraceFlags, this);
  APawn* AssistTarget = PC && PC->AimAssistStrength > kAimAssistWeight ? PC->AimAssistTarget : nullptr;

  AActor* Target = AssistTarget;
  FCheckResult* TargetHit = nullptr;  // the hit that found Target, if one did
  if (!First) {
    const FCheckResult Empty(1.f);
    HitLocation = Empty.Location;
    HitNormal = Empty.Normal;
    if (Attachment)
      Attachment->eventUpdateHit(nullptr, Empty.Location, Empty.Normal, nullptr, 0);
  } else {
    HitLocation = First->Location;
    HitNormal = First->Normal;
    AActor* Hit = First->Actor;
    if (Hit && Hit != Holder) {
      Target = Hit;
      TargetHit = First;
      if (IsSurfaceHit(Hit, First->Material, Info)) {
        if (Attachment)
          Attachment->eventUpdateHit(Hit, First->Location, First->Normal, First->Material, 0);
        // The third-person model shows its own impacts; without one the
        // level's manager does.
        else if (Info->ImpactManager)
          Info->ImpactManager->eventHandleBulletImpact(Hit, Holder, First->Material, 0, kBulletImpact,
                                                       First->Location + First->Normal * kImpactLift,
                                                       First->Normal.Rotation());
      } else if (IsWater(Hit)) {
        if (Attachment)
          Attachment->eventUpdateHit(Hit, First->Location, First->Normal, nullptr, 1);
        // The bullet goes on to what lies behind the surface.
        if (FCheckResult* Behind = (FCheckResult*)First->GetNext(); Behind && Behind->Actor) {
          Target = Behind->Actor;
          TargetHit = Behind;
        }
      }
    }
  }
  if (!Target)
    return;
  if (FireFlags & bNextShotHarmless) {
    FireFlags &= ~bNextShotHarmless;
    return;
  }
  // The aim assist takes the hit unless a soldier of its team was hit.
  if (AssistTarget && AssistTarget != Target &&
      !(Target->IsAPawn() && static_cast<APawn*>(Target)->TeamIndex == AssistTarget->TeamIndex)) {
    Target = AssistTarget;
    TargetHit = nullptr;
  }
  INT Damage = 0;
  if (Holder) {
    const UBOOL bAlt = (Info->LevelFlags2 & ALevelInfo::bAlternateDamage) != 0;
    const FLOAT Min = bHuman ? (bAlt ? PlayerAltDamageMin : PlayerDamageMin) : (bAlt ? AIAltDamageMin : AIDamageMin);
    const FLOAT Max = bHuman ? (bAlt ? PlayerAltDamageMax : PlayerDamageMax) : (bAlt ? AIAltDamageMax : AIDamageMax);
    const INT Base = appFastTruncate(Min + (Max - Min) * appFrand());
    Damage = (INT)std::ceil((FLOAT)Base * DamageScale);
  }
  FVector DamageLocation = TargetHit ? TargetHit->Location : Target->Location;
  FName HitName = TargetHit ? TargetHit->BoneName : FName(NAME_None);
  if (!TargetHit) {
    // Find where a shot along the assist's aim meets the target.
    const FVector Aim = PC ? PC->AimAssistRotation.Vector() : X;
    const FLOAT Reach =
        FVector(Target->CollisionRadius, Target->CollisionRadius, Target->CollisionHeight).Size() + 0.1f;
    FCheckResult Hit(1.f);
    XLevel->SingleLineCheck(Hit, this, Target->Location, Target->Location - Aim * Reach, kAssistTraceFlags);
    if (Hit.Actor == Target) {
      DamageLocation = Hit.Location;
      HitName = Hit.BoneName;
    } else {
      HitName = NAME_None;
    }
  }
  Target->eventTakeDamage(Damage, Holder, DamageLocation, X * Momentum, DamageType, HitName);
  if (HitCounter)
    ++*HitCounter;
}

void AInstantFire::execDoTrace(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Start);
  P_GET_STRUCT(FRotator, Dir);
  P_GET_STRUCT_REF(FVector, HitLocation);
  P_GET_STRUCT_REF(FVector, HitNormal);
  P_FINISH;
  DoTrace(Start, Dir, *HitLocation, *HitNormal);
}
