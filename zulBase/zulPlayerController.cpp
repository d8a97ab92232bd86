// The game player controller's tick, see-or-suppress and exposure answers,
// and the natives of the oracle camera and the promotion flow, with their
// events and registration.
#include "zulBase/zulPlayerController.h"

#include "Core/Foundation/MathCheckResult.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawn.h"

// Ticks the cameras around the base controller tick and decides who gets the player's input, then
// answers how well the player's pawn sees a target. Tick feeds input through FeedCameraInput where
// the base tick is held back or comes later, and clears the axes at the end if a camera claims
// them. The camera's flag word is shared between that decision and the answers given to outside
// callers. Exposure is worked out here by line traces, while see-or-suppress questions go on to
// the game's cache. The exec functions unpack script arguments and hand them to these methods.
IMPLEMENT_CLASS(UVeviraCamera)
IMPLEMENT_CLASS(UFieldPromotionFlow)
IMPLEMENT_CLASS(AzulPlayerController)

BEGIN_SCRIPT_LAYOUT(UVeviraCamera)
  SCRIPT_PROPERTY(Controller, 0)
  SCRIPT_PROPERTY(Targets, 0)
  SCRIPT_BOOL(VeviraFlags, bVeviraActive, ThisClass::bVeviraActive, 0)
  SCRIPT_BOOL(VeviraFlags, bVeviraFlags_40000000, 0x40000000u, 0)
  SCRIPT_BOOL(VeviraFlags, bVeviraFlags_20000000, 0x20000000u, 0)
  SCRIPT_BOOL(VeviraFlags, bVeviraInput, ThisClass::bVeviraInput, 0)
  SCRIPT_PROPERTY(VeviraString1, 0)
  SCRIPT_PROPERTY(VeviraString2, 0)
  SCRIPT_PROPERTY(VeviraString3, 0)
END_SCRIPT_LAYOUT(UVeviraCamera)
SCRIPT_LAYOUT_EMPTY(UFieldPromotionFlow)

BEGIN_SCRIPT_LAYOUT(AzulPlayerController)
  SCRIPT_PROPERTY(SelectedSubUnit, 0)
  SCRIPT_PROPERTY(VeviraCamera, 0)
  SCRIPT_PROPERTY(AIDebugCamera, 0)
  SCRIPT_PROPERTY(CommandedUnit, 0)
  SCRIPT_BOOL(zulPlayerFlags, bIgnoredByAI, ThisClass::bIgnoredByAI, 0)
  SCRIPT_PROPERTY(ProfileName, 0)
  SCRIPT_PROPERTY(Cues, 0)
END_SCRIPT_LAYOUT(AzulPlayerController)

