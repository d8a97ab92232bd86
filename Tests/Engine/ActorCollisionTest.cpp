// Collision settings, touching and its event order, the overlap, blocking and
// trace filters, and the sprite drawing of actors.
#include <gtest/gtest.h>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Actors/SpriteVertexStream.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/ConvexVolume.h"
#include "Engine/Physics/KineticGlue.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/ShaderTestSupport.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

namespace {

using ActorCollisionTest = FEngineLevelTest;
using Log = std::vector<std::string>;

// Every offset here is 5 while the radii add up to 20, so all four overlap one another. The pairs
// end one at a time in the order of A's touch list, and within each pair the other actor hears
// UnTouch before A does.
TEST_F(ActorCollisionTest, SwitchingCollisionOffEndsEveryTouchOtherSideFirst) {
  AActor* A = Place(ATestToucher::StaticClass(), "A", FVector(0, 0, 0), 10, 10, 0, 0);
  AActor* B = Place(ATestToucher::StaticClass(), "B", FVector(5, 0, 0), 10, 10, 0, 0);
  AActor* C = Place(ATestToucher::StaticClass(), "C", FVector(0, 5, 0), 10, 10, 0, 0);
  AActor* D = Place(ATestToucher::StaticClass(), "D", FVector(0, 0, 5), 10, 10, 0, 0);
  // Each new actor touched what it overlapped; D touched three.
  ASSERT_EQ(A->TouchList.Num(), 3);
  ASSERT_EQ(D->TouchList.Num(), 3);
  // Placing the actors has already logged Touch events. The log is emptied so that the comparison
  // below sees what SetCollision raises and nothing else.
  GCollisionLog.clear();

  A->SetCollision(0, 0, 0);

  EXPECT_EQ(GCollisionLog, (Log{"B.UnTouch(A)", "A.UnTouch(B)", "C.UnTouch(A)", "A.UnTouch(C)", "D.UnTouch(A)",
                                "A.UnTouch(D)"}));
  EXPECT_EQ(A->TouchList.Num(), 0);
  // A's own list being empty is not enough. A touch is stored on both sides, so an entry for A
  // left in B, C or D would be a one-sided touch.
  for (AActor* Other : {B, C, D})
    EXPECT_EQ(Other->TouchList.FindItemIndex(A), INDEX_NONE) << Other->GetName();
  EXPECT_FALSE(A->IsInOctree());
  EXPECT_TRUE(A->RuntimeFlags & AActor::bTransformChanged);
}

TEST_F(ActorCollisionTest, BeginTouchRaisesThisActorsTouchFirst) {
  // At 500 apart with radii of 10 the two do not touch on placement. BeginTouch is then called by
  // hand and does not itself ask whether the actors overlap.
  AActor* A = Place(ATestToucher::StaticClass(), "A", FVector(0, 0, 0), 10, 10, 0, 0);
  AActor* B = Place(ATestToucher::StaticClass(), "B", FVector(500, 0, 0), 10, 10, 0, 0);
  GCollisionLog.clear();
  A->BeginTouch(B);
  A->BeginTouch(B);  // already touching: no events
  EXPECT_EQ(GCollisionLog, (Log{"A.Touch(B)", "B.Touch(A)"}));
  // The second BeginTouch must leave the lists alone as well as the log. A duplicate entry would
  // survive a single EndTouch.
  EXPECT_EQ(A->TouchList.Num(), 1);
  EXPECT_EQ(B->TouchList.Num(), 1);

  GCollisionLog.clear();
  // The second argument silences the caller's own UnTouch and nothing more: B is still told, and
  // both lists still lose their entry.
  A->EndTouch(B, 1);  // this actor is not told
  EXPECT_EQ(GCollisionLog, (Log{"B.UnTouch(A)"}));
  EXPECT_EQ(A->TouchList.Num() + B->TouchList.Num(), 0);
}

TEST_F(ActorCollisionTest, ATouchThatEndsTheTouchSuppressesTheReverseTouch) {
  ATestToucher* A = (ATestToucher*)Place(ATestToucher::StaticClass(), "A", FVector(0, 0, 0), 10, 10, 0, 0);
  AActor* B = Place(ATestToucher::StaticClass(), "B", FVector(500, 0, 0), 10, 10, 0, 0);
  // The flag makes A's Touch handler end the touch while BeginTouch is still running. BeginTouch
  // therefore has to look again after the first event, or B would be told of a touch that is
  // already over and would keep an entry for A. No UnTouch is logged in this case.
  A->bEndTouchOnTouch = 1;
  GCollisionLog.clear();
  A->BeginTouch(B);
  EXPECT_EQ(GCollisionLog, (Log{"A.Touch(B)"}));
  EXPECT_EQ(A->TouchList.Num() + B->TouchList.Num(), 0);
}

// A Touch whose script destroys either actor ends that touch: the touched
// actor did not list the other yet, so nothing else would remove the entry,
// and an actor freed without a reference scan would be left in a touch list.
TEST_F(ActorCollisionTest, ATouchWhoseScriptDestroysEitherActorLeavesNoEntryBehind) {
  struct FCase {
    const char* What;
    UBOOL bDestroyOther;
  };
  for (const FCase& Case : {FCase{"the touched actor destroyed", 1}, FCase{"the toucher destroyed", 0}}) {
    SCOPED_TRACE(Case.What);
    ATestToucher* Stay = (ATestToucher*)Place(ATestToucher::StaticClass(), nullptr, FVector(0, 0, 0), 10, 10, 0, 0);
    // New is built by hand instead of with Place, because Place switches collision on at once and
    // the Touch would run before the destroy flags below are set.
    ATestToucher* New = (ATestToucher*)Make(ATestToucher::StaticClass());
    New->XLevel = Level;
    New->LevelInfo = Info;
    New->Location = FVector(5, 0, 0);
    New->CollisionRadius = New->CollisionHeight = 10.f;
    New->ActorFlags3 |= AActor::bCanOverlap;
    // Both actors join the level's list before collision goes on, so the destroy inside the Touch
    // handler and the later cleanup deal with actors the level knows.
    Level->Actors.AddItem(New);
    Level->Actors.AddItem(Stay);
    // New is the toucher in both cases, so its handler is the one that runs. The case changes just
    // the victim: Stay when bDestroyOther is 1, New itself when it is 0.
    AActor* Doomed = Case.bDestroyOther ? (AActor*)Stay : (AActor*)New;
    AActor* Survivor = Case.bDestroyOther ? (AActor*)New : (AActor*)Stay;
    Doomed->ActorFlags3 |= AActor::bFreeWithoutScan;
    if (Case.bDestroyOther)
      New->bDestroyOtherOnTouch = 1;
    else
      New->bDestroySelfOnTouch = 1;
    New->SetCollision(1, 0, 0);  // touches Stay: New's Touch runs first
    // The flag has to be read before CleanupDestroyed, which frees Doomed. The check after it
    // compares the pointer without following it.
    EXPECT_TRUE(Doomed->ActorFlags & AActor::bDestroyed);
    EXPECT_EQ(Survivor->TouchList.FindItemIndex(Doomed), INDEX_NONE);
    Level->CleanupDestroyed(0);  // frees it: it needs no reference scan
    // This comes after the free on purpose: an entry left for Doomed would now point to freed
    // memory, and walking the list would follow it.
    Survivor->SetCollision(0, 0, 0);  // walks its touch list
    EXPECT_EQ(Survivor->TouchList.Num(), 0);
  }
}

TEST_F(ActorCollisionTest, SwitchingCollisionOnTouchesWhatItOverlapsButNotWhatBlocksIt) {
  Place(ATestToucher::StaticClass(), "Soft", FVector(0, 0, 0), 10, 10, 0, 0);
  // Wall overlaps the new actor too, being 5 away with radii that add up to 20, but its last two
  // arguments make it blocking. Soft has them at 0, which is why that pair may touch.
  AActor* Wall = Place(ATestToucher::StaticClass(), "Wall", FVector(0, 5, 0), 10, 10, 1, 1);
  // Far is 100 away, well beyond the combined radius of 20, so it must stay out of every touch
  // list.
  AActor* Far = Place(ATestToucher::StaticClass(), "Far", FVector(100, 0, 0), 10, 10, 0, 0);
  AActor* New = (AActor*)Make(ATestToucher::StaticClass(), "New");
  New->XLevel = Level;
  New->LevelInfo = Info;
  New->ActorFlags3 |= AActor::bCanOverlap;
  New->CollisionRadius = New->CollisionHeight = 10;
  New->ActorFlags2 |= AActor::bBlocksActors;
  GCollisionLog.clear();
  // The three arguments are colliding, blocking actors and blocking players. Inserting the actor
  // raises the touches at once, so its level, size and flags had to be set first.
  New->SetCollision(1, 1, 1);
  // The wall blocks the new actor; the soft one had touched the wall before.
  EXPECT_EQ(GCollisionLog, (Log{"New.Touch(Soft)", "Soft.Touch(New)"}));
  EXPECT_EQ(Wall->TouchList.FindItemIndex(New), INDEX_NONE);
  EXPECT_EQ(Far->TouchList.Num(), 0);
  EXPECT_TRUE(New->IsInOctree());
  EXPECT_EQ(New->TouchList.Num(), 1);
}

TEST_F(ActorCollisionTest, SetCollisionWithTheSameFlagsReinsertsAndMarksTheTransform) {
  AActor* A = Place(ATestToucher::StaticClass(), "A", FVector(0, 0, 0));
  // A is placed with the default blocking and B without any, so the pair is not a blocking one and
  // they touch when B arrives.
  AActor* B = Place(ATestToucher::StaticClass(), "B", FVector(5, 0, 0), 10, 10, 0, 0);
  ASSERT_EQ(B->TouchList.Num(), 1);
  // The bit is cleared by hand so that finding it set afterwards can be put down to the
  // SetCollision call.
  A->RuntimeFlags &= ~AActor::bTransformChanged;
  GCollisionLog.clear();
  A->SetCollision(1, 1, 1);
  // The reinsertion must be silent. An event here would mean that the actor's existing touch with
  // B was ended or begun again on the way.
  EXPECT_TRUE(GCollisionLog.empty());
  EXPECT_TRUE(A->IsInOctree());
  EXPECT_TRUE(A->RuntimeFlags & AActor::bTransformChanged);
  EXPECT_EQ(B->TouchList.Num(), 1);
}

TEST_F(ActorCollisionTest, OnlyAffectPawnsSwitchesCollisionOffAndOn) {
  AActor* A = Place(ATestToucher::StaticClass(), "A", FVector(0, 0, 0), 10, 10, 0, 0);
  Place(ATestToucher::StaticClass(), "B", FVector(5, 0, 0), 10, 10, 0, 0);
  ASSERT_EQ(A->TouchList.Num(), 1);
  GCollisionLog.clear();
  // The change goes through collision off, the new flag, then collision on. Going off ends the
  // touch with the usual events, and coming back on looks for overlaps under the new rule, which B
  // now fails.
  A->OnlyAffectPawns(1);
  // B is no pawn: the touch ends and is not found again.
  EXPECT_EQ(GCollisionLog, (Log{"B.UnTouch(A)", "A.UnTouch(B)"}));
  EXPECT_TRUE(A->ActorFlags & AActor::bOnlyAffectPawns);
  // Collision was switched off only for the length of the call, so the flag has to be back.
  EXPECT_TRUE(A->ActorFlags2 & AActor::bCollidesWithActors);
  GCollisionLog.clear();
  A->OnlyAffectPawns(1);  // no change
  EXPECT_TRUE(GCollisionLog.empty());
  // Lifting the restriction goes the same way round. The overlap passes the filter again, and A,
  // as the one being inserted, gets its Touch first.
  A->OnlyAffectPawns(0);
  EXPECT_EQ(GCollisionLog, (Log{"A.Touch(B)", "B.Touch(A)"}));
}

TEST_F(ActorCollisionTest, RigidBodyContactsFollowCollision) {
  // While the recorder is in place, the calls to the K functions end up in GCollisionLog, where
  // their names and arguments can be compared.
  FKineticCallRecorder Recorder;
  AActor* A = Place(ATestToucher::StaticClass(), "A", FVector(0, 0, 0));
  A->ActorFlags3 |= AActor::bRigidBodyContacts;
  GCollisionLog.clear();
  A->SetCollision(0, 0, 0);
  A->PhysicsMode = 13;
  A->SetCollision(1, 1, 1);
  // This call drops the two blocking flags but leaves colliding at 1. Contact generation follows
  // the colliding flag alone, so the log must not grow.
  A->SetCollision(1, 0, 0);  // no change of collision: no call
  EXPECT_EQ(GCollisionLog, (Log{"KActorContactGen(A, 0)", "KGoodbyeActorAffectedPairs(A, 0)",
                                "KActorContactGen(A, 1)"}));
}

TEST_F(ActorCollisionTest, SettersReinsertTheActorAndClearTheRenderData) {
  AActor* A = Place(ATestToucher::StaticClass(), "A", FVector(0, 0, 0));
  A->SetCollisionSize(40, 50);
  EXPECT_EQ(A->CollisionRadius, 40.f);
  EXPECT_EQ(A->CollisionHeight, 50.f);
  EXPECT_TRUE(A->IsInOctree());
  // The revision is taken after SetCollisionSize so that the count below covers just the four draw
  // setters: scale, 3D scale, draw type and static mesh, one step each.
  const INT Revision = A->RenderRevision;
  // The cached-matrix bits are set by hand so that the check below can see them cleared. A changed
  // scale makes both cached matrices stale.
  A->RuntimeFlags |= AActor::bLocalToWorldValid | AActor::bWorldToLocalValid;
  A->SetDrawScale(2.f);
  A->SetDrawScale3D(FVector(1, 2, 3));
  A->SetDrawType(8);
  A->SetStaticMesh(nullptr);
  EXPECT_EQ(A->RenderRevision, Revision + 4);
  EXPECT_FALSE(A->RuntimeFlags & (AActor::bLocalToWorldValid | AActor::bWorldToLocalValid));
  EXPECT_EQ(A->DrawScale, 2.f);
  EXPECT_EQ(A->DrawScale3D, FVector(1, 2, 3));
  EXPECT_EQ(A->DrawType, 8);
  EXPECT_TRUE(A->IsInOctree());
}

TEST_F(ActorCollisionTest, AnActorWithoutMeshOrBrushCollidesAsTheEnginesCylinder) {
  AActor* A = Place(AActor::StaticClass(), "A", FVector(0, 0, 0));
  // The fallback cylinder is reached through the actor's level and that level's engine. Either
  // link may be null, and GetPrimitive then returns null; this case breaks the second link and the
  // last one breaks the first.
  Level->Engine = nullptr;
  EXPECT_EQ(A->GetPrimitive(), nullptr) << "no engine";
  UTestEngine* Engine = (UTestEngine*)Make(UTestEngine::StaticClass());
  UPrimitive* Cylinder = (UPrimitive*)Make(UPrimitive::StaticClass());
  Engine->Cylinder = Cylinder;
  Level->Engine = Engine;
  EXPECT_EQ(A->GetPrimitive(), Cylinder);
  AVolume* V = (AVolume*)Place(AVolume::StaticClass(), "V", FVector(0, 0, 0));
  EXPECT_EQ(V->GetPrimitive(), Cylinder) << "a brush without its model";
  A->XLevel = nullptr;
  EXPECT_EQ(A->GetPrimitive(), nullptr) << "no level";
  Level->Engine = nullptr;
}

// Two cylinders at a vertical and a horizontal offset.
struct FOverlapCase {
  const char* Name;
  FVector Offset;
  UBOOL bExpected;
};

TEST_F(ActorCollisionTest, CylindersOverlapOnlyWhenTheyReallyIntersect) {
  // The limits come from the sizes below: radii 10 + 15 = 25 and half-heights 10 + 20 = 30.
  // Meeting a limit exactly is not an overlap. The diagonal case is the square root of 18² + 18²,
  // about 25.5, which is outside although each axis alone is under 25.
  const FOverlapCase Cases[] = {
      {"heights exactly meet", FVector(0, 0, 30), 0},
      {"heights overlap", FVector(0, 0, 29.9f), 1},
      {"radii exactly meet", FVector(25, 0, 0), 0},
      {"radii overlap", FVector(24.9f, 0, 0), 1},
      {"diagonal outside", FVector(18, 18, 0), 0},
      {"same place", FVector(0, 0, 0), 1},
  };
  AActor* A = Place(AActor::StaticClass(), "A", FVector(0, 0, 0), 10, 10);
  AActor* B = Place(AActor::StaticClass(), "B", FVector(0, 0, 0), 15, 20);
  for (const FOverlapCase& C : Cases) {
    // Writing Location directly is enough here, because IsOverlapping works from the two actors it
    // is given and does not look them up in the hash.
    B->Location = C.Offset;
    EXPECT_EQ(A->IsOverlapping(B), C.bExpected) << C.Name;
    EXPECT_EQ(B->IsOverlapping(A), C.bExpected) << C.Name;
  }
}

TEST_F(ActorCollisionTest, OverlapRulesBeforeTheCylinders) {
  // The three placed actors share one spot, so their cylinders always intersect. A false result
  // between them can therefore come only from a rule tested ahead of the geometry.
  AActor* A = Place(AActor::StaticClass(), "A", FVector(0, 0, 0));
  AActor* B = Place(AActor::StaticClass(), "B", FVector(0, 0, 0));
  APawn* P = (APawn*)Place(APawn::StaticClass(), "P", FVector(0, 0, 0));
  EXPECT_TRUE(A->IsOverlapping(B));
  EXPECT_FALSE(A->IsOverlapping(A)) << "itself";
  EXPECT_FALSE(A->IsOverlapping(Info)) << "the level info";
  UActorLite* Node = (UActorLite*)Make(UNavigationPointLite::StaticClass());
  EXPECT_FALSE(A->IsOverlapping(Node)) << "a light-weight navigation point";

  // Being joined through Base rules an overlap out. The link is removed again straight after, so
  // that the next rule is tested on its own.
  B->Base = A;
  EXPECT_FALSE(A->IsOverlapping(B)) << "joined";
  B->Base = nullptr;

  B->ActorFlags3 &= ~AActor::bCanOverlap;
  EXPECT_FALSE(A->IsOverlapping(B)) << "without bCanOverlap";
  B->ActorFlags3 |= AActor::bCanOverlap;

  // The flag sits on A alone, yet it must count in both directions: whichever side is asked, the
  // partner of a flagged actor has to be a pawn.
  A->ActorFlags |= AActor::bOnlyAffectPawns;
  EXPECT_FALSE(A->IsOverlapping(B)) << "pawns only, other no pawn";
  EXPECT_FALSE(B->IsOverlapping(A)) << "other pawns only, this no pawn";
  EXPECT_TRUE(A->IsOverlapping(P));
  EXPECT_TRUE(P->IsOverlapping(A));
}

TEST_F(ActorCollisionTest, AVolumeBrushDecidesAnOverlapByItsBox) {
  AVolume* V = (AVolume*)Place(AVolume::StaticClass(), "V", FVector(100, 0, 0));
  UModel* Brush = (UModel*)Make(UModel::StaticClass());
  // The box is given in brush space. With the volume at X = 100 it covers world X from 50 to 150.
  FModelBuilder::SolidBox(FBox(FVector(-50, -50, -50), FVector(50, 50, 50))).Build(Brush);
  V->Brush = Brush;
  V->DrawScale = 1.f;  // the brush is tested in its actor's space
  V->DrawScale3D = FVector(1, 1, 1);
  AActor* A = Place(AActor::StaticClass(), "A", FVector(0, 0, 0), 10, 10);
  A->Location = FVector(45, 0, 0);  // its cylinder reaches into the box
  EXPECT_TRUE(A->IsOverlapping(V));
  EXPECT_TRUE(V->IsOverlapping(A));
  // From 39 a radius of 10 reaches 49, short of the box face at 50. From 45 it reached 55.
  A->Location = FVector(39, 0, 0);
  EXPECT_FALSE(A->IsOverlapping(V));
  // This point is a corner of the box, so points on the surface count as inside. The next one lies
  // 0.1 beyond the face.
  EXPECT_TRUE(V->Encompasses(FVector(150, 50, -50)));
  EXPECT_FALSE(V->Encompasses(FVector(150.1f, 0, 0)));
}

// One actor's trace filter under a set of trace flags.
struct FTraceFilterCase {
  const char* Name;
  DWORD ActorFlags;
  DWORD ActorFlags2;
  DWORD ActorFlags3;
  DWORD TraceFlags;
  UBOOL bExpected;
};

// Placed actors get both flags unless told otherwise, so the tests below use this mask to clear or
// compare the pair in one go.
constexpr DWORD BlocksBoth = AActor::bBlocksActors | AActor::bBlocksPlayers;

TEST_F(ActorCollisionTest, ActorTraceFilter) {
  // The trace flags are combined bits. 0x10 asks for other actors, 0x20 narrows that to shot
  // targets and 0x100 makes it a shadow trace, so 0x30 and 0x110 are narrowed forms of 0x10. A
  // shot target needs both blocking flags or bTraceBlocking, as the rows with one, both and
  // neither show.
  const FTraceFilterCase Cases[] = {
      {"projector trace, no projectors accepted", 0, BlocksBoth, AActor::bTraceBlocking, 0x8010, 0},
      {"projector trace, projectors accepted", AActor::bAcceptsProjectors, 0, 0, 0x8000, 1},
      {"other actors", 0, 0, 0, 0x10, 1},
      {"no actor bits", 0, BlocksBoth, 0, 0x04, 0},
      {"shot targets, not blocking", 0, AActor::bBlocksActors, 0, 0x30, 0},
      {"shot targets, blocking both", 0, BlocksBoth, 0, 0x30, 1},
      {"shot targets, trace blocking", 0, 0, AActor::bTraceBlocking, 0x30, 1},
      {"volume-exempt with 0x20000", 0, 0, AActor::bVolumeExempt, 0x20030, 1},
      {"level geometry with 0x80", AActor::bLevelGeometry, 0, 0, 0x80, 1},
      {"level geometry without 0x80", AActor::bLevelGeometry, BlocksBoth, 0, 0x10, 0},
      {"shadow trace, plain actor", 0, 0, 0, 0x110, 0},
      {"shadow trace, special target", 0, AActor::bSpecialTraceTarget, 0, 0x110, 1},
      {"flagged trace", 0, 0, AActor::bTraceFlagged, 0x80000, 1},
      {"flagged trace, not flagged", 0, 0, 0, 0x80000, 0},
  };
  AActor* A = Place(AActor::StaticClass(), "A", FVector(0, 0, 0));
  for (const FTraceFilterCase& C : Cases) {
    // The flag words are assigned, not merged, so nothing from placement or from the row before
    // can affect a result. bCollidesWithActors is added to each row.
    A->ActorFlags = C.ActorFlags;
    A->ActorFlags2 = C.ActorFlags2 | AActor::bCollidesWithActors;
    A->ActorFlags3 = C.ActorFlags3;
    EXPECT_EQ(A->ShouldTrace(nullptr, C.TraceFlags), C.bExpected) << C.Name;
  }
}

TEST_F(ActorCollisionTest, TraceFilterAsksTheSource) {
  AActor* A = Place(AActor::StaticClass(), "A", FVector(0, 0, 0));
  AActor* Source = Place(AActor::StaticClass(), "Source", FVector(500, 0, 0));
  APawn* Pawn = (APawn*)Place(APawn::StaticClass(), "Pawn", FVector(900, 0, 0));
  // 0x50 is 0x10 with 0x40, which limits the trace to actors that block its source. A passes
  // because both actors were placed with the default blocking.
  EXPECT_TRUE(A->ShouldTrace(Source, 0x50)) << "blocks the source";
  A->ActorFlags2 &= ~BlocksBoth;
  EXPECT_FALSE(A->ShouldTrace(Source, 0x50)) << "does not block the source";
  EXPECT_FALSE(A->ShouldTrace(nullptr, 0x50)) << "no source to block";
  // Until now the restriction on pawns was absent. It is first set on the source and then on the
  // traced actor, because the filter honours it on either side.
  Source->ActorFlags |= AActor::bOnlyAffectPawns;
  EXPECT_FALSE(A->ShouldTrace(Source, 0x10)) << "source affects pawns only";
  A->ActorFlags |= AActor::bOnlyAffectPawns;
  EXPECT_FALSE(A->ShouldTrace(A, 0x10)) << "pawns only, source no pawn";
  EXPECT_TRUE(A->ShouldTrace(Pawn, 0x10)) << "pawns only, source a pawn";
}

TEST_F(ActorCollisionTest, VolumeTraceFilter) {
  AVolume* V = (AVolume*)Place(AVolume::StaticClass(), "V", FVector(0, 0, 0));
  AActor* Source = Place(AActor::StaticClass(), "Source", FVector(500, 0, 0));
  // 0x08 is the bit that asks for volumes. The narrowing bits work with it as they do with 0x10,
  // giving 0x28 for shot targets, 0x48 for blocking and 0x108 for shadow traces.
  EXPECT_TRUE(V->ShouldTrace(nullptr, 0x08));
  EXPECT_FALSE(V->ShouldTrace(nullptr, 0x10)) << "other actors are not volumes";
  EXPECT_FALSE(V->ShouldTrace(nullptr, 0x108)) << "shadow trace, no special target";
  V->ActorFlags2 &= ~BlocksBoth;
  EXPECT_FALSE(V->ShouldTrace(Source, 0x28)) << "shot targets, not blocking";
  EXPECT_FALSE(V->ShouldTrace(nullptr, 0x48)) << "blocking only, no source";
  // bTraceBlocking takes the place of the two blocking flags that were just cleared, so the same
  // 0x28 trace now passes.
  V->ActorFlags3 |= AActor::bTraceBlocking;
  EXPECT_TRUE(V->ShouldTrace(Source, 0x28));
  Source->ActorFlags3 |= AActor::bVolumeExempt;
  EXPECT_FALSE(V->ShouldTrace(Source, 0x08)) << "volumes ignore an exempt source";
  // The exemption is the volume's own rule and can also be asked for directly, without any trace
  // flags.
  EXPECT_FALSE(V->IsRelevantToThisVolume(Source));
  Source->ActorFlags3 &= ~AActor::bVolumeExempt;
  V->ActorFlags |= AActor::bLevelGeometry;
  EXPECT_TRUE(V->ShouldTrace(Source, 0x80));

  // Shot-target traces see water for sources flagged for it.
  APhysicsVolume* Water =
      (APhysicsVolume*)Place(APhysicsVolume::StaticClass(), "Water", FVector(0, 0, 0), 10, 10, 0, 0);
  // Water is placed without blocking, so an ordinary shot-target trace misses it. The two steps
  // that follow show that marking the volume as water is not enough until the source carries its
  // flag too.
  EXPECT_FALSE(Water->ShouldTrace(Source, 0x28));
  Water->PhysicsVolumeFlags |= APhysicsVolume::bWaterVolume;
  EXPECT_FALSE(Water->ShouldTrace(Source, 0x28)) << "source not flagged";
  Source->ActorFlags3 |= AActor::bActorFlags3_00000200;
  EXPECT_TRUE(Water->ShouldTrace(Source, 0x28));
}

TEST_F(ActorCollisionTest, BlockingBetweenActorsBrushesAndLevelGeometry) {
  AActor* A = Place(AActor::StaticClass(), "A", FVector(0, 0, 0));
  AActor* B = Place(AActor::StaticClass(), "B", FVector(500, 0, 0));
  AProjectile* Shot = (AProjectile*)Place(AProjectile::StaticClass(), "Shot", FVector(900, 0, 0));
  EXPECT_TRUE(A->IsBlockedBy(B));
  // Blocking is mutual: clearing the flag on B alone stops it in both directions, although A still
  // blocks actors.
  B->ActorFlags2 &= ~AActor::bBlocksActors;
  EXPECT_FALSE(A->IsBlockedBy(B)) << "both must block the other's kind";
  EXPECT_FALSE(B->IsBlockedBy(A));
  // For a projectile the flag that counts is bBlocksPlayers, which B still has at this point.
  EXPECT_TRUE(Shot->IsBlockedBy(B)) << "a projectile is blocked as a player";
  B->ActorFlags2 &= ~AActor::bBlocksPlayers;
  EXPECT_FALSE(Shot->IsBlockedBy(B));

  // B has lost both blocking flags by now, so when A is blocked below, level geometry is the sole
  // reason.
  B->ActorFlags |= AActor::bLevelGeometry;
  EXPECT_FALSE(A->IsBlockedBy(B)) << "level geometry needs bCollidesWithWorld";
  A->ActorFlags2 |= AActor::bCollidesWithWorld;
  EXPECT_TRUE(A->IsBlockedBy(B)) << "level geometry blocks whatever its flags";

  AVolume* V = (AVolume*)Place(AVolume::StaticClass(), "V", FVector(0, 900, 0), 10, 10, 0, 0);
  // Having a model makes the volume a brush for this test. A still has bCollidesWithWorld from
  // above, so the first false result comes from V's own missing blocking flags.
  V->Brush = (UModel*)Make(UModel::StaticClass());
  EXPECT_FALSE(A->IsBlockedBy(V)) << "a brush that blocks nothing";
  V->ActorFlags2 |= AActor::bBlocksActors;
  EXPECT_TRUE(A->IsBlockedBy(V));
  EXPECT_TRUE(V->IsBlockedBy(A)) << "roles exchanged";
  A->ActorFlags2 &= ~AActor::bCollidesWithWorld;
  EXPECT_FALSE(A->IsBlockedBy(V)) << "a brush blocks only what collides with the world";
}

TEST_F(ActorCollisionTest, TheBaseChainGivesTheAmbientLight) {
  AActor* A = Place(AActor::StaticClass(), "A", FVector(0, 0, 0));
  AActor* B = Place(AActor::StaticClass(), "B", FVector(0, 0, 0));
  AActor* C = Place(AActor::StaticClass(), "C", FVector(0, 0, 0));
  A->Base = B;
  B->Base = C;
  // The walk moves on to the Base only while the current actor has bUseBaseAmbientLight. A has a
  // base already but not the flag, so it answers for itself.
  EXPECT_EQ(A->GetAmbientLightingActor(), A);
  A->ActorFlags2 |= AActor::bUseBaseAmbientLight;
  EXPECT_EQ(A->GetAmbientLightingActor(), B);
  B->ActorFlags2 |= AActor::bUseBaseAmbientLight;
  EXPECT_EQ(A->GetAmbientLightingActor(), C);
  C->ActorFlags2 |= AActor::bUseBaseAmbientLight;  // no base: stays
  EXPECT_EQ(A->GetAmbientLightingActor(), C);
}

TEST_F(ActorCollisionTest, RenderDataKeepsItsLeafBoxUntilTheActorLeavesIt) {
  // Bounded by the engine's cylinder: the actor's collision size, one unit out.
  UTestEngine* Engine = (UTestEngine*)Make(UTestEngine::StaticClass());
  Engine->Cylinder = (UPrimitive*)Make(UPrimitive::StaticClass());
  Level->Engine = Engine;
  AActor* A = Place(AActor::StaticClass(), "A", FVector(0, 0, 0));
  A->DrawScale = 1.f;
  A->DrawScale3D = FVector(1, 1, 1);
  // The record lives on this function's stack, so the actor's pointer to it must be cleared before
  // the function ends. The other tests with such a record do the same.
  FDynamicActor Record(A);
  A->ActorRenderData = &Record;
  A->PhysicsMode = 1;  // moving: a margin of 128
  A->AmbientLightBrightness = 255;
  A->AmbientLightAlpha = 200;
  A->UpdateRenderData();
  // The bounds are the size 10 plus 1, and the moving margin adds 128, so the box reaches 139 each
  // way from the origin.
  EXPECT_EQ(Record.LeafBox.Min, FVector(-139, -139, -139));
  EXPECT_EQ(Record.AmbientColor, FColor(255, 255, 255, 200));
  // Moved as the level moves actors: the cached transform is dropped.
  const DWORD Cached = AActor::bLocalToWorldValid | AActor::bWorldToLocalValid;
  // At X = 100 the actor's bounds run from 89 to 111, inside the box that ends at 139, so the box
  // is kept as it is.
  A->Location = FVector(100, 0, 0);
  A->RuntimeFlags &= ~Cached;
  A->UpdateRenderData();
  EXPECT_EQ(Record.LeafBox.Min, FVector(-139, -139, -139)) << "still inside";
  // At X = 200 the bounds start at 189 and lie outside the old box. The new one is centred on the
  // actor, and its minimum is 200 - 139 = 61.
  A->Location = FVector(200, 0, 0);
  A->RuntimeFlags &= ~Cached;
  A->UpdateRenderData();
  EXPECT_EQ(Record.LeafBox.Min, FVector(61, -139, -139));

  // Rotating: a cube that any turn stays in.
  A->PhysicsMode = 5;
  // The actor has not moved, so its box would be kept. Marking the box invalid forces a new one
  // under the other physics mode.
  Record.LeafBox.IsValid = 0;
  A->UpdateRenderData();
  FVector Center, Extent;
  Record.LeafBox.GetCenterAndExtents(Center, Extent);
  // The half-size is the length of the bounds' half-diagonal with a fifth added: 1.2 × 19.05 is
  // about 22.9. The margin of 128 for moving actors plays no part here.
  EXPECT_NEAR(Extent.X, 1.2f * FVector(11, 11, 11).Size(), 1e-3f);
  EXPECT_FLOAT_EQ(Extent.X, Extent.Z);
  A->ActorRenderData = nullptr;
}

TEST_F(ActorCollisionTest, AConvexOccluderJoinsAndLeavesItsZonesLists) {
  AZoneInfo* Zone = (AZoneInfo*)Make(AZoneInfo::StaticClass());
  // Zone number 2 is the reason for three entries below: the render data is indexed by zone
  // number, counting from 0.
  Model->AddZone(FBox(FVector(-100, -100, -100), FVector(100, 100, 100)), 2, Zone);
  Level->BuildRenderData();
  ASSERT_EQ(Level->ZoneRenderData.Num(), 3);
  AActor* A = Place(AActor::StaticClass(), "A", FVector(0, 0, 0));
  A->ConvexVolume = (UConvexVolume*)Make(UConvexVolume::StaticClass());
  A->DrawType = 11;
  FDynamicActor Record(A);
  A->ActorRenderData = &Record;
  // The box is made large enough to hold the actor already, so UpdateRenderData keeps it along
  // with the leaf entered by hand on the next line.
  Record.LeafBox = FBox(FVector(-500, -500, -500), FVector(500, 500, 500));
  A->RenderLeaves.AddItem(0);  // the zone box's leaf

  A->UpdateRenderData();
  // The second update finds the occluder in the zone's list already and must not add it again; a
  // duplicate could outlast the removal below.
  A->UpdateRenderData();
  EXPECT_EQ(Level->ZoneRenderData(2).RenderActors.Num(), 1) << "added once";
  const INT Revision = A->RenderRevision;
  A->ClearRenderData();
  EXPECT_EQ(A->RenderRevision, Revision + 1);
  EXPECT_EQ(Level->ZoneRenderData(2).RenderActors.Num(), 0);
  A->ActorRenderData = nullptr;
}

TEST_F(ActorCollisionTest, AmbientColourPulsesAtFullScale) {
  AActor* A = Place(AActor::StaticClass(), "A", FVector(0, 0, 0));
  A->DrawScale = 1.f;
  A->DrawScale3D = FVector(1, 1, 1);
  FDynamicActor Record(A);
  A->ActorRenderData = &Record;
  A->AmbientLightScale = 255;
  // The pulse depends on the level's time, so that is fixed to make the result exact: 0.25 × 255 =
  // 63.75, cut down to 63.
  Info->ElapsedTime = 0.f;
  A->UpdateAmbientColor();
  // Brightness 0 is black; the pulse adds 0.25 at time 0.
  EXPECT_EQ(Record.AmbientColor.R, 63);
  // Below 255 the value is a steady share instead of a pulse: 51 / 255 = 0.2, which gives 51 again
  // in the colour.
  A->AmbientLightScale = 51;  // 0.2
  A->UpdateAmbientColor();
  EXPECT_EQ(Record.AmbientColor.R, 51);
  A->ActorRenderData = nullptr;
}

TEST_F(ActorCollisionTest, ASpriteIsACameraFacingQuadThroughTheFinalBlend) {
  AActor* A = Place(AActor::StaticClass(), "A", FVector(100, 0, 0));
  UTexture* Texture = (UTexture*)Make(UTexture::StaticClass());
  Texture->USize = 32;
  Texture->TextureFlags = UTexture::bMasked;
  A->SpriteTexture = Texture;
  A->DrawScale = 0.5f;
  A->DrawScale3D = FVector(1, 2, 1);
  FLevelSceneNode Node;
  // The camera's right along Y (scaled), its up along Z.
  Node.CameraToWorld = FMatrix(FPlane(0, 2, 0, 0), FPlane(0, 0, 1, 0), FPlane(1, 0, 0, 0), FPlane(0, 0, 0, 1));
  FRecordingRenderInterface RI;
  // The basic screen material of a one-pass shader of one stage.
  ForgetBuiltInShaders();
  // The shader has to exist before the draw, because DrawSprite fetches the basic screen material
  // and that material takes up this shader, as checked below.
  UZulShader* Shader = MakeMemoryShader("ScreenEffects", "SCR_Basic", 1, {1});
  A->DrawSprite(&Node, &RI);

  // The blend as the sprite left it (the getter would reset it).
  UFinalBlend* Blend = (UFinalBlend*)*GBuiltInShaders.Entries[FBuiltInShaders::BS_FinalBlend];
  // The stream, index buffer, transform and material must all be set before the draw call. The
  // quad is drawn without indices, as two triangles.
  EXPECT_EQ(RI.Calls, (Log{"SetDynamicStream", "SetIndexBuffer None 0", "SetTransform 0",
                           "SetMaterial 0 " + std::string(Blend->GetName()), "DrawPrimitive 2 2"}));
  UZulShaderMaterial* Effect = FBuiltInShaders::GetScreenEffect_BasicMaterial();
  EXPECT_EQ(Blend->Material, Effect);
  EXPECT_EQ(Effect->Shader, Shader);
  ASSERT_EQ(Effect->Textures.Num(), 1);
  ASSERT_EQ(Effect->Textures(0).Textures.Num(), 1);
  EXPECT_EQ(Effect->Textures(0).Textures(0), Texture);
  EXPECT_EQ(Blend->FrameBufferBlending, 0);
  EXPECT_EQ(Blend->AlphaRef, 127);
  EXPECT_EQ(Blend->FinalBlendFlags & 0xF0000000u, 0xF0000000u);
  // Half-width 0.5 * 32 / 2 = 8 along the camera's right; half-height twice
  // that along its up.
  FSpriteVertexStream* Stream = (FSpriteVertexStream*)RI.Stream;
  ASSERT_NE(Stream, nullptr);
  // The camera's right axis has length 2 in the matrix, yet the offset is 8 and not 16: the axis
  // is brought to unit length first. The height is doubled by DrawScale3D.Y, giving 16.
  EXPECT_EQ(Stream->Vertices[0].Position, FVector(100, -8, -16));
  EXPECT_EQ(Stream->Vertices[2].Position, FVector(100, 8, 16));
  EXPECT_EQ(Stream->Vertices[1].U, 1.f);
  EXPECT_EQ(Stream->Vertices[3].V, 1.f);
  EXPECT_EQ(Stream->Vertices[0].Color, FColor(255, 255, 255, 255));

  // Alpha texture, then a translucent style on a plain texture.
  Texture->TextureFlags = UTexture::bAlphaTexture;
  // The same blend object serves each draw, so DrawSprite has to overwrite whatever the previous
  // sprite left in it.
  A->DrawSprite(&Node, &RI);
  EXPECT_EQ(Blend->FrameBufferBlending, 2);
  // This mask is narrower than the one used for the masked texture. It leaves out 0x10000000, so
  // the check says nothing about that bit.
  EXPECT_EQ(Blend->FinalBlendFlags & 0xE0000000u, 0x60000000u);
  Texture->TextureFlags = 0;
  A->RenderStyle = 6;
  A->DrawSprite(&Node, &RI);
  EXPECT_EQ(Blend->FrameBufferBlending, 6);
  EXPECT_EQ(Blend->FinalBlendFlags & 0xE0000000u, 0x40000000u);
  UnrootMemoryShader(Shader);
}

}  // namespace

