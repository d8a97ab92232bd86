// Hearing: who is offered a sound that an actor plays, the distance test, the
// values each hearing event receives, and the choice between two players that
// share one screen (and one listener).
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"

// Only the value 1 turns on the two-player choice in SplitScreenFriendlyCheckHearSound; with
// another value each viewport's player is offered the sound.
BYTE gGoodSplitScreenSound = 1;

BEGIN_SCRIPT_EVENT(AController, AIHearSound, 0)
  SCRIPT_PARM(Actor, 0)
  SCRIPT_PARM(Id, 0)
  SCRIPT_PARM(S, 0)
  SCRIPT_PARM(SoundLocation, 0)
  SCRIPT_PARM(Parameters, 0)
  SCRIPT_BOOL_PARM(bAttenuate, 0)
END_SCRIPT_EVENT(AController, AIHearSound)

namespace {

// Where a sound is heard from: its source, or a weapon's holder.
FVector SoundSourceLocation(AActor* Source) {
  // Source is dereferenced unchecked, so callers test it for null first. A weapon without a
  // ResponsiblePawn is heard from its own Location.
  if (Source->IsA(AWeapon::StaticClass()) && Source->ResponsiblePawn)
    return Source->ResponsiblePawn->Location;
  return Source->Location;
}

}  // namespace

UBOOL AController::CanHearSound(FVector HearerLocation, AActor* Source, FLOAT Radius) {
  // A sound without a source has no distance to be out of.
  if (!Source)
    return 1;
  // Radius counts in hundreds of units: 8 reaches 800. Both sides of the test are squared, which
  // spares a square root, and a hearer exactly at the range is out of it.
  const FLOAT Range = 100.f * Radius;
  return (HearerLocation - SoundSourceLocation(Source)).SizeSquared() < Range * Range;
}

UBOOL AController::CheckHearSound(AActor* Source, INT Id, USound* Sound, FVector Parameters, FLOAT Radius,
                                  INT bAttenuate, INT, INT, FName) {
  // The pawn test comes first because the distance test reads its Location. Distance counts here
  // whatever bAttenuate says, unlike in the player's version.
  if (!Pawn || !IsProbing(ENGINE_AIHearSound) || !CanHearSound(Pawn->Location, Source, Radius))
    return 0;
  // Only Y is scaled, by the same 100 as in CanHearSound: (0.5, 8, 1) arrives as (0.5, 800, 1).
  eventAIHearSound(Source, Id, Sound, Pawn->Location, FVector(Parameters.X, 100.f * Parameters.Y, Parameters.Z),
                   bAttenuate ? 1 : 0);
  return 1;
}

void AController::eventAIHearSound(AActor* Source, INT Id, USound* Sound, FVector SoundLocation, FVector Parameters,
                                   DWORD bAttenuate) {
  AController_eventAIHearSound_Parms Parms{Source, Id, Sound, SoundLocation, Parameters,
                                           bAttenuate ? 0x80000000u : 0u};
  RaiseScriptEvent(this, ENGINE_AIHearSound, &Parms);
}

// Nonzero means the sound belongs neither to this controller nor to its view target or something
// the target owns. With a view target, a null Source counts as filtered too, at distance 0.
UBOOL APlayerController::WouldFilterForSplit(AActor* Source, FLOAT* OutDistSq) {
  AActor* Target = GetViewTarget();
  if (OutDistSq)
    *OutDistSq = Source && Target ? (Target->Location - SoundSourceLocation(Source)).SizeSquared() : 0.f;
  return Source != Target && Source != this && !(Source && Source->IsOwnedBy(Target));
}

UBOOL APlayerController::CheckHearSound(AActor* Source, INT Id, USound* Sound, FVector Parameters, FLOAT Radius,
                                        INT bAttenuate, INT bLipSync, INT Handle, FName Tag) {
  if (!Sound)
    return 0;
  const FVector SourceLocation = Source ? SoundSourceLocation(Source) : FVector(0.f, 0.f, 0.f);
  AActor* Target = GetViewTarget();
  // Without a source there is no position to give, so only sounds flagged SF_NoPosition pass; they
  // go out with a zero location.
  if (!(Sound->GetFlags() & SF_NoPosition) && !Source)
    return 0;
  // The distance is measured from the view target, or from the controller itself when there is
  // none. Sounds that don't attenuate skip the test.
  if (bAttenuate && !CanHearSound(Target ? Target->Location : Location, Source, Radius))
    return 0;
  // Here X and Z are scaled and Y is left alone: (0.5, 8, 1) arrives as (500, 8, 1000).
  eventClientHearSound(Source, Id, Sound, SourceLocation,
                       FVector(1000.f * Parameters.X, Parameters.Y, 1000.f * Parameters.Z), bAttenuate ? 1 : 0,
                       bLipSync ? 1 : 0, Handle, Tag);
  return 1;
}

void APlayerController::eventClientHearSound(AActor* Source, INT Id, USound* Sound, FVector SoundLocation,
                                             FVector Parameters, DWORD bAttenuate, DWORD bLipSync, INT Handle,
                                             FName Tag) {
  APlayerController_execClientHearSound_Parms Parms{
      Source, Id, Sound, SoundLocation, Parameters, bAttenuate ? 0x80000000u : 0u, bLipSync ? 0x80000000u : 0u,
      Handle, Tag};
  RaiseScriptEvent(this, ENGINE_ClientHearSound, &Parms);
}

void SplitScreenFriendlyCheckHearSound(UClient* Client, ULevel* Level, AActor* Source, INT Id, USound* Sound,
                                       FVector Parameters, FLOAT Radius, INT bAttenuate, INT bLipSync, INT Handle,
                                       FName Tag) {
  if (!Client)
    return;
  // Gives null for an empty viewport, one without a player, or a player in another level, so
  // callers test the result.
  auto PlayerOf = [Level, Client](INT i) -> APlayerController* {
    UViewport* Viewport = Client->Viewports(i);
    APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
    return Player && Player->XLevel == Level ? Player : nullptr;
  };
  if (Client->Viewports.Num() == 2 && gGoodSplitScreenSound == 1) {
    UBOOL bFilter[2] = {0, 0};
    FLOAT DistSq[2] = {0.f, 0.f};
    for (INT i = 0; i < 2; i++)
      if (APlayerController* Player = PlayerOf(i))
        bFilter[i] = Player->WouldFilterForSplit(Source, &DistSq[i]);
    // Player 1 is chosen when only player 0 filters the sound, or when both do and player 1 is
    // nearer: squared distances 90000 and 40000 give 1, equal ones give 0. The chosen player's own
    // CheckHearSound can still refuse the sound, and the other player is not tried then.
    const INT Chosen = (bFilter[0] && !bFilter[1]) || (bFilter[0] && bFilter[1] && DistSq[1] < DistSq[0]) ? 1 : 0;
    if (APlayerController* Player = PlayerOf(Chosen))
      Player->CheckHearSound(Source, Id, Sound, Parameters, Radius, bAttenuate, bLipSync, Handle, Tag);
    return;
  }
  for (INT i = 0; i < Client->Viewports.Num(); i++)
    if (APlayerController* Player = PlayerOf(i))
      Player->CheckHearSound(Source, Id, Sound, Parameters, Radius, bAttenuate, bLipSync, Handle, Tag);
}
