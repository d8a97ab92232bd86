// The actor natives that move, turn, spawn, respawn and destroy actors, and
// the warp zone's natives that map values through its warp frame.
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"

namespace {

// The map whose player pawn is placed once at a fixed height, the pawn's
// name and the height.
constexpr INT PlacedPawnMapID = 1;
// execSetLocation compares this name with appStricmp, so letter case does not matter.
constexpr const TCHAR* PlacedPawnName = "zulPlayerPawn0";
constexpr FLOAT PlacedPawnZ = 163.38f;

}  // namespace

// Set by the first placement of the map's player pawn; every engine life
// starts with it clear.
static BYTE gDoneFern42Hack = 0;

// Each parameter struct lists the script arguments in the order the native reads them, with the
// return value last. A script bool comes back as a whole DWORD, which is why the native writes its
// result through a DWORD pointer.
struct AActor_execMove_Parms {
  FVector Delta;
  DWORD ReturnValue;
};
// The number stands at both ends of the table and in IMPLEMENT_FUNCTION below the body, so change
// all three together.
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Move, 266, 0)
  SCRIPT_PARM(Delta, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, Move, 266)

struct AActor_execSetLocation_Parms {
  FVector NewLocation;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetLocation, 267, 0)
  SCRIPT_PARM(NewLocation, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetLocation, 267)

struct AActor_execSetRotation_Parms {
  FRotator NewRotation;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetRotation, 299, 0)
  SCRIPT_PARM(NewRotation, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetRotation, 299)

struct AActor_execSpawn_Parms {
  UClass* SpawnClass;
  AActor* SpawnOwner;
  FName SpawnTag;
  FVector SpawnLocation;
  FRotator SpawnRotation;
  AActor* ReturnValue;
};
// The parameters marked optional here are the ones execSpawn reads with an OPTX macro and a
// default. Keep the two lists in step.
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Spawn, 278, 0)
  SCRIPT_PARM(SpawnClass, 0)
  SCRIPT_PARM(SpawnOwner, CPF_OptionalParm)
  SCRIPT_PARM(SpawnTag, CPF_OptionalParm)
  SCRIPT_PARM(SpawnLocation, CPF_OptionalParm)
  SCRIPT_PARM(SpawnRotation, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, Spawn, 278)

struct AActor_execRespawn_Parms {
  AActor* RespawnActor;
  AActor* RespawnOwner;
  FName RespawnTag;
  FVector RespawnLocation;
  FRotator RespawnRotation;
  AActor* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Respawn, 666, 0)
  SCRIPT_PARM(RespawnActor, 0)
  SCRIPT_PARM(RespawnOwner, CPF_OptionalParm)
  SCRIPT_PARM(RespawnTag, CPF_OptionalParm)
  SCRIPT_PARM(RespawnLocation, CPF_OptionalParm)
  SCRIPT_PARM(RespawnRotation, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, Respawn, 666)

struct AActor_execDestroy_Parms {
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Destroy, 279, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, Destroy, 279)

// Both warp natives take the same out parameters.
struct AWarpZoneInfo_execWarp_Parms {
  FVector Loc;
  FVector Vel;
  FRotator R;
};
// The alias gives UnWarp a parameter struct under its own name without a second copy of the
// fields.
typedef AWarpZoneInfo_execWarp_Parms AWarpZoneInfo_execUnWarp_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AWarpZoneInfo, Warp, 314, 0)
  SCRIPT_OUT_PARM(Loc, 0)
  SCRIPT_OUT_PARM(Vel, 0)
  SCRIPT_OUT_PARM(R, 0)
END_SCRIPT_NATIVE_FUNCTION(AWarpZoneInfo, Warp, 314)
BEGIN_SCRIPT_NATIVE_FUNCTION(AWarpZoneInfo, UnWarp, 315, 0)
  SCRIPT_OUT_PARM(Loc, 0)
  SCRIPT_OUT_PARM(Vel, 0)
  SCRIPT_OUT_PARM(R, 0)
END_SCRIPT_NATIVE_FUNCTION(AWarpZoneInfo, UnWarp, 315)

void AActor::execMove(FFrame& Stack, RESULT_DECL) {
  // Each P_GET macro evaluates the next argument from the script's bytecode, so the reads must
  // follow the declared order. P_FINISH then steps past the end of the argument list and must come
  // before the work.
  P_GET_STRUCT(FVector, Delta);
  P_FINISH;
  // The hit starts at time 1, a move that met nothing. It stays local: script learns only whether
  // MoveActor succeeded, not what was struck.
  FCheckResult Hit(1.f);
  *(DWORD*)Result = XLevel ? XLevel->MoveActor(this, Delta, Rotation, Hit) : 0;
}
IMPLEMENT_FUNCTION(AActor, 266, execMove)

void AActor::execSetLocation(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, NewLocation);
  P_FINISH;
  // All three tests must pass, and the flag lets this happen once. Only Z is replaced: a call with
  // (100, 200, 50) moves the pawn to (100, 200, 163.38). The flag is set before the move, so it
  // stays set whatever FarMoveActor returns, and later calls keep the height script gave.
  if (GCurrentMapID == PlacedPawnMapID && !gDoneFern42Hack && appStricmp(GetName(), PlacedPawnName) == 0) {
    NewLocation.Z = PlacedPawnZ;
    gDoneFern42Hack = 1;
  }
  *(DWORD*)Result = XLevel ? XLevel->FarMoveActor(this, NewLocation, 0, 0, 0) : 0;
}
IMPLEMENT_FUNCTION(AActor, 267, execSetLocation)