namespace {

// The bytecode calls this native by number, not by name, so the value must match the number
// SetCollision is registered under.
constexpr INT NATIVE_SetCollision = 262;

// A script actor whose Touch calls SetCollision(false) and whose UnTouch
// calls SetCollision() and then OnlyAffectPawns(true), by name.
UClass* ComposeCollisionSetter(FEngineTest& Test) {
  const UObject* Package = Test.ComposeScriptPackage(
      "EngineTestCollision",
      "package EngineTestCollision\n"
      "class CollisionSetter extends Engine.Actor\n"
      "  event Touch body SwitchOff\n"
      "  event UnTouch body Reinsert\n",
      [](FScriptPackageComposer& Composer) {
        Composer.AddBody("SwitchOff", [](UFunction*) {
          FScriptAssembler A;
          // The argument list ends after one value. The two blocking arguments are optional, and
          // the native keeps the current flags for those left out.
          A.NativeCall(NATIVE_SetCollision).False().EndParms();
          A.Return().Nothing();
          return A.MemoryForm();
        });
        Composer.AddBody("Reinsert", [](UFunction*) {
          // Unlike SetCollision, this function is called through a reference to its object, so it
          // has to be found first, on the default object of the class.
          UFunction* OnlyAffectPawns =
              AActor::StaticClass()->GetDefaultObject()->FindFunction(FName("OnlyAffectPawns"));
          FScriptAssembler A;
          A.NativeCall(NATIVE_SetCollision).EndParms();
          A.FinalFunction(FScriptObject(UObject::GetObjectHandle(OnlyAffectPawns))).True().EndParms();
          A.Return().Nothing();
          return A.MemoryForm();
        });
      });
  // The composed package serves just as a sign of success; the class itself is loaded by its path.
  // A null result lets the calling test fail with the collected warnings.
  return Package ? LoadClass<AActor>(nullptr, "EngineTestCollision.CollisionSetter") : nullptr;
}

TEST_F(ActorCollisionTest, ScriptSwitchesCollisionThroughTheNatives) {
  UClass* Setter = ComposeCollisionSetter(*this);
  ASSERT_NE(Setter, nullptr) << Warn.All();
  ASSERT_NE(AActor::StaticClass()->GetDefaultObject()->FindFunction(FName("OnlyAffectPawns")), nullptr);
  EXPECT_NE(FindEngineAActorNative("intAActorexecOnlyAffectPawns"), nullptr);

  AActor* A = Place(Setter, "Setter", FVector(0, 0, 0));
  ASSERT_TRUE(A->IsInOctree());
  A->RuntimeFlags &= ~AActor::bTransformChanged;
  // No arguments: the flags stay, the actor is put back into the hash.
  A->eventUnTouch(A);
  EXPECT_TRUE(A->IsInOctree());
  EXPECT_TRUE(A->RuntimeFlags & AActor::bTransformChanged);
  EXPECT_EQ(A->ActorFlags2 & (BlocksBoth | AActor::bCollidesWithActors), BlocksBoth | AActor::bCollidesWithActors);
  // This flag shows that the script ran on past the native call: OnlyAffectPawns comes second in
  // the same body.
  EXPECT_TRUE(A->ActorFlags & AActor::bOnlyAffectPawns);
  // One argument: collision off, blocking as it was.
  A->eventTouch(A);
  EXPECT_FALSE(A->IsInOctree());
  // The mask covers all three flags but the expected value holds two, so this checks at once that
  // colliding is off and that both kinds of blocking are still on.
  EXPECT_EQ(A->ActorFlags2 & (BlocksBoth | AActor::bCollidesWithActors), BlocksBoth);
}

}  // namespace

