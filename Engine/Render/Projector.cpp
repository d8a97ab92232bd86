/*
 * Turns a projector's placement, material size and opening angle into six inward planes, eight
 * corners, a texture matrix and a bounding box, and attaches a reference-counted render info to
 * what lies inside. Attach runs CalcMatrix first, because the searches for terrain, level geometry
 * and actors read those planes and bounds. The projector holds one reference to its render info,
 * and Detach and Abandon give it up after clearing the link back to the projector. One collision
 * primitive serves all projectors and reads the planes and bounds of the owner it is given.
 */
#include "Engine/Render/Projector.h"

#include <cfloat>
#include <cmath>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Core/Script/ScriptArithmetic.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/TriangleClipper.h"
#include "Engine/World/TerrainInfo.h"

IMPLEMENT_CLASS(AProjector)
IMPLEMENT_CLASS(UProjectorPrimitive)

BEGIN_SCRIPT_LAYOUT(AProjector)
  SCRIPT_PROPERTY(Archetype, 0)
  SCRIPT_PROPERTY(BlendEquation, 0)
  SCRIPT_PROPERTY(SrcBlend, 0)
  SCRIPT_PROPERTY(DstBlend, 0)
  SCRIPT_PROPERTY(ProjectedMaterial, 0)
  SCRIPT_PROPERTY(FieldOfView, 0)
  SCRIPT_PROPERTY(ProjectionDepth, 0)
  SCRIPT_PROPERTY(TransparentFactor, 0)
  SCRIPT_PROPERTY(TransparentColor, 0)
  SCRIPT_PROPERTY(MaterialColor, 0)
  SCRIPT_BOOL(ProjectorFlags, bGradient, ThisClass::bGradient, 0)
  SCRIPT_BOOL(ProjectorFlags, bProjectorFlag_40000000, ThisClass::bProjectorFlag_40000000, 0)
  SCRIPT_BOOL(ProjectorFlags, bLevelWide, ThisClass::bLevelWide, 0)
  SCRIPT_BOOL(ProjectorFlags, bOnBsp, ThisClass::bOnBsp, 0)
  SCRIPT_BOOL(ProjectorFlags, bOnTerrain, ThisClass::bOnTerrain, 0)
  SCRIPT_BOOL(ProjectorFlags, bOnStaticMeshes, ThisClass::bOnStaticMeshes, 0)
  SCRIPT_BOOL(ProjectorFlags, bProjectorFlag_02000000, ThisClass::bProjectorFlag_02000000, 0)
  SCRIPT_BOOL(ProjectorFlags, bOnActors, ThisClass::bOnActors, 0)
  SCRIPT_BOOL(ProjectorFlags, bClipBsp, ThisClass::bClipBsp, 0)
  SCRIPT_BOOL(ProjectorFlags, bClipStaticMeshes, ThisClass::bClipStaticMeshes, 0)
  SCRIPT_BOOL(ProjectorFlags, bClipTriangles, ThisClass::bClipTriangles, 0)
  SCRIPT_BOOL(ProjectorFlags, bProjectAnyway, ThisClass::bProjectAnyway, 0)
  SCRIPT_BOOL(ProjectorFlags, bNoBackfaceFade, ThisClass::bNoBackfaceFade, 0)
  SCRIPT_BOOL(ProjectorFlags, bRenderFlag8, ThisClass::bRenderFlag8, 0)
  SCRIPT_BOOL(ProjectorFlags, bMaterialOptionA, ThisClass::bMaterialOptionA, 0)
  SCRIPT_BOOL(ProjectorFlags, bMaterialOptionB, ThisClass::bMaterialOptionB, 0)
  SCRIPT_BOOL(ProjectorFlags, bMaterialOptionC, ThisClass::bMaterialOptionC, 0)
  SCRIPT_PROPERTY(TagFilter, 0)
  SCRIPT_FIXED_ARRAY(FrustumPlanes, CPF_Transient)
  SCRIPT_FIXED_ARRAY(FrustumVertices, CPF_Transient)
  SCRIPT_PROPERTY(Bounds, CPF_Transient)
  SCRIPT_NATIVE(RenderInfo)
  SCRIPT_PROPERTY(GradientMaterial, 0)
  SCRIPT_PROPERTY(GradientMatrix, CPF_Transient)
  SCRIPT_PROPERTY(TextureMatrix, CPF_Transient)
  SCRIPT_PROPERTY(HeightLimit, 0)
