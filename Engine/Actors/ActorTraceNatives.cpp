// The actor's trace natives (a line through the level, through this actor
// alone, against the level's backdrop) and the search for the nearest
// navigation point.
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Model.h"
#include "Engine/Render/RenderTypes.h"

namespace {

// Trace flags of the natives.
constexpr DWORD TraceWorldOnlyFlags = TB_Movers | TB_WorldBsp | TB_WorldActors;  // 0x86
// The mask 0xBF contains each bit of 0x86, so turning actors on widens a trace and never drops the
// level geometry, the movers or the world actors.
constexpr DWORD TraceActorsFlags = 0xBF;
// The extra 0x200 over the world mask is TB_AnyHit. Both users below test just the return value
// and leave the hit record unread, so it need not describe the nearest obstacle.
constexpr DWORD FastTraceFlags = TB_Movers | TB_WorldBsp | TB_WorldActors | TB_AnyHit;  // 0x286

// The surface flag of the level's backdrop.
constexpr DWORD PF_Backdrop = 0x80;

// A navigation node as the nearest-point search reads it: its position, its
// flags word and its claimant; false for an object of neither node class.
struct FNodeView {
  FVector Position;
  DWORD NavFlags;
  APawn* ClaimedBy;
};

// Gives two node classes one shape by trying each cast in turn. On 0 the view is left unwritten,
// so the caller has to skip the node before reading a field of it.
UBOOL ViewNode(UActorLite* Node, FNodeView& View) {
  if (ANavigationPoint* Point = Cast<ANavigationPoint>(Node)) {
    View = {Point->Location, Point->NavFlags, Point->ClaimedBy};
    return 1;
  }
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node)) {
    View = {Lite->Location, Lite->NavFlags, Lite->ClaimedBy};
    return 1;
  }
  return 0;
}

}  // namespace

// Script declarations of the natives.
struct AActor_execTrace_Parms {
  FVector HitLocation;
  FVector HitNormal;
  FVector TraceEnd;
  FVector TraceStart;
  DWORD bTraceActors;
  FVector Extent;
  UMaterial* Material;
  DWORD bTraceBoneBoxes;
  DWORD bTraceTouch;
  FName BoneName;
  AActor* SourceActor;
  DWORD bTraceVisBlocking;
  AActor* ReturnValue;
};
// The parameters stand in the order in which execTrace reads them. The arguments come one after
// another from the script's code stream, so both lists must change together, and 277 has to match
// IMPLEMENT_FUNCTION.
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, Trace, 277, 0)
  SCRIPT_OUT_PARM(HitLocation, 0)
  SCRIPT_OUT_PARM(HitNormal, 0)
  SCRIPT_PARM(TraceEnd, 0)
  SCRIPT_PARM(TraceStart, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bTraceActors, CPF_OptionalParm)
  SCRIPT_PARM(Extent, CPF_OptionalParm)
  SCRIPT_OUT_PARM(Material, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bTraceBoneBoxes, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bTraceTouch, CPF_OptionalParm)
  SCRIPT_OUT_PARM(BoneName, CPF_OptionalParm)
  SCRIPT_PARM(SourceActor, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bTraceVisBlocking, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, Trace, 277)

struct AActor_execFastTrace_Parms {
  FVector TraceEnd;
  FVector TraceStart;
  DWORD bTraceVisBlocking;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, FastTrace, 548, 0)
  SCRIPT_PARM(TraceEnd, 0)
  SCRIPT_PARM(TraceStart, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bTraceVisBlocking, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, FastTrace, 548)

struct AActor_execTraceThisActor_Parms {
  FVector HitLocation;
  FVector HitNormal;
  FVector TraceEnd;
  FVector TraceStart;
  FVector Extent;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, TraceThisActor, -1, 0)
  SCRIPT_OUT_PARM(HitLocation, 0)
  SCRIPT_OUT_PARM(HitNormal, 0)
  SCRIPT_PARM(TraceEnd, 0)
  SCRIPT_PARM(TraceStart, 0)
  SCRIPT_PARM(Extent, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, TraceThisActor, -1)

struct AActor_execTraceHitBackDrop_Parms {
  FVector TraceEnd;
  FVector TraceStart;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, TraceHitBackDrop, -1, 0)
  SCRIPT_PARM(TraceEnd, 0)
  SCRIPT_PARM(TraceStart, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, TraceHitBackDrop, -1)