BEGIN_SCRIPT_EVENT(UVeviraCamera, GetCamActorCentroid, 0)
  SCRIPT_PARM(Actor, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(UVeviraCamera, GetCamActorCentroid)
BEGIN_SCRIPT_EVENT(UVeviraCamera, Tick, 0)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_EVENT(UVeviraCamera, Tick)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(UVeviraCamera, InitExecution, -1, 0)
BEGIN_SCRIPT_NATIVE_FUNCTION(UVeviraCamera, GetNearestScreenTarget, -1, 0)
  SCRIPT_PARM(X, 0)
  SCRIPT_PARM(Y, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UVeviraCamera, GetNearestScreenTarget, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(UFieldPromotionFlow, InitExecution, -1, 0)

BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPlayerController, CanSeeOrSuppress, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_OUT_PARM(AimPoint, 0)
  SCRIPT_OUT_PARM(bCanSee, 0)
  SCRIPT_OUT_PARM(OutA, 0)
  SCRIPT_OUT_PARM(OutB, 0)
  SCRIPT_PARM(Posture, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPlayerController, CanSeeOrSuppress, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPlayerController, CanSeeOrSuppressFromPoint, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_PARM(Point, 0)
  SCRIPT_OUT_PARM(AimPoint, 0)
  SCRIPT_OUT_PARM(bCanSee, 0)
  SCRIPT_OUT_PARM(OutA, 0)
  SCRIPT_OUT_PARM(OutB, 0)
  SCRIPT_PARM(Posture, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPlayerController, CanSeeOrSuppressFromPoint, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulPlayerController, GetTargetExposureToMeNative, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulPlayerController, GetTargetExposureToMeNative, -1)

FNativeEntry GzulBaseAzulPlayerControllerNatives[] = {
    MAP_NATIVE(AzulPlayerController, execGetTargetExposureToMeNative)
    MAP_NATIVE(AzulPlayerController, execCanSeeOrSuppressFromPoint)
    MAP_NATIVE(AzulPlayerController, execCanSeeOrSuppress)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AzulPlayerController)
FNativeEntry GzulBaseUVeviraCameraNatives[] = {
    MAP_NATIVE(UVeviraCamera, execGetNearestScreenTarget)
    MAP_NATIVE(UVeviraCamera, execInitExecution)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, UVeviraCamera)
FNativeEntry GzulBaseUFieldPromotionFlowNatives[] = {
    MAP_NATIVE(UFieldPromotionFlow, execInitExecution)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, UFieldPromotionFlow)

// The oracle camera.

FVector UVeviraCamera::eventGetCamActorCentroid(AActor* Actor) {
  // The names come first because the event is raised by its ZULBASE_ name.
  zulBase_RegisterNames();
  // The result starts at zero, so the caller gets the origin if script writes none.
  UVeviraCamera_eventGetCamActorCentroid_Parms Parms{Actor, FVector(0.f, 0.f, 0.f)};
  RaiseScriptEvent(this, ZULBASE_GetCamActorCentroid, &Parms);
  return Parms.ReturnValue;
}

void UVeviraCamera::eventTick(FLOAT DeltaTime) {
  zulBase_RegisterNames();
  if (!IsProbing(ZULBASE_Tick))
    return;
  UVeviraCamera_eventTick_Parms Parms{DeltaTime};
  RaiseScriptEvent(this, ZULBASE_Tick, &Parms);
}

AActor* UVeviraCamera::GetNearestScreenTarget(FLOAT X, FLOAT Y) {
  // A Player that is no viewport gives null from the cast and ends the search, as does a missing
  // Controller.
  UViewport* Viewport = Controller ? Cast<UViewport>(Controller->Player) : nullptr;
  if (!Viewport)
    return nullptr;
  // The goal has a depth of 1, so the projected point's third component also counts in the
  // distance: a depth of 3 adds 4 to the squared value.
  const FVector Goal(X, Y, 1.f);
  AActor* Best = nullptr;
  // This is a squared limit, about 316 units: a target 300 away (90000) can be picked, one 320
  // away (102400) cannot.
  FLOAT BestDistance = 100000.f;
  for (INT i = Targets.Num() - 1; i >= 0; i--) {
    AActor* Target = Targets(i);
    // Each target costs one script call here, so the price of a search grows with the list.
    const FVector Screen = Viewport->WorldToScreen(eventGetCamActorCentroid(Target));
    const FLOAT Distance = (Goal - Screen).SizeSquared();
    if (Distance < BestDistance) {
      Best = Target;
      BestDistance = Distance;
    }
  }
  return Best;
}

void UVeviraCamera::execInitExecution(FFrame& Stack, RESULT_DECL) {
  // The argument list has to be finished before the call, so that the script frame stands past it
  // when other code runs.
  P_FINISH;
  InitExecution();
}
IMPLEMENT_FUNCTION(UVeviraCamera, -1, execInitExecution)

void UVeviraCamera::execGetNearestScreenTarget(FFrame& Stack, RESULT_DECL) {
  zulBase_RegisterNames();
  // Arguments are read in the order of the registered parameters, X and then Y; swapping the reads
  // would swap the values.
  P_GET_FLOAT(X);
  P_GET_FLOAT(Y);
  P_FINISH;
  *(AActor**)Result = GetNearestScreenTarget(X, Y);
}
IMPLEMENT_FUNCTION(UVeviraCamera, -1, execGetNearestScreenTarget)

void UFieldPromotionFlow::execInitExecution(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  InitExecution();
}
IMPLEMENT_FUNCTION(UFieldPromotionFlow, -1, execInitExecution)

// The controller's tick.

UBOOL AzulPlayerController::CamerasTakeInput() {
  // Callers use Player without another test once this method has answered true, so the null test
  // has to stay here.
  if (!Player || LocalNetRole < ROLE_SimulatedProxy)
    return 0;
  // Either flag is enough. With 0x80000000 alone the camera takes input and GetOracleCamera also
  // gives a point; with 0x90000000 it still takes input, but no point is given.
  const UBOOL bOracle =
      VeviraCamera && (VeviraCamera->VeviraFlags & (UVeviraCamera::bVeviraActive | UVeviraCamera::bVeviraInput));
  return bOracle || (AIDebugCamera && AIDebugCamera->IsActive());
}

void AzulPlayerController::FeedCameraInput(FLOAT DeltaSeconds) {
  if (!CamerasTakeInput())
    return;
  // The input object is made on demand by script, which may leave none; hence the second test
  // after the event.
  if (!PlayerInput)
    eventInitInputSystem();
  if (!PlayerInput)
    return;
  // The axes are read before the event is raised, so the input object works on this frame's
  // values.
  Player->ReadInput(DeltaSeconds);
  UPlayerInput_eventPlayerInput_Parms Parms{DeltaSeconds};
  RaiseScriptEvent(PlayerInput, ENGINE_PlayerInput, &Parms);
}

UBOOL AzulPlayerController::Tick(FLOAT DeltaSeconds, INT TickType) {
  UBOOL Result = 0;
  // Without a LevelInfo the mode counts as 0 and the first branch is taken.
  const BYTE NetMode = LevelInfo ? LevelInfo->NetworkMode : 0;
  if (NetMode != 2 && NetMode != 3) {
    // A controller without a level counts as not paused and gets the base tick. In that case the
    // cameras are not fed separately.
    if (!XLevel || !XLevel->IsVeviraPaused())
      Result = APlayerController::Tick(DeltaSeconds, TickType);
    else
      // The level tick skips player controllers while paused: the cameras
      // would get no input.
      FeedCameraInput(DeltaSeconds);
    if (VeviraCamera) {
      VeviraCamera->eventTick(DeltaSeconds);
      Result = 1;
    }
  } else {
    // In these two modes the cameras are fed and ticked before the base tick, which runs here
    // without a pause test. The oracle camera's tick leaves the result to the base.
    FeedCameraInput(DeltaSeconds);
    if (VeviraCamera)
      VeviraCamera->eventTick(DeltaSeconds);
    Result = APlayerController::Tick(DeltaSeconds, TickType);
  }
  // The debug camera ticks last in both branches, after the pawn's controller has had its turn,
  // and makes the result true.
  if (AIDebugCamera) {
    AIDebugCamera->eventTick(DeltaSeconds);
    Result = 1;
  }
  // What the cameras consumed must not move the pawn: every axis to zero.
  if (CamerasTakeInput())
    Player->ReadInput(-1.f);
  return Result;
}

DWORD AzulPlayerController::GetGameCameraState() { return VeviraCamera ? VeviraCamera->VeviraFlags : 0; }

UBOOL AzulPlayerController::GetOracleCamera(DWORD& StateWord, FVector& Centroid) {
  if (!VeviraCamera)
    return 0;
  // The state word is written even if the answer turns out to be false; Centroid is written only
  // with a true answer. Without a camera neither is touched.
  StateWord = VeviraCamera->VeviraFlags;
  // Script is asked for the point only while the camera is in use and not
  // taking the player's input.
  if ((StateWord & UVeviraCamera::bVeviraActive) && !(StateWord & UVeviraCamera::bVeviraInput)) {
    Centroid = VeviraCamera->eventGetCamActorCentroid(GetViewTarget());
    return 1;
  }
  return 0;
}

// What the player's pawn sees.

FLOAT AzulPlayerController::GetTargetExposure(APawn* Target) { return CalculateExposure(Pawn, Target); }

// Uses two traces at most three ways: a clear line to the target's eye height leads to one at its
// location, while a blocked one may lead to one at its standing eye. The order matters, because
// the blocked case reuses the hit that the first trace left behind.
FLOAT AzulPlayerController::CalculateExposure(APawn* Viewer, APawn* Target) {
  AzulPawn* Eyes = Cast<AzulPawn>(Viewer);
  if (!Target || !Eyes || !Eyes->XLevel)
    return 0.f;
  ULevel* Level = Eyes->XLevel;
  // The viewer's eye is taken as if it stood, whatever its present posture.
  const FVector Eye = Eyes->GetEyePointAtPosture(AzulPawn::POSTURE_Standing, Eyes->Location, 1);
  // A trace is clear when it hits nothing or hits the target itself.
  auto Clear = [&](const FVector& End, FCheckResult& Hit) {
    // The trace takes its end before its start, and fills Hit with the blocker when the line is
    // not clear.
    return Level->SingleLineCheck(Hit, Eyes, End, Eye, 255) || Hit.Actor == Target;
  };
  FCheckResult Hit(1.f);
  if (Clear(Target->Location + FVector(0.f, 0.f, Target->LiveEyeHeight), Hit)) {
    // The second trace ends at the target's location, LiveEyeHeight below the first end point, so
    // a low wall that hides just that point gives 0.5.
    FCheckResult Feet(1.f);
    return Clear(Target->Location, Feet) ? 1.f : 0.5f;
  }
  // Hit still holds the blocker of the first trace. One 1200 from the target ends here with 0; one
  // 300 away goes on to the crouch test.
  if ((Hit.Location - Target->Location).Size() > 1000.f)
    return 0.f;
  AzulPawn* Crouched = Cast<AzulPawn>(Target);
  if (!Crouched || !(Crouched->PawnFlags & APawn::bCrouched))
    return 0.f;
  // This asks whether the target would show if it stood up where it is, as a soldier ducking
  // behind low cover would.
  FCheckResult Standing(1.f);
  return Clear(Crouched->GetEyePointAtPosture(AzulPawn::POSTURE_Standing, Crouched->Location, 0), Standing) ? 0.25f
                                                                                                             : 0.f;
}

// Natives.

namespace {

// The see-and-suppress answer of the game's cache (false with the out
// vectors zeroed without a cache, a pawn or a game-pawn target).
UBOOL AskSeeAndSuppressCache(AzulPlayerController* Self, APawn* Target, const FVector* Point, FVector& AimPoint,
                             INT& bCanSee, FVector& OutA, FVector& OutB, INT Posture) {
  // This return leaves all the out values as the caller passed them; the zeroing at the end is
  // reached only with both a target and an own pawn.
  if (!Target || !Self->Pawn)
    return 0;
  AGameInfo* Game = Self->LevelInfo ? Self->LevelInfo->GameInfo : nullptr;
  USeeAndSuppressCache* Cache = Game ? Cast<USeeAndSuppressCache>(Game->SeeAndSuppressCache) : nullptr;
  AzulPawn* Viewer = Cast<AzulPawn>(Self->Pawn);
  AzulPawn* Seen = Cast<AzulPawn>(Target);
  if (Cache && Seen) {
    // A given Point replaces the viewer's own position as the place to look from; the viewer is
    // still passed along.
    if (Point)
      return Cache->CanSeeOrSuppressFromPosture(*Point, Viewer, Seen, AimPoint, bCanSee, OutA, OutB, Posture);
    return Cache->CanSeeOrSuppress(Viewer, Seen, AimPoint, bCanSee, OutA, OutB, Posture);
  }
  // Only the three vectors are cleared; bCanSee keeps the caller's value.
  OutB = OutA = AimPoint = FVector(0.f, 0.f, 0.f);
  return 0;
}

}  // namespace

void AzulPlayerController::execCanSeeOrSuppress(FFrame& Stack, RESULT_DECL) {
  zulBase_RegisterNames();
  // The reads follow the registered parameter order, and the out parameters are references, so the
  // answers land directly in the script's variables.
  P_GET_OBJECT(APawn, Target);
  P_GET_STRUCT_REF(FVector, AimPoint);
  P_GET_INT_REF(bCanSee);
  P_GET_STRUCT_REF(FVector, OutA);
  P_GET_STRUCT_REF(FVector, OutB);
  // Posture is -1 when script leaves the argument out.
  P_GET_INT_OPTX(Posture, -1);
  P_FINISH;
  *(DWORD*)Result =
      AskSeeAndSuppressCache(this, Target, nullptr, *AimPoint, *bCanSee, *OutA, *OutB, Posture) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AzulPlayerController, -1, execCanSeeOrSuppress)

void AzulPlayerController::execCanSeeOrSuppressFromPoint(FFrame& Stack, RESULT_DECL) {
  zulBase_RegisterNames();
  P_GET_OBJECT(APawn, Target);
  // Point is a local copy, whose address stays valid for the length of the cache call below.
  P_GET_STRUCT(FVector, Point);
  P_GET_STRUCT_REF(FVector, AimPoint);
  P_GET_INT_REF(bCanSee);
  P_GET_STRUCT_REF(FVector, OutA);
  P_GET_STRUCT_REF(FVector, OutB);
  P_GET_INT_OPTX(Posture, -1);
  P_FINISH;
  *(DWORD*)Result =
      AskSeeAndSuppressCache(this, Target, &Point, *AimPoint, *bCanSee, *OutA, *OutB, Posture) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AzulPlayerController, -1, execCanSeeOrSuppressFromPoint)

void AzulPlayerController::execGetTargetExposureToMeNative(FFrame& Stack, RESULT_DECL) {
  zulBase_RegisterNames();
  // Script may pass any actor: one that is no pawn becomes null in the cast and gives an exposure
  // of 0.
  P_GET_OBJECT(AActor, Target);
  P_FINISH;
  *(FLOAT*)Result = CalculateExposure(Pawn, Cast<APawn>(Target));
}
IMPLEMENT_FUNCTION(AzulPlayerController, -1, execGetTargetExposureToMeNative)