END_SCRIPT_LAYOUT(AProjector)

SCRIPT_LAYOUT_EMPTY(UProjectorPrimitive)

struct AProjector_execDetachActor_Parms {
  AActor* A;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AProjector, DetachActor, -1, 0)
  SCRIPT_PARM(A, 0)
END_SCRIPT_NATIVE_FUNCTION(AProjector, DetachActor, -1)
struct AProjector_execAttachActor_Parms {
  AActor* A;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AProjector, AttachActor, -1, 0)
  SCRIPT_PARM(A, 0)
END_SCRIPT_NATIVE_FUNCTION(AProjector, AttachActor, -1)
struct AProjector_execAbandonProjector_Parms {
  FLOAT Lifetime;
};
// The optional flag goes with the native's P_GET_FLOAT_OPTX, which supplies 0 when a script leaves
// the argument out.
BEGIN_SCRIPT_NATIVE_FUNCTION(AProjector, AbandonProjector, -1, 0)
  SCRIPT_PARM(Lifetime, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AProjector, AbandonProjector, -1)
struct AProjector_execDetachProjector_Parms {
  DWORD Force;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AProjector, DetachProjector, -1, 0)
  SCRIPT_BOOL_PARM(Force, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AProjector, DetachProjector, -1)
struct AProjector_execAttachProjector_Parms {
  AActor* Only;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AProjector, AttachProjector, -1, 0)
  SCRIPT_PARM(Only, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AProjector, AttachProjector, -1)

// Natives by name, in this order.
FNativeEntry GEngineAProjectorNatives[] = {
    MAP_NATIVE(AProjector, execDetachActor)
    MAP_NATIVE(AProjector, execAttachActor)
    MAP_NATIVE(AProjector, execAbandonProjector)
    MAP_NATIVE(AProjector, execDetachProjector)
    MAP_NATIVE(AProjector, execAttachProjector)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, AProjector)

UProjectorPrimitive* GProjectorPrimitive = nullptr;

// The host's client carries no ready flags: textures are always ready.
UBOOL AProjector::TextureClientReady() { return 1; }

// The projected rectangle's size in world units; 0 when there is nothing to
// project. A size-0 material, or an opening of 180 degrees or more, would give
// infinite matrices: such a projector computes and attaches nothing.
static UBOOL ProjectionSize(AProjector* P, FLOAT& U, FLOAT& V) {
  if (!P->ProjectedMaterial || P->FieldOfView >= 180)
    return 0;
  // A 256-texel material at a draw scale of 0.5 covers 128 units.
  U = P->DrawScale * (FLOAT)P->ProjectedMaterial->MaterialUSize();
  V = P->DrawScale * (FLOAT)P->ProjectedMaterial->MaterialVSize();
  return U != 0.f && V != 0.f;
}