struct AActor_execGetNearestNavpoint_Parms {
  FVector SearchLocation;
  FLOAT MaxDistance;
  DWORD bHorizontalOnly;
  DWORD bNeedClearLine;
  DWORD bSkipNotDestination;
  DWORD bSkipClaimed;
  AActor* TraceSource;
  UActorLite* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetNearestNavpoint, -1, 0)
  SCRIPT_PARM(SearchLocation, 0)
  SCRIPT_PARM(MaxDistance, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bHorizontalOnly, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bNeedClearLine, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bSkipNotDestination, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bSkipClaimed, CPF_OptionalParm)
  SCRIPT_PARM(TraceSource, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetNearestNavpoint, -1)


void AActor::execTrace(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT_REF(FVector, HitLocation);
  P_GET_STRUCT_REF(FVector, HitNormal);
  P_GET_STRUCT(FVector, TraceEnd);
  P_GET_STRUCT_OPTX(FVector, TraceStart, Location);
  // When script omits the argument, the actor's own collision flag decides: one that collides with
  // actors traces with 0xBF, another with 0x86.
  P_GET_UBOOL_OPTX(bTraceActors, (ActorFlags2 & bCollidesWithActors) ? SCRIPT_TRUE : 0);
  P_GET_STRUCT_OPTX(FVector, Extent, FVector(0.f, 0.f, 0.f));
  P_GET_OBJECT_REF(UMaterial, Material);
  P_GET_UBOOL_OPTX(bTraceBoneBoxes, 0);
  P_GET_UBOOL_OPTX(bTraceTouch, 0);
  P_GET_NAME_REF(BoneName);
  P_GET_OBJECT_OPTX(AActor, SourceActor, nullptr);
  P_GET_UBOOL_OPTX(bTraceVisBlocking, 0);
  P_FINISH;

  DWORD TraceFlags = (bTraceActors ? TraceActorsFlags : TraceWorldOnlyFlags) | TB_Material;
  if (bTraceBoneBoxes)
    TraceFlags |= TB_BoneBoxes;
  if (bTraceTouch)
    TraceFlags |= TB_TraceTouch;
  if (bTraceVisBlocking)
    TraceFlags |= TB_VisBlocking;
  // A controller traces as its pawn, which the line then never hits.
  AActor* Source = SourceActor ? SourceActor : this;
  // The swap applies just when script named no source. An explicit SourceActor is used as given,
  // even if it is a controller, and a controller without a pawn traces as itself.
  if (!SourceActor)
    if (AController* Controller = Cast<AController>(this); Controller && Controller->Pawn)
      Source = Controller->Pawn;

  // Starts at time 1, the far end of the line, which means no hit so far. The outs are copied from
  // this record in every case, so without a level they receive its starting values.
  FCheckResult Hit(1.f);
  if (XLevel)
    XLevel->SingleLineCheck(Hit, Source, TraceEnd, TraceStart, TraceFlags, Extent);
  *(AActor**)Result = Hit.Actor;
  *HitLocation = Hit.Location;
  *HitNormal = Hit.Normal;
  *Material = Hit.Material;
  *BoneName = Hit.BoneName;
}
IMPLEMENT_FUNCTION(AActor, 277, execTrace)

void AActor::execFastTrace(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, TraceEnd);
  P_GET_STRUCT_OPTX(FVector, TraceStart, Location);
  P_GET_UBOOL_OPTX(bTraceVisBlocking, 0);
  P_FINISH;
  FCheckResult Hit(1.f);
  const DWORD TraceFlags = FastTraceFlags | (bTraceVisBlocking ? (DWORD)TB_VisBlocking : 0u);
  // SingleLineCheck returns nonzero when nothing was hit, so its result is the answer. Without a
  // level the line counts as clear. The source is this actor itself, with no swap to a pawn.
  const UBOOL bClear = !XLevel || XLevel->SingleLineCheck(Hit, this, TraceEnd, TraceStart, TraceFlags);
  *(DWORD*)Result = bClear ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AActor, 548, execFastTrace)

// True when the line misses this actor; without a primitive the outs stay.
void AActor::execTraceThisActor(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT_REF(FVector, HitLocation);
  P_GET_STRUCT_REF(FVector, HitNormal);
  P_GET_STRUCT(FVector, TraceEnd);
  P_GET_STRUCT(FVector, TraceStart);
  P_GET_STRUCT_OPTX(FVector, Extent, FVector(0.f, 0.f, 0.f));
  P_FINISH;
  // The call is virtual: a brush answers with its own model, so the line is tested against that
  // shape.
  UPrimitive* Primitive = GetPrimitive();
  if (!Primitive) {
    *(DWORD*)Result = SCRIPT_TRUE;
    return;
  }
  FCheckResult Hit(1.f);
  // Asks the primitive directly instead of the level, so nothing standing in front of this actor
  // can affect the answer. A miss still overwrites both outs with the record's values.
  const UBOOL bMissed = Primitive->LineCheck(Hit, this, TraceEnd, TraceStart, Extent, 0, 0);
  *HitLocation = Hit.Location;
  *HitNormal = Hit.Normal;
  *(DWORD*)Result = bMissed ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AActor, -1, execTraceThisActor)

