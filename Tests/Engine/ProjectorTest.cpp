// Projectors: frustum and matrices, attaching to actors and the BSP, the
// script natives, the render records and their pool, the shared primitive and
// the triangle clipper.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/Texture.h"
#include "Engine/Render/TriangleClipper.h"
#include "Engine/World/StaticMesh.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TerrainTestDoubles.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

namespace {

// The mesh the clipper reads while a test runs.
FProjectorClipMesh GClipMesh;
UBOOL ReadTestClipMesh(AActor* Actor, FProjectorClipMesh& Mesh) {
  // Copies the global mesh whichever actor is asked about, so what a test puts in GClipMesh is
  // what the clipper works on.
  Mesh = GClipMesh;
  return 1;
}

// A quarter turn, with 65536 units to the full circle.
constexpr INT Down = -16384;  // pitch of a projector looking straight down

// The helpers make projectors and receivers and run the natives through bytecode. Render records
// are reference counted, so each test has to give back what its receivers hold, by DropAll() or by
// emptying a list whose references are already gone.
class ProjectorTest : public FEngineLevelTest {
public:
  UClass* Class = nullptr;

  void SetUp() override {
    static const INT Lookup = AddNativeLookup(FindEngineAProjectorNative);
    (void)Lookup;
    FEngineLevelTest::SetUp();
    // A script class derived from the projector, so the natives are called on an object whose
    // class was made for the test.
    Class = MakeTestScriptClass("TestProjector", AProjector::StaticClass());
    // The clipper obtains its geometry through this global hook. TearDown() clears it so that
    // later tests do not get this mesh.
    GProjectorClipMeshSource = ReadTestClipMesh;
    GClipMesh = FProjectorClipMesh();
  }
  void TearDown() override {
    GProjectorClipMeshSource = nullptr;
    GClipMesh = FProjectorClipMesh();
    FEngineLevelTest::TearDown();
  }

