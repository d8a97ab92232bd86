/*
 * Gives collision tests a small world whose answers can be worked out by hand, and one ordered log
 * of what happens in it. Box models answer point, line and zone queries by going through their
 * boxes in the order added. Touch actors log an event first and then act on their flags, which may
 * end touches, destroy actors or start a nested trace from inside the outer one. Physics-kit calls
 * reach the same log through a global hook, so their order relative to touches can be checked.
 */
#include "Tests/Support/Engine/CollisionTestDoubles.h"

#include <string>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Texture.h"
#include "Tools/ScriptKit/TerrainData.h"

// The code here only appends, so a test that compares the whole log has to start from an empty
// one.
std::vector<std::string> GCollisionLog;

IMPLEMENT_CLASS(UTestBoxRoomModel)
IMPLEMENT_CLASS(ATestToucher)
IMPLEMENT_CLASS(UTestEngine)
IMPLEMENT_CLASS(ATestFlatTerrain)
SCRIPT_LAYOUT_EMPTY(ATestFlatTerrain)
SCRIPT_LAYOUT_EMPTY(UTestEngine)

std::string LogNameOf(const UObject* Object) { return Object ? Object->GetName() : "None"; }

namespace {

// Both bounds are inclusive: a point on the face shared by two boxes is inside both, and the
// caller's search order decides.
UBOOL Inside(const FBox& Box, const FVector& P) {
  return P.X >= Box.Min.X && P.X <= Box.Max.X && P.Y >= Box.Min.Y && P.Y <= Box.Max.Y && P.Z >= Box.Min.Z &&
         P.Z <= Box.Max.Z;
}

}  // namespace

// Solids, Surfs and Nodes grow together, so one index serves all three. That holds only while
// nothing else adds surfaces or nodes to the model.
INT UTestBoxRoomModel::AddSolid(const FBox& Box, BYTE Zone, DWORD PolyFlags) {
  const INT Index = Solids.Num();
  Solids.AddItem(FSolid{Box, Zone});
  FBspSurf Surf{};
  Surf.PolyFlags = PolyFlags;
  Surfs.AddItem(Surf);
  FBspNode Node{};
  Node.iSurf = Index;
  Node.iZone[0] = Node.iZone[1] = Zone;
  Node.iLeaf[0] = Node.iLeaf[1] = -1;
  // A node of its own: no children, no hull.
  Node.iBack = Node.iFront = Node.iPlane = Node.iCollisionBound = INDEX_NONE;
  Nodes.AddItem(Node);
  return Index;
}

// Leaves grows in step with ZoneBoxes, which lets PointRegion return the box index as the leaf.
// Zone also indexes Zones directly, so it has to be within that array.
void UTestBoxRoomModel::AddZone(const FBox& Box, BYTE Zone, AZoneInfo* ZoneActor) {
  ZoneBoxes.AddItem(FZoneBox{Box, Zone});
  FLeaf Leaf{Zone, INDEX_NONE, ~(QWORD)0};
  Leaves.AddItem(Leaf);
  Zones[Zone].ZoneActor = ZoneActor;
  // Zone numbers may come in any order or leave gaps: adding zone 3 and then zone 1 gives at least
  // 4 both times.
  NumZones = Max(NumZones, (INT)Zone + 1);
}

// Returns 0 on a hit and 1 when the place is free. The first solid added that overlaps is
// reported, even if a later one overlaps too.
UBOOL UTestBoxRoomModel::PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location,
                                    const FVector& Extent, DWORD ExtraNodeFlags) {
  if (Owner)
    return UModel::PointCheck(Result, Owner, Location, Extent, ExtraNodeFlags);
  for (INT i = 0; i < Solids.Num(); i++) {
    if (BoxPointCheck(Result, Solids(i).Box, Location, Extent) == 0) {
      Result.Item = i;
      Result.Primitive = this;
      return 0;
    }
  }
  return 1;
}