void AProjector::CalcMatrix() {
  FLOAT U, V;
  // With nothing to project, the previous planes, corners and matrices stay as they were.
  if (!ProjectionSize(this, U, V))
    return;
  FVector X, Y, Z;
  ScriptGetAxes(Rotation, X, Y, Z);
  // R is half the rectangle's diagonal. For 128 by 128 it is about 90.5, and a normalized diagonal
  // direction times R puts the corners 64 units out along Y and Z. A rectangle that is not square
  // still gets a square set of corners with the same diagonal.
  const FLOAT R = appSqrt(0.25f * U * U + 0.25f * V * V);
  const FVector L = Location;
  const FVector Dirs[4] = {Z - Y, Z + Y, -Z + Y, -Z - Y};
  // A rotating projector uses the directions unnormalized, at length 1.41, so its square reaches R
  // along Y and Z and holds the rectangle at any roll.
  for (INT i = 0; i < 4; i++)
    FrustumVertices[i] = L + (PhysicsMode == PHYS_Rotating ? Dirs[i] * R : Dirs[i].SafeNormal() * R);
  // All six planes face inward: a point inside has a distance of 0 or more from each. The
  // collision checks below rely on this.
  FrustumPlanes[0] = FPlane(L, X);
  if (FieldOfView == 0) {
    for (INT i = 0; i < 4; i++) {
      // These planes stand on the corners at right angles to the diagonals, so they enclose the
      // corner square loosely: corners at 64 let the planes reach 128 straight along Y. Bounds
      // narrows this in the collision checks.
      FrustumPlanes[i + 1] = FPlane(FrustumVertices[i], -Dirs[i].SafeNormal());
      FrustumVertices[4 + i] = FrustumVertices[i] + X * (FLOAT)ProjectionDepth;
    }
    // The origin is the rectangle's upper left corner and the axes are divided by its size, so
    // coordinates run from 0 to 1 across it and Location lands at 0.5, 0.5.
    TextureMatrix = FCoords(L - Y * (U / 2) + Z * (V / 2), Y / U, -Z / V, X).Matrix();
  } else {
    const FLOAT T = std::tan(HalfFieldOfView()), C = std::cos(HalfFieldOfView());
    // The apex lies behind Location at the distance where the opening is exactly U wide: a U of
    // 128 and a half angle of 45 degrees put it 64 units back.
    const FVector Apex = L - X * ((U / 2) / T);
    for (INT i = 0; i < 4; i++) {
      // The corner order turns the normals inward; swapping the two corners would turn them
      // outward.
      FrustumPlanes[i + 1] = FPlane(Apex, FrustumVertices[(i + 1) % 4], FrustumVertices[i]);
      // The step follows the slanting corner ray. For a square material, a half angle of 45
      // degrees and a depth of 1000, it is about 1414 long and gains about 816 along X, which is
      // where plane 5 then stands.
      FrustumVertices[4 + i] =
          FrustumVertices[i] + (FrustumVertices[i] - Apex).SafeNormal() * ((FLOAT)ProjectionDepth / C);
    }
    FMatrix P;
    for (INT Row = 0; Row < 4; Row++)
      for (INT Col = 0; Col < 4; Col++) P.M[Row][Col] = 0.f;
    // The third output is the distance from the apex. Once divided by it, a point on the axis
    // gives 0.5 and a point at the half angle gives 1.
    P.M[0][0] = P.M[1][1] = 0.5f / T;
    P.M[2][0] = P.M[2][1] = 0.5f;
    P.M[2][2] = 1.f;
    P.M[3][3] = 1.f;
    TextureMatrix = FCoords(Apex, Y, -Z, X).Matrix() * P;
  }
  FrustumPlanes[5] = FPlane(FrustumVertices[7], -X);
  // A ramp without height, or a projection without depth, has no gradient.
  if ((ProjectorFlags & bGradient) && GradientMaterial) {
    const INT G = GradientMaterial->MaterialVSize();
    if (G != 0 && ProjectionDepth != 0) {
      // The ramp keeps about one texel clear of both ends. With G = 64 and a depth of 256, the
      // origin lies 4 units behind Location, so the coordinate runs from about 0.015 to 0.984 over
      // the depth.
      const FVector Axis = X * ((FLOAT)(G - 2) / ((FLOAT)ProjectionDepth * (FLOAT)G));
      GradientMatrix = FCoords(L - X * (FLOAT)(ProjectionDepth / G), FVector(0, 0, 0), Axis, FVector(0, 0, 0)).Matrix();
    }
  }
  // Bounds needs all eight corners, so it comes after both branches.
  Bounds = FBox(FrustumVertices, 8);
  // An attached render info gets the new matrix at once, without attaching again.
  if (RenderInfo)
    RenderInfo->SetMatrix(TextureMatrix);
}

UBOOL AProjector::AcceptsProjection(AActor* Actor) const {
  if (!Actor || !(Actor->ActorFlags & bAcceptsProjectors))
    return 0;
  // Name index 0 means no filter, so actors with any tag pass.
  if (TagFilter.GetIndex() != 0 && Actor->Tag != TagFilter)
    return 0;
  return GroupMaskPasses(Actor);
}