void AActor::execSetRotation(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FRotator, NewRotation);
  P_FINISH;
  // A turn is a move with no travel, so it goes through the same MoveActor as execMove, with the
  // new rotation in place of the current one.
  FCheckResult Hit(1.f);
  *(DWORD*)Result = XLevel ? XLevel->MoveActor(this, FVector(0.f, 0.f, 0.f), NewRotation, Hit) : 0;
}
IMPLEMENT_FUNCTION(AActor, 299, execSetRotation)

void AActor::execSpawn(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, SpawnClass);
  // An omitted owner means no owner, not the calling actor. An omitted location or rotation,
  // however, falls back to the caller's own.
  P_GET_OBJECT_OPTX(AActor, SpawnOwner, nullptr);
  P_GET_NAME_OPTX(SpawnTag, NAME_None);
  P_GET_STRUCT_OPTX(FVector, SpawnLocation, Location);
  P_GET_STRUCT_OPTX(FRotator, SpawnRotation, Rotation);
  P_FINISH;
  AActor* Spawned = nullptr;
  // A null class is logged against the script frame and gives a null result. An actor without a
  // level also gives null, but logs nothing.
  if (!SpawnClass) {
    Stack.Logf("execSpawn: SpawnClass == NULL");
  } else if (XLevel) {
    // The caller's ResponsiblePawn is handed on, so the new actor is spawned on behalf of the same
    // pawn.
    Spawned = XLevel->SpawnActor(SpawnClass, NAME_None, SpawnLocation, SpawnRotation, nullptr, 0, 0, SpawnOwner,
                                 ResponsiblePawn);
    // The tag is written after SpawnActor returns, so code that runs during the spawn does not see
    // it yet. Without a tag argument the actor keeps the tag the spawn left it.
    if (Spawned && SpawnTag != NAME_None)
      Spawned->Tag = SpawnTag;
  }
  *(AActor**)Result = Spawned;
}
IMPLEMENT_FUNCTION(AActor, 278, execSpawn)

void AActor::execRespawn(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, RespawnActor);
  P_GET_OBJECT_OPTX(AActor, RespawnOwner, nullptr);
  P_GET_NAME_OPTX(RespawnTag, NAME_None);
  P_GET_STRUCT_OPTX(FVector, RespawnLocation, Location);
  P_GET_STRUCT_OPTX(FRotator, RespawnRotation, Rotation);
  P_FINISH;
  AActor* Respawned = nullptr;
  // This test must come first, because the call below asks RespawnActor for its class.
  if (!RespawnActor) {
    Stack.Logf("execRespawn: anActor == NULL");
  } else if (XLevel) {
    // The actor is passed along with its own class, so script cannot change the class here. The
    // remaining arguments match those of execSpawn.
    Respawned = XLevel->RespawnActor(RespawnActor, RespawnActor->GetClass(), NAME_None, RespawnLocation,
                                     RespawnRotation, nullptr, 0, 0, RespawnOwner, ResponsiblePawn);
    if (Respawned && RespawnTag != NAME_None)
      Respawned->Tag = RespawnTag;
  }
  *(AActor**)Result = Respawned;
}
IMPLEMENT_FUNCTION(AActor, 666, execRespawn)

void AActor::execDestroy(FFrame& Stack, RESULT_DECL) {
  // There are no arguments, but the end of the list must still be stepped past. Without a level
  // nothing is destroyed and script gets 0.
  P_FINISH;
  *(DWORD*)Result = XLevel ? XLevel->DestroyActor(this) : 0;
}
IMPLEMENT_FUNCTION(AActor, 279, execDestroy)

void AWarpZoneInfo::execWarp(FFrame& Stack, RESULT_DECL) {
  // These are pointers to the caller's own variables, so the writes below change them in place.
  P_GET_STRUCT_REF(FVector, Loc);
  P_GET_STRUCT_REF(FVector, Vel);
  P_GET_STRUCT_REF(FRotator, R);
  P_FINISH;
  // For a frame of perpendicular unit axes the transpose is the inverse, so this maps the opposite
  // way to execUnWarp. Loc is transformed as a point, which takes in the frame's origin, while Vel
  // is a direction and takes only its axes. The rotation is turned into axes, mapped, and turned
  // back into a rotator.
  const FCoords Transposed = WarpCoords.Transpose();
  *Loc = Loc->TransformPointBy(Transposed);
  *Vel = Vel->TransformVectorBy(Transposed);
  *R = ((GMath.UnitCoords / *R) * Transposed).OrthoRotation();
}
IMPLEMENT_FUNCTION(AWarpZoneInfo, 314, execWarp)

void AWarpZoneInfo::execUnWarp(FFrame& Stack, RESULT_DECL) {
  // The steps are those of execWarp with WarpCoords used directly. A change to one native needs
  // its mirror in the other, or a round trip no longer returns the starting values.
  P_GET_STRUCT_REF(FVector, Loc);
  P_GET_STRUCT_REF(FVector, Vel);
  P_GET_STRUCT_REF(FRotator, R);
  P_FINISH;
  *Loc = Loc->TransformPointBy(WarpCoords);
  *Vel = Vel->TransformVectorBy(WarpCoords);
  *R = ((GMath.UnitCoords / *R) * WarpCoords).OrthoRotation();
}
IMPLEMENT_FUNCTION(AWarpZoneInfo, 315, execUnWarp)