  UTexture* MakeTexture(INT U, INT V) {
    // Only the two sizes are set, since these tests use the texture for its dimensions. Zero is
    // allowed, to try materials that must be refused.
    UTexture* T = (UTexture*)Make(UTexture::StaticClass());
    T->USize = U;
    T->VSize = V;
    return T;
  }
  // A projector of a 256 x 256 texture at Location, looking along Rotation.
  AProjector* MakeProjector(const FVector& Location, const FRotator& Rotation, INT FieldOfView, DWORD Flags,
                            INT Depth = 200) {
    AProjector* P = (AProjector*)Make(Class);
    // The projector is made but not placed, so its links to the level and the level info are set
    // by hand.
    P->XLevel = Level;
    P->LevelInfo = Info;
    P->Location = Location;
    P->Rotation = Rotation;
    // At scale 1 the projected square is as large as the texture, 256 units, or 128 to each side
    // of the axis. Many of the numbers expected below follow from that.
    P->DrawScale = 1.f;
    P->DrawScale3D = FVector(1, 1, 1);
    P->FieldOfView = FieldOfView;
    P->ProjectionDepth = Depth;
    P->ProjectorFlags = Flags;
    P->ProjectedMaterial = MakeTexture(256, 256);
    P->ActorFlags3 |= AActor::bCanOverlap;
    return P;
  }
  AActor* MakeReceiver(const FVector& Location, DWORD Mask, UBOOL bStaticMesh = 0) {
    AActor* A = Place(AActor::StaticClass(), nullptr, Location);
    A->ActorFlags |= AActor::bAcceptsProjectors;
    A->ProjectorMask = Mask;
    A->DrawScale = 1.f;
    A->DrawScale3D = FVector(1, 1, 1);
    // With a static mesh and the not-movable flag the receiver can collect clipped static records.
    // The mesh object itself stays empty, as the triangles come from GClipMesh.
    if (bStaticMesh) {
      A->StaticMesh = (UStaticMesh*)Make(UStaticMesh::StaticClass());
      A->ActorFlags |= AActor::bNotMovable;
    }
    return A;
  }
  void Call(AProjector* P, const char* Native, const std::function<void(FScriptAssembler&)>& Args) {
    UFunction* F = AProjector::StaticClass()->GetDefaultObject()->FindFunction(FName(Native));
    // Inside a helper this assertion leaves only Call(), and the test that called it goes on, with
    // the failure recorded.
    ASSERT_NE(F, nullptr) << Native;
    // The integer result type only satisfies Eval(), and the value is not used.
    Eval<UIntProperty, INT>(P, Class, [&](FScriptAssembler& A) {
      A.FinalFunction(O(F));
      Args(A);
      A.EndParms();
    });
  }
  // Gives back the one reference each list entry stands for, then empties the lists so no stale
  // pointer is left. Do not use it on a record whose Render() has returned 0: that has already
  // dropped the list's reference, and this would drop it a second time.
  static void DropAll(AActor* A) {
    for (INT i = 0; i < A->DynamicProjectors.Num(); i++) A->DynamicProjectors(i)->RemoveReference();
    A->DynamicProjectors.Empty();
    for (INT i = 0; i < A->StaticProjectors.Num(); i++) {
      // Deleting a static entry does not release its render record, so the reference has to be
      // dropped first, while the entry can still be read.
      A->StaticProjectors(i)->RenderInfo->RemoveReference();
      delete A->StaticProjectors(i);
    }
    A->StaticProjectors.Empty();
  }
};

TEST_F(ProjectorTest, AProjectorWithoutAUsableMaterialComputesAndAttachesNothing) {
  struct FCase {
    const char* What;
    INT U, V, FieldOfView;
    UBOOL bMaterial;
  };
  // Height 0 is tried with a field of view of 0, a parallel projection, and the other cases with
  // perspective ones, so both ways of building the frustum have to refuse.
  for (const FCase& C : {FCase{"no material", 256, 256, 90, 0}, FCase{"size 0", 0, 256, 90, 1},
                         FCase{"height 0", 256, 0, 0, 1}, FCase{"opening of 180", 256, 256, 180, 1}}) {
    // Level-wide, so that a projector that did attach would show up in the level's list.
    AProjector* P = MakeProjector(FVector(0, 0, 0), FRotator(0, 0, 0), C.FieldOfView, AProjector::bLevelWide);
    P->ProjectedMaterial = C.bMaterial ? MakeTexture(C.U, C.V) : nullptr;
    P->CalcMatrix();
    // Invalid bounds are how a projector shows that it has no frustum, and attaching then creates
    // no record.
    EXPECT_FALSE(P->Bounds.IsValid) << C.What;
    P->Attach(nullptr, nullptr);
    EXPECT_EQ(P->RenderInfo, nullptr) << C.What;
    EXPECT_EQ(Level->ProjectorRenderData.Num(), 0) << C.What;
  }
}

TEST_F(ProjectorTest, FrustumAndTextureMatrixCoverTheProjectedSquare) {
  // Looking along +X: Y is the texture's U axis, -Z its V axis.
  AProjector* Persp = MakeProjector(FVector(10, 20, 30), FRotator(0, 0, 0), 90, 0);
  Persp->CalcMatrix();
  // The square is 128 to each side and 90 degrees means tan(45) = 1, so the rays meet 128 units
  // behind the projector. The four side planes must pass through that point.
  const FVector Apex(10 - 128, 20, 30);
  for (INT i = 1; i <= 4; i++) EXPECT_NEAR(Persp->FrustumPlanes[i].PlaneDot(Apex), 0.f, 1e-2f) << i;
  const FVector Inside(10 + 50, 20, 30);
  // All six planes face inwards, so a point inside is on the positive side of each.
  for (INT i = 0; i < 6; i++) EXPECT_GT(Persp->FrustumPlanes[i].PlaneDot(Inside), 0.f) << i;
  // Plane 5 is the far end: the projection is 200 deep and this point lies 300 ahead.
  EXPECT_LT(Persp->FrustumPlanes[5].PlaneDot(FVector(10 + 300, 20, 30)), 0.f);
  // The perspective matrix leaves texture coordinates still multiplied by depth, so X and Y are
  // divided by Z. Z itself is returned undivided as the distance from the apex, which is 128 at
  // the near corners.
  auto Project = [](AProjector* P, const FVector& V) {
    const FPlane H = P->TextureMatrix.TransformFPlane(FPlane(V.X, V.Y, V.Z, 1.f));
    return FVector(H.X / H.Z, H.Y / H.Z, H.Z);
  };
  // Corner 0 (up, left) maps to (0, 0), corner 2 (down, right) to (1, 1).
  const FVector C0 = Project(Persp, Persp->FrustumVertices[0]), C2 = Project(Persp, Persp->FrustumVertices[2]);
  EXPECT_NEAR(C0.X, 0.f, 1e-4f);
  EXPECT_NEAR(C0.Y, 0.f, 1e-4f);
  EXPECT_NEAR(C0.Z, 128.f, 1e-2f);
  EXPECT_NEAR(C2.X, 1.f, 1e-4f);
  EXPECT_NEAR(C2.Y, 1.f, 1e-4f);
  // Far corners lie depth / cos(45) along the corner rays.
  EXPECT_NEAR((Persp->FrustumVertices[4] - Persp->FrustumVertices[0]).Size(), 200.f / std::cos(0.785398163f), 1e-2f);

  // A field of view of 0 gives a parallel projection, where the matrix yields texture coordinates
  // without a division.
  AProjector* Flat = MakeProjector(FVector(0, 0, 0), FRotator(0, 0, 0), 0, 0);
  Flat->CalcMatrix();
  const FVector F0 = Flat->TextureMatrix.TransformFVector(Flat->FrustumVertices[0]);
  // Vertices 0 to 3 are the near corners and 4 to 7 the far ones, so 6 lies behind corner 2. It
  // must map to (1, 1) at the full depth of 200.
  const FVector F2 = Flat->TextureMatrix.TransformFVector(Flat->FrustumVertices[6]);
  EXPECT_NEAR(F0.X, 0.f, 1e-4f);
  EXPECT_NEAR(F0.Y, 0.f, 1e-4f);
  EXPECT_NEAR(F2.X, 1.f, 1e-4f);
  EXPECT_NEAR(F2.Y, 1.f, 1e-4f);
  EXPECT_NEAR(F2.Z, 200.f, 1e-2f);
  EXPECT_NEAR(Flat->Bounds.Max.X - Flat->Bounds.Min.X, 200.f, 1e-2f);
}

TEST_F(ProjectorTest, AGradientOfNoHeightGivesNoGradient) {
  AProjector* P = MakeProjector(FVector(0, 0, 0), FRotator(0, 0, 0), 0, AProjector::bGradient);
  P->GradientMaterial = MakeTexture(16, 0);
  // A known value is planted so that the check can see whether CalcMatrix() wrote to it. With a
  // gradient texture of height 0 it must stay untouched.
  P->GradientMatrix = FMatrix::Identity;
  P->CalcMatrix();
  EXPECT_EQ(P->GradientMatrix, FMatrix::Identity);
  // With a height of 10 and a depth of 200 the ramp starts 200 / 10 = 20 units behind the
  // projector, at X = -20. One depth further on, at X = 180, it has reached (10 - 2) / 10 = 0.8.
  P->GradientMaterial = MakeTexture(1, 10);
  P->CalcMatrix();
  // The ramp runs from depth / G behind the projector, (G - 2) / G of the way per depth.
  const FVector Start = P->GradientMatrix.TransformFVector(FVector(-20, 0, 0));
  const FVector End = P->GradientMatrix.TransformFVector(FVector(180, 0, 0));
  EXPECT_NEAR(Start.Y, 0.f, 1e-4f);
  EXPECT_NEAR(End.Y, 0.8f, 1e-4f);
}

TEST_F(ProjectorTest, GroupMasksChooseTheActorsReached) {
  struct FCase {
    DWORD ProjectorMask, ActorMask;
    UBOOL bReached;
  };
  // A projector mask of 0 reaches every group, so 4 is reached. Otherwise the masks need a common
  // bit: 3 and 4 share none, 3 and 1 do, and an actor mask of 0 never matches a non-zero
  // projector.
  for (const FCase& C : {FCase{0, 4, 1}, FCase{3, 4, 0}, FCase{3, 1, 1}, FCase{3, 0, 0}}) {
    AProjector* P = MakeProjector(FVector(0, 0, 100), FRotator(Down, 0, 0), 90, AProjector::bOnActors);
    P->ProjectorMask = C.ProjectorMask;
    AActor* Target = MakeReceiver(FVector(0, 0, 0), C.ActorMask);
    // The second argument names the target to attach to, so receivers left over from earlier cases
    // are not involved.
    P->Attach(nullptr, Target);
    EXPECT_EQ(Target->DynamicProjectors.Num(), C.bReached ? 1 : 0) << C.ProjectorMask << " " << C.ActorMask;
    DropAll(Target);
    P->Detach(1);
  }
}

// The projector is 100 units above the origin and about 228 units wide to each side at height 0.
// That takes in the actors at 0, 20 and -20 and leaves out the one at 2000.
TEST_F(ProjectorTest, AttachingToTheLevelReachesTheActorsInsideTheFrustum) {
  AActor* Below = MakeReceiver(FVector(0, 0, 0), 0);
  AActor* Aside = MakeReceiver(FVector(2000, 0, 0), 0);
  AActor* Refusing = MakeReceiver(FVector(20, 0, 0), 0);
  // It stands inside the frustum, so only the cleared flag can keep the projection off it.
  Refusing->ActorFlags &= ~AActor::bAcceptsProjectors;
  AActor* Tagged = MakeReceiver(FVector(-20, 0, 0), 0);
  AProjector* P = MakeProjector(FVector(0, 0, 100), FRotator(Down, 0, 0), 90, AProjector::bOnActors);
  P->Attach(nullptr, nullptr);
  ASSERT_NE(P->RenderInfo, nullptr);
  EXPECT_EQ(Below->DynamicProjectors.Num(), 1);
  EXPECT_EQ(Aside->DynamicProjectors.Num(), 0);
  EXPECT_EQ(Refusing->DynamicProjectors.Num(), 0);
  EXPECT_EQ(Tagged->DynamicProjectors.Num(), 1);
  EXPECT_EQ(P->RenderInfo->ReferenceCount, 3) << "the projector's own and one per actor";
  // Only: the one actor; a tag filter: actors of that tag.
  DropAll(Below);
  DropAll(Tagged);
  P->TagFilter = FName("Decal");
  Tagged->Tag = FName("Decal");
  // The frustum still covers both actors, so the one left out was excluded by its tag.
  P->Attach(nullptr, nullptr);
  EXPECT_EQ(Below->DynamicProjectors.Num(), 0);
  EXPECT_EQ(Tagged->DynamicProjectors.Num(), 1);
  DropAll(Tagged);
  P->TagFilter = NAME_None;
  // The first argument limits the attachment to one actor. The filter was cleared just before, so
  // it cannot be what leaves Tagged out.
  P->Attach(Below, nullptr);
  EXPECT_EQ(Below->DynamicProjectors.Num(), 1);
  EXPECT_EQ(Tagged->DynamicProjectors.Num(), 0);
  DropAll(Below);
  P->Detach(1);
}

// A terrain of 4 x 4 sectors of 16 quads of 8 units (128 units a sector)
// from the origin, accepting projectors of every group.
ATestGridTerrain* MakeGridTerrain(FEngineLevelTest& Test) {
  ATestGridTerrain* Terrain = (ATestGridTerrain*)Test.Make(ATestGridTerrain::StaticClass());
  Terrain->ActorFlags |= AActor::bAcceptsProjectors;
  Terrain->ProjectorMask = 0xFFFFFFFFu;
  // The numbers are the quad size, the quads along a sector's side and the sectors in each
  // direction.
  Terrain->MakeSectors(8.f, 16, 4, 4);
  return Terrain;
}

TEST_F(ProjectorTest, ATerrainTargetGetsTheHeightmapRectangleOnEachSectorReached) {
  ATestGridTerrain* Terrain = MakeGridTerrain(*this);
  // Parallel, straight down: 256 units square around (204, 204), quads 9 to 41
  // on both axes, so sectors 0 to 2 of each row and column.
  AProjector* P = MakeProjector(FVector(204, 204, 100), FRotator(Down, 0, 0), 0, AProjector::bOnTerrain);
  P->Attach(nullptr, Terrain);
  ASSERT_NE(P->RenderInfo, nullptr);
  // The square runs from 204 - 128 = 76 to 332, and divided by 8 that is quads 9 to 41. Sector 0
  // gets 9 to 15, sector 1 all of 0 to 15, and sector 2, which begins at quad 32, gets 0 to 9.
  // Sector 3 begins at quad 48 and is not reached.
  const INT From[3] = {9, 0, 0}, To[3] = {15, 15, 9};
  for (INT Y = 0; Y < 4; Y++)
    for (INT X = 0; X < 4; X++) {
      const UTestTerrainSector* Sector = Terrain->TestSectors[Y * 4 + X];
      const UTestTerrainSector::FAttached* Got = Sector->Attached;
      if (X == 3 || Y == 3) {
        EXPECT_EQ(Sector->NumAttached, 0) << X << " " << Y;
        // Skips the rest because a sector without an attachment has no entry to compare.
        continue;
      }
      ASSERT_EQ(Sector->NumAttached, 1) << X << " " << Y;
      EXPECT_EQ(Got[0].Projector, P);
      EXPECT_EQ(Got[0].RenderInfo, P->RenderInfo);
      EXPECT_EQ(Got[0].MinX, From[X]) << X << " " << Y;
      EXPECT_EQ(Got[0].MaxX, To[X]) << X << " " << Y;
      EXPECT_EQ(Got[0].MinY, From[Y]) << X << " " << Y;
      EXPECT_EQ(Got[0].MaxY, To[Y]) << X << " " << Y;
    }
  // Refused: a terrain not accepting projectors, one of another group, a
  // projector not meant for terrain, a projector above every sector's box.
  struct FCase {
    const char* What;
    DWORD TerrainFlags, TerrainMask, ProjectorMask, Flags;
    FLOAT Height;
  };
  // Each case spoils one condition and keeps the others good. A projector mask of 0 matches any
  // terrain mask, so only the second case can fail by group. At height 500 the projection ends at
  // 300.
  for (const FCase& C : {FCase{"refusing", 0, 1, 0, AProjector::bOnTerrain, 100.f},
                         FCase{"other group", AActor::bAcceptsProjectors, 4, 3, AProjector::bOnTerrain, 100.f},
                         FCase{"not on terrain", AActor::bAcceptsProjectors, 1, 0, AProjector::bOnBsp, 100.f},
                         FCase{"above the sectors", AActor::bAcceptsProjectors, 1, 0, AProjector::bOnTerrain, 500.f}}) {
    // The counts add up over attachments, so the sectors are cleared before each try.
    Terrain->ClearAttached();
    // Changes only the one flag and keeps whatever else the terrain has set.
    Terrain->ActorFlags = (Terrain->ActorFlags & ~AActor::bAcceptsProjectors) | C.TerrainFlags;
    Terrain->ProjectorMask = C.TerrainMask;
    P->ProjectorMask = C.ProjectorMask;
    P->ProjectorFlags = C.Flags;
    P->Location.Z = C.Height;
    P->Attach(nullptr, Terrain);
    for (const UTestTerrainSector* S : Terrain->TestSectors) EXPECT_EQ(S->NumAttached, 0) << C.What;
  }
  P->Detach(1);
}

TEST_F(ProjectorTest, TheLevelsTerrainsTakeTheProjectionStraightDownWithTheGroupBit) {
  ATestGridTerrain* Terrain = MakeGridTerrain(*this);
  // An attachment to the whole level finds its terrains through this list.
  Info->ZoneTerrains.AddItem(Terrain);
  // Looking along +X from 400 up, 200 deep: above every sector's box.
  for (UBOOL bDown : {0, 1}) {
    Terrain->ClearAttached();
    AProjector* P = MakeProjector(FVector(204, 204, 400), FRotator(0, 0, 0), 0, AProjector::bOnTerrain);
    P->ProjectorMask = bDown ? AProjector::ProjectDownOnTerrain : 0u;
    // Computed before attaching only to have the original bounds, which the end of the loop
    // compares with.
    P->CalcMatrix();
    const FBox Aimed = P->Bounds;
    P->Attach(nullptr, nullptr);
    INT Reached = 0;
    for (const UTestTerrainSector* S : Terrain->TestSectors) {
      // A sector counts every attachment but stores only a limited number, so the loop stops at
      // the smaller of the two.
      for (INT i = 0; i < Min(S->NumAttached, UTestTerrainSector::MaxAttached); i++)
        EXPECT_EQ(S->Attached[i].Aim.Pitch, Down);
      Reached += S->NumAttached;
    }
    // Turned downwards, the square around (204, 204) covers sectors 0 to 2 on both axes, nine in
    // all. Without the bit the projection passes over all of them.
    EXPECT_EQ(Reached, bDown ? 9 : 0);
    // The aim and the frustum are back as they were.
    EXPECT_EQ(P->Rotation.Pitch, 0);
    EXPECT_EQ(P->Bounds.Min, Aimed.Min);
    EXPECT_EQ(P->Bounds.Max, Aimed.Max);
    // An Only actor keeps the projection off the terrain.
    Terrain->ClearAttached();
    // Naming the terrain as the only actor does not count as targeting it, and even with the group
    // bit set no sector is reached.
    P->Attach(Terrain, nullptr);
    for (const UTestTerrainSector* S : Terrain->TestSectors) EXPECT_EQ(S->NumAttached, 0);
    P->Detach(1);
  }
  Info->ZoneTerrains.Empty();
}

TEST_F(ProjectorTest, ALevelWideProjectorJoinsTheLevelListAndDetachingExpiresIt) {
  AProjector* P = MakeProjector(FVector(0, 0, 100), FRotator(Down, 0, 0), 90, AProjector::bLevelWide);
  Info->ElapsedTime = 0.f;
  P->Attach(nullptr, nullptr);
  ASSERT_EQ(Level->ProjectorRenderData.Num(), 1);
  FProjectorRenderInfo* Record = Level->ProjectorRenderData(0);
  // One reference belongs to the projector and one to the level's list.
  EXPECT_EQ(Record->ReferenceCount, 2);
  EXPECT_EQ(Record->Projector, P);
  EXPECT_EQ(Record->Flags, PRF_Perspective);
  EXPECT_EQ(Record->Render(3.0), 1);
  P->Detach(0);
  EXPECT_EQ(P->RenderInfo, nullptr);
  EXPECT_EQ(Record->Projector, nullptr);
  // An expiry of 0 means the record never expires, so a detachment at level time 0 has to store
  // another value for the record to end, here -1.
  EXPECT_EQ(Record->Expires, -1.0) << "detached at level time 0";
  EXPECT_EQ(Record->ReferenceCount, 1);
  // Render() both reports that the record is over and drops the caller's reference. That was the
  // last one, so the record must not be read after this line.
  EXPECT_EQ(Record->Render(3.0), 0) << "the level's reference dropped; the record went back to the pool";
  // The list still holds the pointer to the released record. Left in, the level would drop its
  // reference again when destroyed.
  Level->ProjectorRenderData.Empty();
}

// A level that goes drops its list's reference to each level-wide record:
// one only the list held goes back to the pool, one a projector still holds
// stays with that holder.
TEST_F(ProjectorTest, ADestroyedLevelGivesBackTheRecordsOnlyItsListHeld) {
  // A level of its own, so that destroying it leaves the fixture's level alone.
  ULevel* Going = (ULevel*)Make(ULevel::StaticClass());
  // A new record starts with no references, and AddReference() returns the record so that calls
  // can be chained. This one gets the list's reference, the next one the list's and a holder's.
  FProjectorRenderInfo* ListOnly = FProjectorRenderInfo::Allocate()->AddReference();
  FProjectorRenderInfo* Shared = FProjectorRenderInfo::Allocate()->AddReference()->AddReference();
  ASSERT_NE(GProjectorRenderInfoPool, nullptr);
  // Taken after both allocations, so the expected drops are one when the level goes and two once
  // the holder lets go.
  const INT Used = GProjectorRenderInfoPool->GetNumUsed();
  Going->ProjectorRenderData.AddItem(ListOnly);
  Going->ProjectorRenderData.AddItem(Shared);
  Going->ConditionalDestroy();
  EXPECT_EQ(Going->ProjectorRenderData.Num(), 0);
  EXPECT_EQ(GProjectorRenderInfoPool->GetNumUsed(), Used - 1) << "the record only the list held";
  EXPECT_EQ(Shared->ReferenceCount, 1) << "the holder's";
  // The last reference returns the record to the pool, which the count below confirms.
  Shared->RemoveReference();
  EXPECT_EQ(GProjectorRenderInfoPool->GetNumUsed(), Used - 2);
}

TEST_F(ProjectorTest, AbandoningKeepsTheDecalForGoodOrForItsLifetime) {
  // A lifetime of 0 keeps the decal for good. With 5, given at level time 10, it expires at 15.
  for (FLOAT Lifetime : {0.f, 5.f}) {
    AProjector* P = MakeProjector(FVector(0, 0, 100), FRotator(Down, 0, 0), 90, AProjector::bOnActors);
    AActor* Target = MakeReceiver(FVector(0, 0, 0), 0);
    Info->ElapsedTime = 10.f;
    P->Attach(nullptr, Target);
    FProjectorRenderInfo* Record = P->RenderInfo;
    ASSERT_NE(Record, nullptr);
    Call(P, "AbandonProjector", [&](FScriptAssembler& A) { A.FloatConst(Lifetime); });
    EXPECT_EQ(P->RenderInfo, nullptr);
    // The record outlives its link to the projector. From here on the actor's reference alone
    // keeps it.
    EXPECT_EQ(Record->Projector, nullptr);
    EXPECT_EQ(Record->ReferenceCount, 1) << "the actor's";
    if (Lifetime == 0.f) {
      EXPECT_EQ(Record->Expires, 0.0);
      EXPECT_EQ(Record->Render(10000.0), 1);
      // This record is still alive and the actor's reference is still held, so it is given back in
      // full.
      DropAll(Target);
    } else {
      EXPECT_EQ(Record->Expires, 15.0);
      EXPECT_EQ(Record->Render(14.5), 1);
      EXPECT_EQ(Record->Render(15.0), 0) << "expired five seconds later";
      // Render() has already dropped the actor's reference, so only the pointer is removed.
      // DropAll() would release the record twice.
      Target->DynamicProjectors.Empty();
    }
  }
}

TEST_F(ProjectorTest, AttachActorAddsTheRecordOnceAndDetachActorTakesItBack) {
  AProjector* P = MakeProjector(FVector(0, 0, 100), FRotator(Down, 0, 0), 90, AProjector::bLevelWide);
  // The actor stands above and aside of a projector that looks down, so it is outside the frustum.
  // AttachActor adds it nevertheless, which shows that the script call does not test the frustum.
  AActor* A = MakeReceiver(FVector(500, 500, 500), 2);
  P->Attach(nullptr, nullptr);
  FProjectorRenderInfo* Record = P->RenderInfo;
  const INT Before = Record->ReferenceCount;
  // Called twice to show that a record already in the actor's list is neither added nor counted
  // again.
  for (INT i = 0; i < 2; i++) Call(P, "AttachActor", [&](FScriptAssembler& S) { S.ObjectConst(O(A)); });
  ASSERT_EQ(A->DynamicProjectors.Num(), 1);
  EXPECT_EQ(Record->ReferenceCount, Before + 1);
  Call(P, "DetachActor", [&](FScriptAssembler& S) { S.ObjectConst(O(A)); });
  EXPECT_EQ(A->DynamicProjectors.Num(), 0);
  EXPECT_EQ(Record->ReferenceCount, Before);
  // A group the projector does not reach.
  P->ProjectorMask = 1;
  Call(P, "AttachActor", [&](FScriptAssembler& S) { S.ObjectConst(O(A)); });
  EXPECT_EQ(A->DynamicProjectors.Num(), 0);
  Call(P, "DetachProjector", [&](FScriptAssembler& S) { S.IntConst(1); });
  EXPECT_EQ(P->RenderInfo, nullptr);
  Level->ProjectorRenderData.Empty();
}

TEST_F(ProjectorTest, TheRecordPoolFallsBackToTheHeapAndReleasesIntoTheRightPlace) {
  FProjectorRenderInfo::Release(FProjectorRenderInfo::Allocate());  // makes the pool
  ASSERT_NE(GProjectorRenderInfoPool, nullptr);
  // The pool may already hold records from earlier tests, so the end is compared with this count
  // and not with 0.
  const INT Before = GProjectorRenderInfoPool->GetNumUsed();
  std::vector<FProjectorRenderInfo*> Records;
  // One more than the 128 places the pool has, so at least the last allocation must come from
  // elsewhere.
  for (INT i = 0; i < 129; i++) Records.push_back(FProjectorRenderInfo::Allocate());
  FProjectorRenderInfo* Items = GProjectorRenderInfoPool->GetItems();
  EXPECT_EQ(GProjectorRenderInfoPool->GetNumUsed(), 128);
  FProjectorRenderInfo* Heap = Records.back();
  // A record's origin can be told only by its address: pool records lie within this range of 128
  // items, and that is what decides where a release goes.
  EXPECT_TRUE(Heap < Items || Heap >= Items + 128) << "the 129th comes from the heap";
  Heap->AddReference();
  // Dropping the only reference releases the record, so its pointer is taken out of the vector
  // before the loop below releases the others.
  Heap->RemoveReference();
  EXPECT_EQ(GProjectorRenderInfoPool->GetNumUsed(), 128) << "the heap record left the pool as it was";
  Records.pop_back();
  for (FProjectorRenderInfo* R : Records) FProjectorRenderInfo::Release(R);
  EXPECT_EQ(GProjectorRenderInfoPool->GetNumUsed(), Before);
}

TEST_F(ProjectorTest, TheDrawTimeTestDropsExpiredRecords) {
  struct FCase {
    const char* What;
    DOUBLE Expires, LastDrawn, Now;
    INT Lives;
  };
  // A record goes at its expiry time itself, not only after it. One with an expiry also goes when
  // it was not drawn for over a second: 8.5 - 7.0 = 1.5, although it would last until 10. With an
  // expiry of 0 neither rule applies, even after a very long gap.
  for (const FCase& C : {FCase{"never expires", 0.0, 1.0, 1e6, 1}, FCase{"expires at 10, drawn at 10", 10.0, 0.0, 10.0, 0},
                         FCase{"before expiry", 10.0, 9.5, 9.9, 1},
                         FCase{"more than a second undrawn", 10.0, 7.0, 8.5, 0}}) {
    FProjectorRenderInfo* R = FProjectorRenderInfo::Allocate();
    // Two references, so that the record is still there to be read when Render() drops one of
    // them.
    R->AddReference();
    R->AddReference();
    R->Expires = C.Expires;
    R->LastRenderTime = C.LastDrawn;
    EXPECT_EQ(R->Render(C.Now), C.Lives) << C.What;
    EXPECT_EQ(R->ReferenceCount, C.Lives ? 2 : 1) << C.What;
    if (C.Lives) {
      // Drawing stores the time, and the rule about undrawn records measures from it at the next
      // draw.
      EXPECT_EQ(R->LastRenderTime, C.Now) << C.What;
    }
    // Returns the record directly, whatever its count is by now, so both outcomes are cleaned up
    // the same way.
    FProjectorRenderInfo::Release(R);
  }
}

TEST_F(ProjectorTest, ProjectorMaterialsFollowSurfaceClassArchetypeAndMask) {
  FProjectorRenderInfo R;
  R.Archetype = PA_Shadow;
  R.BlendEquation = 0;
  R.MaterialColor = FColor(1, 2, 3, 4);
  R.MaterialOptionB = 1;
  UMaterial* M = R.GetProjectorMaterial(nullptr, PC_BSP, nullptr, 0, 0, 0);
  // The shadow archetype on the BSP selects one of the built-in shaders. The checks that follow
  // show that the call also fills that shader from the record's settings, for example its colour.
  EXPECT_EQ(M, FBuiltInShaders::GetProjectorMaterial_Shadow_BSP());
  UZulShaderMaterial* S = (UZulShaderMaterial*)M;
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->AlphaBlendOverride, 2);
  EXPECT_EQ(S->AlphaFunctionOverride, 5);
  EXPECT_EQ(S->Switch11Override, 2);
  EXPECT_EQ(S->ShaderColor, FColor(1, 2, 3, 4));
  // Of these two flags exactly one may be set after the call, so the mask covers both.
  EXPECT_EQ(S->ShaderMaterialFlags & (UZulShaderMaterial::bMaterialFlag3 | UZulShaderMaterial::bMaterialFlag4),
            UZulShaderMaterial::bMaterialFlag4);
  UTexture* Mask = MakeTexture(8, 8);
  R.Archetype = PA_Lit;
  // The same call with a mask selects the masked variant of the lit shader.
  EXPECT_EQ(R.GetProjectorMaterial(nullptr, PC_ClippedStaticMesh, Mask, 1, 3, 7),
            FBuiltInShaders::GetProjectorMaterial_LitMasked_Clipped());
  R.Archetype = PA_RefPose;
  EXPECT_EQ(R.GetProjectorMaterial(nullptr, PC_SkeletalMesh, nullptr, 0, 0, 0),
            FBuiltInShaders::GetProjectorMaterial_RefPose_SkeletalMesh());
  // This archetype has its own shader for skeletal meshes. On terrain the default shader is used
  // instead, even though a mask is given.
  EXPECT_EQ(R.GetProjectorMaterial(nullptr, PC_Terrain, Mask, 0, 0, 0),
            FBuiltInShaders::GetProjectorMaterial_Default_Terrain());
  // A value that is not one of the surface classes gives null, not a default shader.
  EXPECT_EQ(R.GetProjectorMaterial(nullptr, (EProjectorClass)5, nullptr, 0, 0, 0), nullptr);
}