void AProjector::AttachToActor(AActor* Actor) {
  if (!AcceptsProjection(Actor))
    return;
  // An actor with a static mesh is judged by bOnStaticMeshes alone; bOnActors counts just for
  // actors without one.
  if (Actor->StaticMesh) {
    if (!(ProjectorFlags & bOnStaticMeshes))
      return;
    // The clipper is a temporary object, used for the work its constructor does. It is chosen for
    // meshes that cannot move; the others take the projector whole.
    if ((Actor->ActorFlags & bNotMovable) && (ProjectorFlags & bClipStaticMeshes))
      FTriangleClipper(Actor, RenderInfo);
    else
      Actor->AttachProjector(this);
  } else if (ProjectorFlags & bOnActors) {
    Actor->AttachProjector(this);
  }
}

void AProjector::AttachToTerrain(ATerrainInfo* Terrain) {
  // Terrain must accept projectors and pass the group mask, but TagFilter is not applied to it.
  // The caller makes sure Terrain is not null.
  if (!(Terrain->ActorFlags & bAcceptsProjectors) || !GroupMaskPasses(Terrain))
    return;
  Terrain->ForEachSectorUnder(Bounds, [&](UTerrainSector* Sector, INT, INT MinX, INT MinY, INT MaxX, INT MaxY) {
    Sector->AttachProjector(this, RenderInfo, MinX, MinY, MaxX, MaxY);
  });
}

// Target names a receiver directly and skips the searches. Only keeps the actor search but limits
// it to that one actor, and rules out terrain and level geometry.
void AProjector::Attach(AActor* Only, AActor* Target) {
  if (!TextureClientReady() || !ProjectedMaterial)
    return;
  if (LevelInfo && LevelInfo->NetworkMode == NM_DedicatedServer)
    return;
  FLOAT U, V;
  // CalcMatrix does not report that it had nothing to compute, so the size is tested here before a
  // render info is made.
  if (!ProjectionSize(this, U, V))
    return;
  CalcMatrix();
  // The old render info is let go first; otherwise its pointer would be overwritten with the
  // projector's reference still held.
  if (RenderInfo)
    Detach(1);
  RenderInfo = FProjectorRenderInfo::Allocate();
  RenderInfo->Initialize(this, 0.f);
  // This reference belongs to the projector; Detach or Abandon releases it.
  RenderInfo->AddReference();

  if (ProjectorFlags & bLevelWide) {
    if (XLevel) {
      // The level's list takes a reference of its own, so its entry outlives a Detach. A
      // level-wide projector stops here and searches for no surfaces.
      RenderInfo->AddReference();
      XLevel->ProjectorRenderData.AddItem(RenderInfo);
    }
    return;
  }
  UModel* Bsp = XLevel ? XLevel->Model : nullptr;
  auto AttachToBsp = [&]() {
    if (!Bsp)
      return;
    TArray<INT> Nodes;
    Bsp->ConvexVolumeMultiCheck(Bounds, FrustumPlanes, 6, Rotation.Vector(), Nodes);
    for (INT i = 0; i < Nodes.Num(); i++)
      Bsp->AttachProjector(Nodes(i), RenderInfo, (ProjectorFlags & bClipBsp) ? FrustumPlanes : nullptr);
  };
  if (Target) {
    ATerrainInfo* Terrain = Cast<ATerrainInfo>(Target);
    if (Terrain && (ProjectorFlags & bOnTerrain)) {
      AttachToTerrain(Terrain);
      return;
    }
    // The level info actor stands for the level geometry. Terrain with bOnTerrain off is not
    // caught above and can still reach the plain actor case below.
    if ((ProjectorFlags & bOnBsp) && Target == (AActor*)LevelInfo) {
      AttachToBsp();
      return;
    }
    if (ProjectorFlags & (bOnStaticMeshes | bOnActors))
      AttachToActor(Target);
    return;
  }
  if ((ProjectorFlags & bOnTerrain) && !Only && LevelInfo) {
    // The group-mask bit projects onto terrain straight down, whatever the
    // projector's own aim.
    const UBOOL bDown = (ProjectorMask & ProjectDownOnTerrain) != 0;
    const FRotator Aim = Rotation;
    if (bDown) {
      // A full turn is 65536 units, so -16384 points straight down. CalcMatrix must run again
      // before the sectors are picked, since they are found through Bounds.
      Rotation.Pitch = -16384;
      CalcMatrix();
    }
    for (INT i = 0; i < LevelInfo->ZoneTerrains.Num(); i++)
      if (ATerrainInfo* Terrain = Cast<ATerrainInfo>(LevelInfo->ZoneTerrains(i)))
        AttachToTerrain(Terrain);
    if (bDown) {
      // The projector's own aim returns before the geometry and actor searches, which use the
      // planes, bounds and rotation.
      Rotation = Aim;
      CalcMatrix();
    }
  }
  if ((ProjectorFlags & bOnBsp) && !Only)
    AttachToBsp();
  // A call with Only gets in through bOnActors alone, even when the actor it names has a static
  // mesh.
  if (((ProjectorFlags & bOnStaticMeshes) && !Only) || (ProjectorFlags & bOnActors)) {
    if (!XLevel || !XLevel->CollisionHash)
      return;
    // The hits live in scene memory above this mark, so the list must be walked to its end before
    // Pop releases them.
    FMemMark Mark(GSceneMem);
    for (FCheckResult* Hit = XLevel->CollisionHash->ActorEncroachmentCheck(GSceneMem, this, Location, Rotation,
                                                                            0x8000, 0);
         Hit; Hit = (FCheckResult*)Hit->GetNext()) {
      if (Only && Hit->Actor != Only)
        continue;
      AttachToActor(Hit->Actor);
    }
    Mark.Pop();
  }
}