// Finds the nearest hit by trying every solid and keeping the smallest time. Hits at 0.6 and then
// 0.25 leave the second in Result; on a tie the solid added first stays. Returns 1 when nothing
// was hit.
UBOOL UTestBoxRoomModel::LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                                   const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) {
  if (Owner)
    return UModel::LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
  Result.Time = 1.f;
  UBOOL bFree = 1;
  for (INT i = 0; i < Solids.Num(); i++) {
    // Each solid is tested into a result of its own, so a miss or a farther hit cannot disturb the
    // best one so far.
    FCheckResult Hit(1.f);
    if (BoxLineCheck(Hit, Solids(i).Box, End, Start, Extent) == 0 && Hit.Time < Result.Time) {
      Result = Hit;
      Result.Item = i;
      Result.Primitive = this;
      // A lit surface: the colour a terrain would give, which the level drops.
      Result.ResultFlags = 1;
      Result.HitColor = FColor(10, 20, 30, 40);
      bFree = 0;
    }
  }
  return bFree;
}

FPointRegion UTestBoxRoomModel::PointRegion(AZoneInfo* LevelZone, FVector Location) const {
  for (INT i = 0; i < ZoneBoxes.Num(); i++) {
    if (Inside(ZoneBoxes(i).Box, Location)) {
      AZoneInfo* Zone = Zones[ZoneBoxes(i).Zone].ZoneActor;
      // A zone without an actor falls back to the level's, but keeps its own leaf and zone number.
      return FPointRegion{Zone ? Zone : LevelZone, i, ZoneBoxes(i).Zone};
    }
  }
  return UModel::PointRegion(LevelZone, Location);
}

// Only an object found in GObjObjects at its own index builds the terrain. The range tests come
// first because the index is used to read that array.
ATestFlatTerrain::ATestFlatTerrain() {
  // The class's default object stays empty.
  if (!(GetIndex() >= 0 && GetIndex() < GObjObjects.Num() && GObjObjects(GetIndex()) == this))
    return;
  UTexture* Heights = (UTexture*)StaticConstructObject(UTexture::StaticClass(), GetOuter());
  Heights->Format = TEXF_G16;
  Heights->USize = Heights->UClamp = Heights->VSize = Heights->VClamp = 17;
  // The same height at every point makes the surface flat.
  const std::vector<BYTE> Bytes = EncodeTerrainHeights(TEXF_G16, 17, 17, [](INT, INT) { return _WORD(32767); });
  FMipmap* Mip = ::new (Heights->Mips) FMipmap(5, 5, (INT)Bytes.size());
  Mip->USize = Mip->VSize = 17;
  appMemcpy(Mip->DataArray.GetData(), Bytes.data(), Bytes.size());
  HeightmapTexture = Heights;
  // 17 points span 16 squares a side, so sectors of 8 give 2 x 2. Heightmap, sector size and scale
  // are set before the two calls below, which work from them.
  SectorSize = 8;
  TerrainScale = FVector(125.f, 125.f, 256.f);
  SetupSectors();
  CalcCoords();
  // One colour for each height point, 289 in all.
  for (INT i = 0; i < 17 * 17; i++) VertexColors.AddItem(FColor(1, 2, 3, 255));
  DataFlags |= DF_Pending;
}

BEGIN_SCRIPT_LAYOUT(UTestBoxRoomModel)
  SCRIPT_NATIVE(ZoneBoxes)
END_SCRIPT_LAYOUT(UTestBoxRoomModel)

BEGIN_SCRIPT_LAYOUT(ATestToucher)
  SCRIPT_NATIVE(bTraceInFilter)
END_SCRIPT_LAYOUT(ATestToucher)