TEST_F(ProjectorTest, AMaskedTextureIsItsOwnAlphaMask) {
  UTexture* T = MakeTexture(8, 8);
  UBitmapMaterial* Mask = nullptr;
  // The starting values differ from the expected results, so it is visible which outputs are
  // written and which are left alone.
  INT Coordinate = 7, Switch11 = 7;
  BYTE Function = 9, Ref = 9;
  // The texture has no flags yet, so there is no mask, but the coordinate is still reset to 0.
  GetAlphaMaterialForProjector(Mask, Coordinate, Switch11, Function, Ref, T);
  EXPECT_EQ(Mask, nullptr);
  EXPECT_EQ(Coordinate, 0);
  T->TextureFlags |= UTexture::bMasked | UTexture::bTextureFlag3;
  GetAlphaMaterialForProjector(Mask, Coordinate, Switch11, Function, Ref, T);
  EXPECT_EQ(Mask, T);
  EXPECT_EQ(Switch11, 1);
  EXPECT_EQ(Function, 9) << "the alpha bytes are left alone";
}

TEST_F(ProjectorTest, TheSharedPrimitiveHitsInsideTheFrustumOnly) {
  AProjector* P = MakeProjector(FVector(0, 0, 100), FRotator(Down, 0, 0), 90, 0);
  // Nothing is attached here. The primitive tests against the frustum, which this call computes.
  P->CalcMatrix();
  UPrimitive* Prim = P->GetPrimitive();
  ASSERT_NE(Prim, nullptr);
  EXPECT_EQ(Prim, P->GetPrimitive()) << "one for all projectors";
  FCheckResult Hit;
  // A result of 0 is a hit. The projector's own location lies on the near plane and counts as
  // inside.
  EXPECT_EQ(Prim->PointCheck(Hit, P, P->Location, FVector(0, 0, 0), 0), 0);
  EXPECT_EQ(Hit.Actor, P);
  EXPECT_EQ(Prim->PointCheck(Hit, P, FVector(0, 0, 150), FVector(0, 0, 0), 0), 1) << "behind the projector";
  // The point is 50 units behind the near plane at height 100, but a box of 60 to each side
  // reaches down to 90.
  EXPECT_EQ(Prim->PointCheck(Hit, P, FVector(0, 0, 150), FVector(60, 60, 60), 0), 0) << "reached by the extent";
  FCheckResult Line;
  // The trace runs from 300 down to 50, as the end is passed first. It enters through the near
  // plane at 100, whose outward normal points up.
  EXPECT_EQ(Prim->LineCheck(Line, P, FVector(0, 0, 50), FVector(0, 0, 300), FVector(0, 0, 0), 0, 0), 0);
  EXPECT_NEAR(Line.Location.Z, 100.f, 0.1f);
  EXPECT_NEAR(Line.Normal.Z, 1.f, 1e-3f);
  EXPECT_EQ(Prim->LineCheck(Line, P, FVector(1000, 0, 50), FVector(1000, 0, 300), FVector(0, 0, 0), 0, 0), 1);
  FCheckResult Inside;
  // This trace starts at 50, already inside, so the hit is at time 0.
  EXPECT_EQ(Prim->LineCheck(Inside, P, FVector(0, 0, 0), FVector(0, 0, 50), FVector(0, 0, 0), 0, 0), 0);
  EXPECT_EQ(Inside.Time, 0.f);
  EXPECT_TRUE(P->ShouldTrace(nullptr, 0x4000));
}