void AProjector::Detach(INT Force) {
  // Without a render info there is nothing to release, so repeated calls are harmless.
  if (!RenderInfo)
    return;
  RenderInfo->Projector = nullptr;
  const FLOAT Now = LevelTime();
  // A level time of exactly 0 is stored as -1, so a detached render info does not carry an expiry
  // of 0.
  RenderInfo->Expires = Now == 0.f ? -1.0 : (DOUBLE)Now;
  if (Force)
    RenderInfo->LastRenderTime = 0.0;
  // Releasing comes last among the uses of the render info, because other holders may be gone and
  // this may be the final reference.
  RenderInfo->RemoveReference();
  RenderInfo = nullptr;
}

// Unlike Detach, this leaves the expiry alone, so a time set beforehand still holds for whoever
// keeps a reference.
void AProjector::Abandon() {
  if (!RenderInfo)
    return;
  RenderInfo->Projector = nullptr;
  RenderInfo->RemoveReference();
  RenderInfo = nullptr;
}

void AProjector::Destroy() {
  // Detaching first keeps surviving render infos from pointing at a destroyed projector.
  Detach(1);
  AActor::Destroy();
}

void AProjector::PostEditChange() {
  AActor::PostEditChange();
  // Attach detaches too, but returns before that when the material is gone or has no size; this
  // call removes the old projection in those cases as well.
  Detach(1);
  Attach(nullptr, nullptr);
}

void AProjector::PostEditMove() {
  Detach(1);
  Attach(nullptr, nullptr);
}

void AProjector::PostEditLoad() {
  // The zone is set before anything is attached.
  SetZone(0, 0);
  Attach(nullptr, nullptr);
}

UBOOL AProjector::ShouldTrace(AActor* Other, DWORD TraceFlags) {
  // This trace bit is answered here, without asking the base class.
  if (TraceFlags & 0x4000)
    return 1;
  return AActor::ShouldTrace(Other, TraceFlags);
}

// The primitive is made on first use and again after Destroy has cleared the pointer. It keeps no
// state per projector, which is why one is enough.
UPrimitive* AProjector::GetPrimitive() {
  if (!GProjectorPrimitive)
    GProjectorPrimitive = ConstructObject<UProjectorPrimitive>(UProjectorPrimitive::StaticClass(), GetTransientPackage());
  return GProjectorPrimitive;
}

