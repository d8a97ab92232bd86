// The soldier's fatigue: movement tires, rest recovers, and the squad's
// suppression and berserk state override both; the weapon hears the result.
#include "Core/Foundation/MathUtils.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "zulAI/Mind.h"
#include "zulAI/zulAINames.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"

namespace {

// Keeps Fatigue, a value that rises with movement and falls with recovery, up to date. Under the
// ordinary rules UpdateFatigue adds a movement cost, subtracts the recovery rate asked of script,
// and lets ClampFatigueSpecial apply the squad's state. Under the level's alternate rules movement
// costs nothing and suppression sets a floor instead. The squad queries go through SoldierUnit and
// answer zero when the mind has no unit.
UBOOL AlternateRules(const AActor* Actor) {
  return Actor->LevelInfo && (Actor->LevelInfo->LevelFlags & ALevelInfo::bAlternateFatigueRules);
}

}  // namespace

FLOAT AMind::eventGetFatigueRecoveryRate() {
  zulAI_RegisterNames();
  AMind_eventGetFatigueRecoveryRate_Parms Parms{0.f};
  RaiseScriptEvent(this, ZULAI_GetFatigueRecoveryRate, &Parms);
  return Parms.ReturnValue;
}

FLOAT AMind::GetSuppressionLevelAnalog() {
  AUnit* Unit = SoldierUnit();
  return Unit ? Unit->GetSuppressionLevelAnalog() : 0.f;
}

BYTE AMind::GetSuppressionLevel() {
  AUnit* Unit = SoldierUnit();
  return Unit ? Unit->GetSuppressionLevel() : 0;
}

INT AMind::IsBerserk() {
  AUnit* Unit = SoldierUnit();
  return Unit ? Unit->IsBerserk() : 0;
}

void AMind::UpdateFatigue(FLOAT DeltaTime) {
  // A mind without a pawn leaves its fatigue alone.
  if (!Pawn || !SoldierPawn)
    return;
  if (!AlternateRules(this)) {
    if (!Pawn->Acceleration.IsZero() || !Pawn->Velocity.IsZero()) {
      // The walk flag is tested before the sprint flag, so a pawn with both pays the walking rate.
      const FLOAT Rate = (Pawn->PawnFlags & APawn::bWalkSpeed)     ? SoldierPawn->WalkFatigueRate
                         : (Pawn->PawnFlags & APawn::bIsSprinting) ? SoldierPawn->SprintFatigueRate
                                                                    : SoldierPawn->RunFatigueRate;
      if (Enemy)
        IncreaseFatigueMovement(Rate, DeltaTime, Enemy);
      else
        IncreaseFatigue(Rate, DeltaTime);
    }
    DoFatigueRecovery(eventGetFatigueRecoveryRate(), DeltaTime);
  } else {
    DoFatigueRecovery(eventGetFatigueRecoveryRate(), DeltaTime);
    // Suppression keeps the soldier at least half as tired as suppressed.
    Fatigue = Max(Fatigue, Clamp(0.5f * GetSuppressionLevelAnalog(), 0.f, 1.f));
  }
  // IncreaseFatigue may already have sent the weapon a value from before recovery, so the final
  // one is sent here.
  if (Pawn && Pawn->Weapon)
    Pawn->Weapon->SetFatigue(Fatigue);
}

void AMind::IncreaseFatigueMovement(FLOAT Rate, FLOAT DeltaTime, AActor* Toward) {
  const FVector Moving = Pawn->Velocity.SafeNormal();
  const FVector ToEnemy = (Toward->Location - Pawn->Location).SafeNormal();
  // Moving across or away from the enemy gives 0 and the full rate; at 60 degrees the cosine 0.5
  // halves it, and straight at the enemy the cap leaves 1 percent.
  const FLOAT Cos = Clamp(ToEnemy | Moving, 0.f, 0.99f);
  IncreaseFatigue(Rate * (1.f - Cos), DeltaTime);
}

void AMind::IncreaseFatigue(FLOAT Rate, FLOAT DeltaTime) {
  Fatigue = Clamp(Fatigue + Rate * DeltaTime, 0.f, 1.f);
  if (Pawn && Pawn->Weapon)
    Pawn->Weapon->SetFatigue(Fatigue);
}

void AMind::DoFatigueRecovery(FLOAT Rate, FLOAT DeltaTime) {
  Fatigue -= Rate * DeltaTime;
  // Under the alternate rules the value may drop below 0 here; UpdateFatigue's Max lifts it back.
  if (!AlternateRules(this))
    ClampFatigueSpecial();
}

void AMind::ClampFatigueSpecial() {
  // Suppression is tested first, so a suppressed soldier is fully tired even when berserk.
  if (GetSuppressionLevel() != 0)
    Fatigue = 1.f;
  else if (IsBerserk())
    Fatigue = 0.f;
  else
    Fatigue = Clamp(Fatigue, 0.f, 1.f);
}