// The sample disc's test map's projector (DiscProjector0) over the same built
// model: at the origin of the first room, looking down, a 64-texel texture at
// draw scale 4, 90 degrees, 400 deep, on the BSP and clipped to it.
TEST_F(ProjectorTest, TheTestMapsProjectorLeavesOneStaticRecordOnEachFloorNodeItReaches) {
  UModel* Rooms = (UModel*)Make(UModel::StaticClass());
  FModelBuilder::TwoRooms().Build(Rooms);
  // The fixture's model is replaced for this test and put back at the end, before Rooms is
  // destroyed, so the level does not keep a pointer to it.
  Level->Model = Rooms;
  AProjector* P = MakeProjector(FVector(0, 0, 0), FRotator(Down, 0, 0), 90, AProjector::bOnBsp | AProjector::bClipBsp,
                                400);
  // 64 texels at scale 4 give the usual 256-unit square. With the floor 256 below, a 90-degree
  // projection has grown from 128 to 128 + 256 = 384 to each side there, well within the depth of
  // 400.
  P->ProjectedMaterial = MakeTexture(64, 64);
  P->DrawScale = 4.f;
  P->Attach(nullptr, nullptr);
  ASSERT_NE(P->RenderInfo, nullptr);
  INT Reached = 0;
  UBOOL bUnderOrigin = 0;
  for (INT i = 0; i < Rooms->Nodes.Num(); i++) {
    const FBspNode& Node = Rooms->Nodes(i);
    if (!Node.Projectors.Num())
      continue;
    Reached++;
    EXPECT_EQ(Node.Projectors.Num(), 1) << i;
    EXPECT_GT(Node.Plane.Z, 0.9f) << "only floor polygons face the projection";
    const FStaticProjectorInfo* Record = Node.Projectors(0);
    EXPECT_EQ(Record->RenderInfo, P->RenderInfo);
    // Fewer than three vertices would be no polygon, so a node whose clipped part vanishes must
    // not get a record at all.
    EXPECT_GE(Record->Vertices.Num(), 3);
    FBox Box(0);
    for (INT v = 0; v < Record->Vertices.Num(); v++) {
      // Clipped to the frustum (384 to each side at the floor), lifted off it.
      const FStaticProjectorVertex& V = Record->Vertices(v);
      Box += V.Position;
      EXPECT_LE(Abs(V.Position.X), 384.f + 0.5f);
      EXPECT_LE(Abs(V.Position.Y), 384.f + 0.5f);
      EXPECT_NEAR(V.Position.Z, -256.f + 3.f, 1e-3f);
      EXPECT_NEAR(V.Fade, 1.f, 1e-5f);
    }
    // True once some record's box spans the origin in X and Y, so the floor right below the
    // projector is among the nodes reached.
    bUnderOrigin |= Box.Min.X <= 0.f && Box.Max.X >= 0.f && Box.Min.Y <= 0.f && Box.Max.Y >= 0.f;
  }
  EXPECT_GE(Reached, 1);
  EXPECT_TRUE(bUnderOrigin);
  EXPECT_EQ(P->RenderInfo->ReferenceCount, Reached + 1) << "the projector's own and one per node";
  // Re-attaching replaces the record: the nodes drop the detached one as the
  // new one arrives.
  FProjectorRenderInfo* Old = P->RenderInfo;
  // An extra reference keeps the old record readable after the nodes and the projector have let go
  // of it.
  Old->AddReference();
  P->Attach(nullptr, nullptr);
  EXPECT_NE(P->RenderInfo, Old);
  EXPECT_EQ(Old->Projector, nullptr);
  EXPECT_EQ(Old->ReferenceCount, 1) << "only the test's is left";
  for (INT i = 0; i < Rooms->Nodes.Num(); i++)
    for (INT j = 0; j < Rooms->Nodes(i).Projectors.Num(); j++)
      EXPECT_EQ(Rooms->Nodes(i).Projectors(j)->RenderInfo, P->RenderInfo) << i;
  // This also drops the test's own reference, the last one, so Old is not used again.
  EXPECT_EQ(Old->Render(1.0), 0) << "detached: dropped at the next draw";
  P->Detach(1);
  Level->Model = Model;
  Rooms->ConditionalDestroy();  // the model's records go with it
}