void AProjector::TickSpecial(FLOAT DeltaSeconds) {
  // Matrix, planes and bounds follow the rotation each tick, but the receivers stay those found by
  // the last Attach.
  if (PhysicsMode == PHYS_Rotating)
    CalcMatrix();
}

// Natives.

void AProjector::execAttachProjector(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT_OPTX(AActor, Only, nullptr);
  P_FINISH;
  Attach(Only, nullptr);
}

void AProjector::execDetachProjector(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL_OPTX(Force, 0);
  P_FINISH;
  Detach(Force ? 1 : 0);
}

void AProjector::execAbandonProjector(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_OPTX(Lifetime, 0.f);
  P_FINISH;
  // The expiry must be written before Abandon clears the pointer. At level time 100 a lifetime of
  // 5 gives 105; a lifetime of 0 leaves the expiry unchanged.
  if (RenderInfo && Lifetime != 0.f)
    RenderInfo->Expires = (DOUBLE)LevelTime() + (DOUBLE)Lifetime;
  Abandon();
}

void AProjector::execAttachActor(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, A);
  P_FINISH;
  if (!RenderInfo || !A)
    return;
  TArray<FProjectorRenderInfo*>& List = A->DynamicProjectors;
  // Entries that are null or no longer render are dropped before the new one is added. Stepping
  // the index back makes the loop look at the entry that moved into the gap.
  for (INT i = 0; i < List.Num(); i++)
    if (!List(i) || !List(i)->Render((DOUBLE)LevelTime()))
      List.Remove(i--);
  // An actor holds this render info at most once, so attaching it again adds neither an entry nor
  // a reference.
  if (!GroupMaskPasses(A) || List.FindItemIndex(RenderInfo) != INDEX_NONE)
    return;
  // The actor's list owns this reference; execDetachActor gives it back.
  List.AddItem(RenderInfo->AddReference());
}

void AProjector::execDetachActor(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, A);
  P_FINISH;
  if (!RenderInfo || !A)
    return;
  const INT Index = A->DynamicProjectors.FindItemIndex(RenderInfo);
  // No entry means that the list holds no reference to release.
  if (Index == INDEX_NONE)
    return;
  RenderInfo->RemoveReference();
  A->DynamicProjectors.Remove(Index);
}

// The shared primitive.

static AProjector* OwningProjector(const AActor* Owner) {
  return Owner && Owner->IsA(AProjector::StaticClass()) ? (AProjector*)Owner : nullptr;
}

// How far a box of half-size Extent reaches along Normal.
static FLOAT PushOut(const FVector& Normal, const FVector& Extent) {
  // For the normal (0.6, 0.8, 0) and the half-size (10, 20, 5) the reach is 6 + 16 + 0 = 22.
  return Abs(Normal.X * Extent.X) + Abs(Normal.Y * Extent.Y) + Abs(Normal.Z * Extent.Z);
}

// Returns 1 for a miss and 0 for a hit, as LineCheck does. An owner that is not a projector is a
// miss.
UBOOL UProjectorPrimitive::PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location,
                                      const FVector& Extent, DWORD ExtraNodeFlags) {
  AProjector* P = OwningProjector(Owner);
  if (!P)
    return 1;
  // The box misses once its centre lies farther behind an inward plane than the box reaches;
  // merely touching the plane does not count as a miss.
  for (const FPlane& Plane : P->FrustumPlanes)
    if (Plane.PlaneDot(Location) < -PushOut(Plane, Extent))
      return 1;
  // The bounds, grown by the box, cut off the room that the side planes leave beyond the corners.
  const FBox Box(P->Bounds.Min - Extent, P->Bounds.Max + Extent);
  if (Location.X < Box.Min.X || Location.Y < Box.Min.Y || Location.Z < Box.Min.Z || Location.X > Box.Max.X ||
      Location.Y > Box.Max.Y || Location.Z > Box.Max.Z)
    return 1;
  Result.Actor = P;
  Result.Normal = P->Rotation.Vector();
  Result.Location = Location;
  return 0;
}