namespace {

// The actors the level's collision hash finds in a box around Location.
std::vector<AActor*> HashedNear(ULevel* Level, const FVector& Location) {
  // The hits are a linked list in GMem and are gone once the mark is popped. The actor pointers
  // are therefore copied into the vector first.
  FMemMark Mark(GMem);
  std::vector<AActor*> Found;
  for (FCheckResult* Hit = Level->CollisionHash->ActorPointCheck(GMem, Location, FVector(50, 50, 50),
                                                                 TB_HashBits | TB_Pawns, 0, 0);
       Hit; Hit = Hit->GetNext())
    Found.push_back(Hit->Actor);
  Mark.Pop();
  return Found;
}

// An actor destroyed as an object (not through the level) while the hash
// holds it leaves the hash, even when its collision flag was switched off
// behind the hash's back.
TEST_F(ActorCollisionTest, DestroyingAnActorInTheHashLeavesNoEntryBehind) {
  // The three stand 300 apart and the query box reaches 50 each way, so each query can find one
  // actor at most.
  AActor* Gone = Place(AActor::StaticClass(), "Gone", FVector(0, 0, 0));
  AActor* Flagless = Place(AActor::StaticClass(), "Flagless", FVector(300, 0, 0));
  AActor* Stays = Place(AActor::StaticClass(), "Stays", FVector(600, 0, 0));
  ASSERT_TRUE(Gone->IsInOctree());
  ASSERT_EQ(HashedNear(Level, Gone->Location), (std::vector<AActor*>{Gone}));
  // The flag is cleared directly, without SetCollision, so the hash still holds the actor. Its
  // destruction must go by actual membership; trusting the flag would leave an entry behind.
  Flagless->ActorFlags2 &= ~AActor::bCollidesWithActors;
  Gone->ConditionalDestroy();
  Flagless->ConditionalDestroy();
  // A query covers one place only, so the hash is also asked to confirm that it holds no reference
  // to the actor anywhere.
  Level->CollisionHash->CheckActorNotReferenced(Gone);
  Level->CollisionHash->CheckActorNotReferenced(Flagless);
  EXPECT_FALSE(Gone->IsInOctree());
  EXPECT_FALSE(Flagless->IsInOctree());
  EXPECT_TRUE(HashedNear(Level, Gone->Location).empty());
  EXPECT_TRUE(HashedNear(Level, Flagless->Location).empty());
  EXPECT_EQ(HashedNear(Level, Stays->Location), (std::vector<AActor*>{Stays}));
}

// Undoing an edit takes a colliding actor out of the hash before its data
// changes and puts it back, at its restored place, afterwards.
TEST_F(ActorCollisionTest, AnEditUndoLeavesTheHashAndComesBackAtTheRestoredPlace) {
  AActor* Edited = Place(AActor::StaticClass(), "Edited", FVector(0, 0, 0));
  // Loose belongs to the level but is never given collision, so the undo pair has to leave it
  // alone.
  AActor* Loose = (AActor*)Make(AActor::StaticClass(), "Loose");
  Loose->XLevel = Level;
  // The removal must come before Location changes, since the hash files an actor by its place and
  // would otherwise look for it in the wrong one.
  Edited->PreEditUndo();
  EXPECT_FALSE(Edited->IsInOctree());
  EXPECT_TRUE(HashedNear(Level, FVector(0, 0, 0)).empty());
  Edited->Location = FVector(400, 0, 0);
  Edited->PostEditUndo();
  EXPECT_TRUE(Edited->IsInOctree());
  // The old place is queried as well, since a stale entry there would go unnoticed if only the
  // restored place were checked.
  EXPECT_TRUE(HashedNear(Level, FVector(0, 0, 0)).empty());
  EXPECT_EQ(HashedNear(Level, FVector(400, 0, 0)), (std::vector<AActor*>{Edited}));
  // An actor that does not collide with actors never joins.
  Loose->PreEditUndo();
  Loose->PostEditUndo();
  EXPECT_FALSE(Loose->IsInOctree());
}

}  // namespace