TEST_F(ProjectorTest, APolygonAcrossAFrustumPlaneIsCutThereWithInterpolatedWeights) {
  UModel* Rooms = (UModel*)Make(UModel::StaticClass());
  FModelBuilder::TwoRooms().Build(Rooms);
  // A floor node and the plane x = the middle of its polygon.
  INT iFloor = INDEX_NONE;
  FBox Box(0);
  // Takes the first node that faces up and has a real polygon, so the test does not depend on how
  // the builder numbers its nodes.
  for (INT i = 0; i < Rooms->Nodes.Num() && iFloor == INDEX_NONE; i++) {
    const FBspNode& Node = Rooms->Nodes(i);
    if (Node.NumVertices < 3 || Node.Plane.Z < 0.9f)
      continue;
    iFloor = i;
    for (INT v = 0; v < Node.NumVertices; v++) Box += Rooms->Points(Rooms->Verts(Node.iVertPool + v).pVertex);
  }
  ASSERT_NE(iFloor, INDEX_NONE);
  // Halfway along X, so the plane is sure to cut the polygon and leave a part on its positive
  // side.
  const FLOAT Cut = (Box.Min.X + Box.Max.X) * 0.5f;
  FPlane Frustum[6];
  Frustum[0] = FPlane(FVector(1, 0, 0), Cut);
  for (INT p = 1; p < 6; p++) Frustum[p] = FPlane(FVector(0, 0, 1), -100000.f);  // keeps everything
  struct FCase {
    const char* What;
    FVector Direction;
    INT Flags;
    FLOAT Facing;
  };
  // Tilted along X: the weight falls along X with the distance fade, so a
  // cut vertex's weight is the one its position gives. Facing away (from
  // below): weight 0 unless facing does not fade.
  for (const FCase& C : {FCase{"tilted, fading", FVector(0.6f, 0.f, -0.8f), PRF_Gradient, 0.8f},
                         FCase{"from below", FVector(0.f, 0.f, 1.f), 0, 0.f},
                         FCase{"from below, no facing fade", FVector(0.f, 0.f, 1.f), PRF_NoBackfaceFade, 1.f}}) {
    // The test holds one reference of its own, and attaching adds one for the node's record. This
    // local hides the fixture's Info inside the loop.
    FProjectorRenderInfo* Info = FProjectorRenderInfo::Allocate()->AddReference();
    Info->Origin = FVector(Box.Min.X - 100.f, 0.f, Box.Max.Z + 500.f);
    Info->Direction = C.Direction;
    Info->ProjectionDepth = 4000.f;
    Info->Flags = C.Flags;
    // Attaches straight to the model with planes made by hand, so no projector is needed and the
    // cut lies exactly where the test wants it.
    Rooms->AttachProjector(iFloor, Info, Frustum);
    FBspNode& Node = Rooms->Nodes(iFloor);
    ASSERT_EQ(Node.Projectors.Num(), 1) << C.What;
    const FStaticProjectorInfo* Record = Node.Projectors(0);
    INT OnCut = 0;
    for (INT v = 0; v < Record->Vertices.Num(); v++) {
      const FStaticProjectorVertex& V = Record->Vertices(v);
      // Takes the lift of 3 units off again, because the weight is worked out from the point on
      // the floor.
      const FVector P = V.Position - FVector(0, 0, 3.f);  // lifted off the floor
      EXPECT_GE(P.X, Cut - 1e-2f) << C.What;
      OnCut += Abs(P.X - Cut) < 1e-2f;
      // The distance fade falls from 1 at the origin to 0 at the full depth along the direction. A
      // point 400 along it has 1 - 400 / 4000 = 0.9, and the tilted case multiplies that by its
      // facing of 0.8, giving 0.72. Without the gradient flag distance does not matter.
      const FLOAT Along =
          (C.Flags & PRF_Gradient) ? 1.f - ((P - Info->Origin) | Info->Direction) / Info->ProjectionDepth : 1.f;
      EXPECT_NEAR(V.Fade, C.Facing * Along, 1e-4f) << C.What << " vertex " << v;
    }
    EXPECT_GE(OnCut, 2) << C.What << ": the cut's two new vertices";
    // The entry is removed by hand so the next case starts with a clean node. Deleting it leaves
    // its reference in place, which is why two are dropped below: the entry's and the test's.
    delete Node.Projectors(0);
    Node.Projectors.Empty();
    Info->RemoveReference();
    Info->RemoveReference();
  }
  Rooms->ConditionalDestroy();
}