void ATestToucher::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  const FName Name = Function->GetFName();
  // The KImpact branch logs this Other as well, which relies on its parameters starting with the
  // same actor.
  AActor* Other = Parms ? ((AActor_eventOther_Parms*)Parms)->Other : nullptr;
  if (Name == ENGINE_Touch) {
    // Logged before any flag acts, so an UnTouch or a nested touch caused by this one comes after
    // it in the log.
    GCollisionLog.push_back(LogNameOf(this) + ".Touch(" + LogNameOf(Other) + ")");
    if (bEndTouchOnTouch)
      EndTouch(Other, 1);
    if (bDestroyOtherOnTouch && Other && XLevel)
      XLevel->DestroyActor(Other);
    // Destroying itself comes last, as the steps above still use this actor's members.
    if (bDestroySelfOnTouch && XLevel)
      XLevel->DestroyActor(this);
  } else if (Name == ENGINE_KImpact) {
    const AActor_eventKImpact_Parms& P = *(AActor_eventKImpact_Parms*)Parms;
    // Adding a half rounds the speed to the nearest whole number: 299.6 is logged as 300, where
    // the cast alone would give 299.
    GCollisionLog.push_back(LogNameOf(this) + ".KImpact(" + LogNameOf(Other) + ", " +
                            std::to_string((INT)(P.ImpactVel.Size() + 0.5f)) + ")");
  } else if (Name == ENGINE_UnTouch) {
    GCollisionLog.push_back(LogNameOf(this) + ".UnTouch(" + LogNameOf(Other) + ")");
  } else if (Name == ENGINE_Trigger) {
    GCollisionLog.push_back(LogNameOf(this) + ".Trigger(" + LogNameOf(Other) + ")");
  } else if (Name == ENGINE_TraceTouch) {
    GCollisionLog.push_back(LogNameOf(this) + ".TraceTouch(" + LogNameOf(Other) + ")");
    // Shared by all touchers: a second one reached by the inner trace logs its TraceTouch but
    // starts no trace, which ends the recursion.
    static INT Depth = 0;
    if (bTraceInFilter && XLevel && Depth == 0) {
      // A handler that traces again; the inner touches trace no further.
      Depth++;
      // The hits are allocated from GMem; popping the mark releases them and leaves the outer
      // query's earlier allocations in place.
      FMemMark Mark(GMem);
      XLevel->MultiLineCheck(GMem, Location + FVector(0.f, 1000.f, 0.f), Location - FVector(0.f, 1000.f, 0.f),
                             FVector(0.f, 0.f, 0.f), nullptr, TB_OtherActors | TB_TraceTouch, nullptr);
      Mark.Pop();
      Depth--;
    }
  }
}

// The nested queries' results are dropped and the base class gives the answer, so the flag must
// not change what the outer query finds.
UBOOL ATestToucher::ShouldTrace(AActor* SourceActor, DWORD TraceFlags) {
  // Separate from the counter in ProcessEvent, so a trace started by a TraceTouch handler can
  // still nest once more through this filter.
  static INT Depth = 0;
  if (bTraceInFilter && XLevel && Depth == 0) {
    // Another line query while the outer one collects its hits; the inner
    // ones ask no further.
    Depth++;
    FCheckResult Hit;
    const FVector Up = Location + FVector(0.f, 0.f, 1000.f);
    XLevel->SingleLineCheck(Hit, this, Up, Location, TB_OtherActors | TB_WorldBsp);
    FMemMark Mark(GMem);
    XLevel->MultiLineCheck(GMem, Location + FVector(0.f, 1000.f, 0.f), Location - FVector(0.f, 1000.f, 0.f),
                           FVector(0.f, 0.f, 0.f), nullptr, TB_OtherActors, nullptr);
    Mark.Pop();
    Depth--;
  }
  return AActor::ShouldTrace(SourceActor, TraceFlags);
}

namespace {
void RecordKineticCall(const TCHAR* Call, AActor* Actor, INT Arg) {
  GCollisionLog.push_back(std::string(Call) + "(" + LogNameOf(Actor) + ", " + std::to_string(Arg) + ")");
}
}  // namespace

// There is one hook and the destructor clears it instead of restoring an earlier one, so recorders
// should not overlap.
FKineticCallRecorder::FKineticCallRecorder() { GKineticCallHook = RecordKineticCall; }
FKineticCallRecorder::~FKineticCallRecorder() { GKineticCallHook = nullptr; }