// The first hit is level geometry on a surface flagged as backdrop. Node and
// surface indices are checked against the model.
void AActor::execTraceHitBackDrop(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, TraceEnd);
  P_GET_STRUCT(FVector, TraceStart);
  P_FINISH;
  *(DWORD*)Result = 0;
  UModel* Model = XLevel ? XLevel->Model : nullptr;
  if (!Model || !Model->Surfs.Num() || !Model->Nodes.Num())
    return;
  // MultiLineCheck builds its hit list in GMem, so the mark is set before the call and popped
  // after the hits are read; no hit may be used past the pop. The early return above has nothing
  // to release.
  FMemMark Mark(GMem);
  // Actors are traced too, so that one standing in front of the backdrop becomes the first hit and
  // the answer stays false.
  FCheckResult* Hit = XLevel->MultiLineCheck(GMem, TraceEnd, TraceStart, FVector(0.f, 0.f, 0.f), LevelInfo,
                                             TraceActorsFlags, this);
  if (Hit && Hit->Actor && Hit->Actor->IsA(ALevelInfo::StaticClass()) && Hit->Item >= 0 &&
      Hit->Item < Model->Nodes.Num()) {
    const INT iSurf = Model->Nodes(Hit->Item).iSurf;
    if (iSurf >= 0 && iSurf < Model->Surfs.Num() && (Model->Surfs(iSurf).PolyFlags & PF_Backdrop))
      *(DWORD*)Result = SCRIPT_TRUE;
  }
  Mark.Pop();
}
IMPLEMENT_FUNCTION(AActor, -1, execTraceHitBackDrop)

void AActor::execGetNearestNavpoint(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, SearchLocation);
  // Zero or less means no limit, since the distance test below applies only to a positive value.
  P_GET_FLOAT_OPTX(MaxDistance, -1.f);
  P_GET_UBOOL_OPTX(bHorizontalOnly, 0);
  P_GET_UBOOL_OPTX(bNeedClearLine, 0);
  P_GET_UBOOL_OPTX(bSkipNotDestination, 0);
  P_GET_UBOOL_OPTX(bSkipClaimed, 0);
  P_GET_OBJECT_OPTX(AActor, TraceSource, this);
  P_FINISH;

  UActorLite* Best = nullptr;
  FLOAT BestDistSq = 0.f;
  FChainGuard Guard;
  // Without a LevelInfo the chain is empty and the result is null. If Guard.Step refuses a node,
  // the walk ends and the best node found so far is returned.
  for (UActorLite* Node = LevelInfo ? LevelInfo->FirstNavigationPoint : nullptr; Node && Guard.Step(Node);
       Node = Node->NextNavigationPoint) {
    FNodeView View;
    if (!ViewNode(Node, View))
      continue;
    const FVector Delta = View.Position - SearchLocation;
    // Squares are compared, which spares a root. An offset of (3, 4, 12) gives 25 horizontally and
    // 169 in full; a MaxDistance of 10 allows 100, so that node passes only the horizontal search.
    const FLOAT DistSq = bHorizontalOnly ? Delta.SizeSquared2D() : Delta.SizeSquared();
    if (MaxDistance > 0.f && DistSq > MaxDistance * MaxDistance)
      continue;
    if (bSkipNotDestination && (View.NavFlags & ANavigationPoint::bNotDestination))
      continue;
    // Unlike the filters around it, this one has no switch: such nodes are never returned.
    if (View.NavFlags & ANavigationPoint::bNoFormation)
      continue;
    // A node claimed by the tracing actor itself stays eligible.
    if (bSkipClaimed && View.ClaimedBy && View.ClaimedBy != TraceSource)
      continue;
    // Placed ahead of the trace so that no line is checked for a node that cannot win. On equal
    // distance the earlier node in the chain stays: squares of 400, 900, 100 and 100 end with the
    // third node.
    if (Best && DistSq >= BestDistSq)
      continue;
    if (bNeedClearLine) {
      FCheckResult Hit(1.f);
      if (!XLevel || !XLevel->SingleLineCheck(Hit, TraceSource, View.Position, SearchLocation, FastTraceFlags))
        continue;
    }
    Best = Node;
    BestDistSq = DistSq;
  }
  *(UActorLite**)Result = Best;
}
IMPLEMENT_FUNCTION(AActor, -1, execGetNearestNavpoint)