class ProjectorClipperTest : public ProjectorTest {
public:
  // One section of triangles at height 0 facing Normal.
  void SetMesh(const std::vector<FVector>& Points, const FVector& Normal) {
    // Starts from an empty mesh, since the sections and points are appended and would otherwise
    // add to the previous shape.
    GClipMesh = FProjectorClipMesh();
    FProjectorClipSection Section;
    for (size_t i = 0; i < Points.size(); i++) {
      GClipMesh.Positions.AddItem(Points[i]);
      GClipMesh.Normals.AddItem(Normal);
      // Each point gets an index of its own, so the points are read in threes and triangles share
      // no vertices.
      Section.Indices.AddItem((_WORD)i);
    }
    GClipMesh.Sections.AddItem(Section);
  }
  // Projects straight down from 100 units above the target and returns the projector. The caller
  // detaches it and, if a record was made, also clears the target with DropAll().
  AProjector* Clip(AActor* Target, DWORD Extra) {
    AProjector* P = MakeProjector(FVector(0, 0, 100), FRotator(Down, 0, 0), 90,
                                  AProjector::bOnStaticMeshes | AProjector::bClipStaticMeshes | Extra);
    P->Attach(nullptr, Target);
    return P;
  }
};

TEST_F(ProjectorClipperTest, MeshesOutsideOrFacingAwayGiveNoRecord) {
  AActor* Target = MakeReceiver(FVector(0, 0, 0), 0, 1);
  // The triangle starts at 1000 on both axes, far outside the frustum, so no part of it is left.
  SetMesh({FVector(1000, 1000, 0), FVector(1100, 1000, 0), FVector(1000, 1100, 0)}, FVector(0, 0, 1));
  AProjector* P = Clip(Target, AProjector::bClipTriangles);
  EXPECT_EQ(Target->StaticProjectors.Num(), 0);
  P->Detach(1);
  // This one lies under the projector but its normals point away. All its weights are 0, and such
  // a mesh gets no record either.
  SetMesh({FVector(-50, -50, 0), FVector(50, -50, 0), FVector(0, 50, 0)}, FVector(0, 0, -1));
  P = Clip(Target, AProjector::bClipTriangles);
  EXPECT_EQ(Target->StaticProjectors.Num(), 0) << "all fades 0";
  P->Detach(1);
}