// Clips the segment against a convex volume of twelve outward planes. It keeps the latest entry
// and the earliest exit, and what remains between them is the part inside.
UBOOL UProjectorPrimitive::LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                                     const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) {
  AProjector* P = OwningProjector(Owner);
  if (!P)
    return 1;
  const FLOAT Len = (End - Start).Size();
  // A segment without length has no direction: it is a point.
  if (Len == 0.f)
    return PointCheck(Result, Owner, Start, Extent, ExtraNodeFlags);
  const FVector Dir = (End - Start) / Len;
  // Outward planes: the frustum's moved out by the box, then the bounds' faces.
  FPlane Planes[12];
  for (INT i = 0; i < 6; i++) {
    const FPlane& In = P->FrustumPlanes[i];
    // Negating normal and offset turns the plane outward, and adding the reach moves it out, so
    // the box can then be traced as a point.
    Planes[i] = FPlane(-In.X, -In.Y, -In.Z, -In.W + PushOut(In, Extent));
  }
  const FVector Min = P->Bounds.Min - Extent, Max = P->Bounds.Max + Extent;
  Planes[6] = FPlane(1, 0, 0, Max.X);
  Planes[7] = FPlane(-1, 0, 0, -Min.X);
  Planes[8] = FPlane(0, 1, 0, Max.Y);
  Planes[9] = FPlane(0, -1, 0, -Min.Y);
  Planes[10] = FPlane(0, 0, 1, Max.Z);
  Planes[11] = FPlane(0, 0, -1, -Min.Z);
  // Both limits are distances along the unit direction. Starting Leave at the segment's length
  // makes a volume beyond End a miss.
  FLOAT Enter = -FLT_MAX, Leave = Len;
  INT EnterPlane = -1;
  for (INT i = 0; i < 12; i++) {
    const FLOAT Dist = Planes[i].PlaneDot(Start), Along = Planes[i] | Dir;
    // A segment parallel to a plane cannot cross it: starting outside is a miss, and starting
    // inside leaves the limits alone.
    if (Along == 0.f) {
      if (Dist > 0.f)
        return 1;
      continue;
    }
    // A start 100 units outside, nearing the plane at 0.5 per unit travelled, crosses it at 200.
    const FLOAT T = -Dist / Along;
    if (Along < 0.f) {
      if (T > Enter) {
        Enter = T;
        EnterPlane = i;
      }
    } else if (T < Leave) {
      Leave = T;
    }
    // Either the parts inside the planes no longer overlap, or the whole volume lies behind Start.
    if (Enter > Leave || Leave < 0.f)
      return 1;
  }
  Result.Actor = P;
  Result.Item = 0;
  // Start is already inside, so the hit is at time 0 and its normal faces back along the segment.
  if (Enter < 0.f || EnterPlane < 0) {
    Result.Time = 0.f;
    Result.Location = Start;
    Result.Normal = -Dir;
  } else {
    // Time is a fraction of the segment: entering at 200 of 800 gives 0.25.
    Result.Time = Enter / Len;
    Result.Location = Start + (End - Start) * Result.Time;
    Result.Normal = Planes[EnterPlane];
  }
  return 0;
}

FBox UProjectorPrimitive::GetCollisionBoundingBox(const AActor* Owner) const {
  const AProjector* P = OwningProjector(Owner);
  return P ? P->Bounds : FBox(0);
}

FVector UProjectorPrimitive::GetEncroachExtent(AActor* Owner) {
  AProjector* P = OwningProjector(Owner);
  return P ? (P->Bounds.Max - P->Bounds.Min) * 0.5f : FVector(0, 0, 0);
}

// The volume extends ahead of the projector, so this centre generally differs from the actor's
// Location. Together with GetEncroachExtent it describes Bounds.
FVector UProjectorPrimitive::GetEncroachCenter(AActor* Owner) {
  AProjector* P = OwningProjector(Owner);
  return P ? (P->Bounds.Min + P->Bounds.Max) * 0.5f : FVector(0, 0, 0);
}

void UProjectorPrimitive::Destroy() {
  // Clearing the shared pointer lets GetPrimitive build a new primitive instead of returning a
  // destroyed one.
  if (GProjectorPrimitive == this)
    GProjectorPrimitive = nullptr;
  UPrimitive::Destroy();
}