TEST_F(ProjectorClipperTest, CrossingTrianglesStayWholeOrAreCutAtTheSide) {
  AActor* Target = MakeReceiver(FVector(0, 0, 0), 0, 1);
  // At the mesh (w 225) the frustum reaches 225 to each side: B lies beyond one side.
  SetMesh({FVector(-50, -50, 0), FVector(500, 0, 0), FVector(-50, 50, 0)}, FVector(0, 0, 1));
  // Without the flag for cutting triangles, one that crosses the side is kept with its three
  // corners, the one beyond the frustum included.
  AProjector* P = Clip(Target, 0);
  ASSERT_EQ(Target->StaticProjectors.Num(), 1);
  const FStaticProjectorInfo* Whole = Target->StaticProjectors(0);
  EXPECT_EQ(Whole->Indices.Num(), 3);
  EXPECT_EQ(Whole->Vertices.Num(), 3);
  EXPECT_EQ(Whole->RenderInfo, P->RenderInfo);
  EXPECT_NEAR(Whole->Vertices(0).Position.Z, 3.f, 1e-4f) << "pushed off along the normal";
  EXPECT_NEAR(Whole->Vertices(0).Fade, 1.f, 1e-5f);
  P->Detach(1);
  DropAll(Target);

  P = Clip(Target, AProjector::bClipTriangles);
  ASSERT_EQ(Target->StaticProjectors.Num(), 1);
  const FStaticProjectorInfo* Cut = Target->StaticProjectors(0);
  // Cutting off the corner at X = 500 leaves two old corners and two new ones. Four vertices make
  // a fan of two triangles, so six indices.
  EXPECT_EQ(Cut->Indices.Num(), 6) << "a quadrilateral fanned into two triangles";
  EXPECT_EQ(Cut->Vertices.Num(), 4);
  for (INT i = 0; i < Cut->Vertices.Num(); i++) EXPECT_LE(Cut->Vertices(i).Position.X, 225.5f);
  P->Detach(1);
  DropAll(Target);
}

TEST_F(ProjectorClipperTest, AMirroredActorGetsTheWindingReversed) {
  SetMesh({FVector(-50, -50, 0), FVector(50, -50, 0), FVector(0, 50, 0)}, FVector(0, 0, 1));
  // Mirroring X alone would turn the triangle over, so the indices are reversed to keep it facing
  // the same way. The order A, B, C becomes C, B, A, and C at (0, 50) has X = 0, which mirroring
  // does not move.
  for (FLOAT Mirror : {1.f, -1.f}) {
    AActor* Target = MakeReceiver(FVector(0, 0, 0), 0, 1);
    Target->DrawScale3D = FVector(Mirror, 1, 1);
    AProjector* P = Clip(Target, AProjector::bClipTriangles);
    ASSERT_EQ(Target->StaticProjectors.Num(), 1);
    const FStaticProjectorInfo* R = Target->StaticProjectors(0);
    ASSERT_EQ(R->Indices.Num(), 3);
    // Read through the index list and not from the vertex list, because the index list is where
    // the winding is decided.
    const FVector First = R->Vertices(R->Indices(0)).Position;
    // The first corner: the mesh's A, or C when mirrored (at x 0).
    EXPECT_NEAR(First.X, Mirror > 0 ? -50.f : 0.f, 1e-3f) << Mirror;
    EXPECT_NEAR(First.Y, Mirror > 0 ? -50.f : 50.f, 1e-3f) << Mirror;
    P->Detach(1);
    DropAll(Target);
  }
}

}  // namespace
