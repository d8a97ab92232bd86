// The effects package: registration and binding, the relative projector's
// attach limit, pose and detach, and the track dust's tint.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/zulTreadCraft.h"
#include "zulEffects/ProjectorRelative.h"
#include "zulEffects/TankTrackDustEmitter.h"
#include "zulEffects/zulEffectsClasses.h"

namespace {

// Adds the effects package to the base fixture's level: classes and lookups are registered first,
// then the package is written and loaded, so that its functions can bind to the native bodies.
class VehicleEffectsTest : public FzulBaseTest {
public:
  void SetUp() override {
    FzulBaseTest::SetUp();
    RegisterzulEffectsClasses();
    // Runs once per process although SetUp runs for each test, so the lookups are added a single
    // time.
    static const bool bLookups = [] {
      for (FNativeLookupFunc Find : GzulEffectsNativeLookups)
        AddNativeLookup(Find);
      return true;
    }();
    (void)bLookups;
    FString Error;
    ASSERT_TRUE(WriteComposedTablePackage("zulEffects", &Error)) << *Error;
    ResetOtherLoaders();
    ASSERT_NE(UObject::LoadPackage(nullptr, "zulEffects", 0), nullptr) << Warn.All();
  }
  // A movable relative projector among the level's actors.
  AProjectorRelative* MakeProjector() {
    AProjectorRelative* P =
        (AProjectorRelative*)Place(AProjectorRelative::StaticClass(), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
    // Following an actor means moving the projector, so it is given the flag that allows this.
    P->ActorFlags2 |= AActor::bMoveAllowed;
    Level->Actors.AddItem(P);
    return P;
  }
};

TEST_F(VehicleEffectsTest, TheEffectsClassesRegisterAndBindTheirNativesByName) {
  EXPECT_STREQ(AProjectorRelative::StaticClass()->GetOuter()->GetName(), "zulEffects");
  EXPECT_STREQ(AProjectorRelative::StaticClass()->GetName(), "ProjectorRelative");
  EXPECT_STREQ(ATankTrackDustEmitter::StaticClass()->GetName(), "TankTrackDustEmitter");
  EXPECT_EQ(ATankTrackDustEmitter::StaticClass()->GetSuperClass(), AEmitter::StaticClass());
  // SetUp has registered the classes already; a further call still reports both of them.
  EXPECT_EQ(RegisterzulEffectsClasses(), 2);
  struct FCase {
    UClass* Class;
    const char* Function;
    Native Body;
  };
  const FCase Cases[] = {
      {AProjectorRelative::StaticClass(), "SetRelativeProjector",
       static_cast<Native>(&AProjectorRelative::execSetRelativeProjector)},
      {AProjectorRelative::StaticClass(), "UpdateRelativeProjector",
       static_cast<Native>(&AProjectorRelative::execUpdateRelativeProjector)},
      {ATankTrackDustEmitter::StaticClass(), "SetupLighting", static_cast<Native>(&ATankTrackDustEmitter::execSetupLighting)},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Function);
    UFunction* F = FindField<UFunction>(C.Class, C.Function);
    // Asserted because the next checks read through the pointer.
    ASSERT_NE(F, nullptr);
    EXPECT_TRUE(F->FunctionFlags & FUNC_Native);
    EXPECT_TRUE(F->NativeEntry == C.Body);
  }
  // The lookup key is "int", the class name, "exec" and the function name run together. The match
  // is by exact case, as the lower-case key below shows.
  Native* Found = FindzulEffectsAProjectorRelativeNative("intAProjectorRelativeexecSetRelativeProjector");
  ASSERT_NE(Found, nullptr);
  EXPECT_TRUE(*Found == static_cast<Native>(&AProjectorRelative::execSetRelativeProjector));
  EXPECT_EQ(FindzulEffectsAProjectorRelativeNative("intaprojectorrelativeexecsetrelativeprojector"), nullptr);
}

TEST_F(VehicleEffectsTest, AFourthProjectorOnAnActorDestroysTheEarliest) {
  AActor* Tank = Place(AActor::StaticClass(), nullptr, FVector(100, 0, 0));
  AProjectorRelative* P[4];
  for (int i = 0; i < 4; i++) {
    // The clock moves on between attachments, giving attach times 10, 11, 12 and 13. That makes
    // P[0] the earliest without a tie when the fourth one arrives.
    Info->ElapsedTime = 10.f + i;
    P[i] = MakeProjector();
    P[i]->SetRelativeProjector(Tank, FVector(100, 0, 50), FRotator(0, 0, 0));
  }
  EXPECT_TRUE(P[0]->ActorFlags & AActor::bDestroyed);
  for (int i = 1; i < 4; i++) {
    EXPECT_FALSE(P[i]->ActorFlags & AActor::bDestroyed) << i;
    EXPECT_EQ(P[i]->RelativeActor, Tank);
    EXPECT_EQ(P[i]->Owner, Tank);
  }
  EXPECT_EQ(P[3]->AttachTime, 13.f);
  // Another actor's projectors do not count.
  AActor* Other = Place(AActor::StaticClass(), nullptr, FVector(0, 500, 0));
  AProjectorRelative* Lone = MakeProjector();
  Lone->SetRelativeProjector(Other, FVector(0, 500, 0), FRotator(0, 0, 0));
  // P[1] would be the next to go if the projector on the other actor were counted, so it is the
  // one to check.
  EXPECT_FALSE(P[1]->ActorFlags & AActor::bDestroyed);
}

// The projector takes the actor it follows as its owner through SetOwner,
// which refuses an owner that leads back to it: a projector following itself
// or two following each other leave no owner loop for the owner walks.
TEST_F(VehicleEffectsTest, AProjectorNeverBecomesItsOwnOwnersOwner) {
  AProjectorRelative* Self = MakeProjector();
  // Following itself would make the projector its own owner, so the owner stays null.
  Self->SetRelativeProjector(Self, FVector(0, 0, 0), FRotator(0, 0, 0));
  EXPECT_EQ(Self->Owner, nullptr);
  AProjectorRelative* A = MakeProjector();
  AProjectorRelative* B = MakeProjector();
  A->SetRelativeProjector(B, FVector(0, 0, 0), FRotator(0, 0, 0));
  // A is already owned by B here, so B may not take A as its owner in turn; the second call leaves
  // B without one.
  B->SetRelativeProjector(A, FVector(0, 0, 0), FRotator(0, 0, 0));
  EXPECT_EQ(A->Owner, B);
  EXPECT_EQ(B->Owner, nullptr);
  AActor* Stranger = Place(AActor::StaticClass(), nullptr, FVector(0, 0, 0));
  // The walk goes from A to B and ends at null. With an owner loop it would have no end, and a
  // stranger is the case that has to walk the whole chain.
  EXPECT_FALSE(A->IsOwnedBy(Stranger));
  EXPECT_EQ(A->GetTopOwner(), B);
}

TEST_F(VehicleEffectsTest, ReattachingOneOfThreeProjectorsKeepsAllThree) {
  // The one re-attached is not counted against the limit: it is the earliest
  // of the three, yet neither it nor another gives way.
  AActor* Tank = Place(AActor::StaticClass(), nullptr, FVector(100, 0, 0));
  AProjectorRelative* P[3];
  for (int i = 0; i < 3; i++) {
    Info->ElapsedTime = 10.f + i;
    P[i] = MakeProjector();
    P[i]->SetRelativeProjector(Tank, FVector(100, 0, 50), FRotator(0, 0, 0));
  }
  Info->ElapsedTime = 20.f;
  // P[0] was attached at 10 and gets a new attach time of 20. From here on P[1], at 11, is the
  // earliest, which decides who gives way at the end of the test.
  P[0]->SetRelativeProjector(Tank, FVector(200, 0, 50), FRotator(0, 0, 0));
  for (int i = 0; i < 3; i++) {
    EXPECT_FALSE(P[i]->ActorFlags & AActor::bDestroyed) << i;
    EXPECT_EQ(P[i]->RelativeActor, Tank) << i;
  }
  EXPECT_EQ(P[0]->AttachTime, 20.f);
  // A projector moved over from another actor still makes the earliest give way.
  AActor* Other = Place(AActor::StaticClass(), nullptr, FVector(0, 500, 0));
  AProjectorRelative* Moved = MakeProjector();
  Moved->SetRelativeProjector(Other, FVector(0, 500, 0), FRotator(0, 0, 0));
  // The tank already has three others, attached at 20, 11 and 12, so the newcomer is a fourth and
  // P[1] goes. Having been attached elsewhere before does not exempt it.
  Moved->SetRelativeProjector(Tank, FVector(100, 0, 0), FRotator(0, 0, 0));
  EXPECT_TRUE(P[1]->ActorFlags & AActor::bDestroyed);
  EXPECT_FALSE(Moved->ActorFlags & AActor::bDestroyed);
}

TEST_F(VehicleEffectsTest, AProjectorFollowsItsActorInTheActorsFrameUntilDetached) {
  AActor* Tank = Place(AActor::StaticClass(), nullptr, FVector(100, 0, 0));
  // Rotations count 65536 to a full turn, so 16384 is a quarter turn.
  Tank->Rotation = FRotator(0, 16384, 0);  // facing +Y
  AProjectorRelative* P = MakeProjector();
  P->SetRelativeProjector(Tank, FVector(100, 50, 0), FRotator(0, 16384, 0));
  // The projector is at (100, 50) and the actor at (100, 0). The offset of 50 along +Y is the way
  // the actor faces, so in its own frame it becomes 50 along X and nothing along Y.
  EXPECT_NEAR(P->RelativeLocation.X, 50.f, 0.01f) << "ahead of the actor";
  EXPECT_NEAR(P->RelativeLocation.Y, 0.f, 0.01f);
  EXPECT_EQ(P->RelativeRotation, FRotator(0, 0, 0)) << "the actor's own rotation reads as zero";
  // The actor turns to face -X and moves: the projector keeps 50 ahead,
  // pointing along the actor's forward axis.
  Tank->Rotation = FRotator(0, 32768, 0);
  Tank->Location = FVector(300, 0, 0);
  P->UpdateRelativeProjector();
  // The actor at 300 now faces -X, so 50 ahead of it is 300 - 50 = 250.
  EXPECT_NEAR(P->Location.X, 250.f, 0.1f);
  EXPECT_NEAR(P->Location.Y, 0.f, 0.1f);
  // The mask brings yaws that differ by whole turns to one value: -32768 and 32768 are the same
  // heading and both read as 32768. Two units of rounding are allowed.
  EXPECT_NEAR((FLOAT)((P->Rotation.Yaw & 0xFFFF) - 32768), 0.f, 2.f);
  // Detached: the pose clears and following does nothing.
  P->SetRelativeProjector(nullptr, FVector(1, 2, 3), FRotator(4, 5, 6));
  EXPECT_EQ(P->RelativeActor, nullptr);
  EXPECT_EQ(P->RelativeLocation, FVector(0, 0, 0));
  EXPECT_EQ(P->RelativeRotation, FRotator(0, 0, 0));
  const FVector Before = P->Location;
  // Moving the old actor would drag the projector along if any link to it were left.
  Tank->Location = FVector(900, 0, 0);
  P->UpdateRelativeProjector();
  EXPECT_EQ(P->Location, Before);
}

TEST_F(VehicleEffectsTest, TheDustTintFollowsTheGroundsBrightness) {
  struct FCase {
    const char* What;
    FColor Ground;
    FLOAT Scale;
  };
  // The two ends of the range: brightness 0 gives the minimum scale and full brightness the
  // maximum.
  const FCase Cases[] = {
      {"black ground gives MinBrightnessScale", FColor(0, 0, 0, 0), 0.5f},
      {"white ground gives MaxBrightnessScale", FColor(255, 255, 255, 0), 1.5f},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    AzulTreadCraft* Craft = (AzulTreadCraft*)Place(AzulTreadCraft::StaticClass(), nullptr, FVector(0, 0, 0));
    UKineticParams* Params = (UKineticParams*)Make(UKineticParams::StaticClass());
    Craft->RigidBodyParams = Params;
    // Both repulsors report the same ground colour, so their average is that colour and the
    // expected scale is plain to see.
    for (int i = 0; i < 2; i++) {
      AKRepulsor* R = (AKRepulsor*)Place(AKRepulsor::StaticClass(), nullptr, FVector(0, 0, 0), 1, 1, 0, 0);
      R->RepelHitColor = C.Ground;
      Params->RepulsorList.AddItem(R);
    }
    ATankTrackDustEmitter* Dust =
        (ATankTrackDustEmitter*)Place(ATankTrackDustEmitter::StaticClass(), nullptr, FVector(0, 0, 0), 1, 1, 0, 0);
    Dust->Owner = Craft;
    Dust->DustColorA = FColor(100, 200, 40, 255);
    Dust->DustColorB = FColor(10, 20, 30, 255);
    Dust->MinBrightnessScale = 0.5f;
    Dust->MaxBrightnessScale = 1.5f;
    UParticleEmitter* E = (UParticleEmitter*)Make(UParticleEmitter::StaticClass());
    // Three keys, one more than there are dust colours, to show that the third is left alone.
    E->ColorScale.Add(3);
    for (int i = 0; i < 3; i++)
      E->ColorScale(i).Color = FColor(1, 2, 3, 77);
    Dust->Emitters.AddItem(E);
    Dust->SetupLighting();
    // The product is cut to a whole number and held at 255 before it is narrowed to a byte: 200 x
    // 1.5 = 300 becomes 255, where a bare cast would wrap to 44. At a scale of 0.5 the same
    // channel gives 100.
    auto Scaled = [&](BYTE V) { return (BYTE)Min(255, (INT)(V * C.Scale)); };
    // The first key takes DustColorA and the second DustColorB. Alpha stays at the key's own 77,
    // not the dust colour's 255.
    EXPECT_EQ(E->ColorScale(0).Color, FColor(Scaled(100), Scaled(200), Scaled(40), 77)) << "clamped; alpha kept";
    EXPECT_EQ(E->ColorScale(1).Color, FColor(Scaled(10), Scaled(20), Scaled(30), 77));
    EXPECT_EQ(E->ColorScale(2).Color, FColor(1, 2, 3, 77)) << "only the first two";
  }
}

TEST_F(VehicleEffectsTest, DustOverNoRepulsorsOrWithoutATrackedOwnerKeepsItsColours) {
  ATankTrackDustEmitter* Dust =
      (ATankTrackDustEmitter*)Place(ATankTrackDustEmitter::StaticClass(), nullptr, FVector(0, 0, 0), 1, 1, 0, 0);
  // A scale of 2 on a dust colour of 100 is far from the key's (1, 2, 3), so a tint applied by
  // mistake could not go unnoticed.
  Dust->MinBrightnessScale = 2.f;
  Dust->DustColorA = FColor(100, 100, 100, 255);
  UParticleEmitter* E = (UParticleEmitter*)Make(UParticleEmitter::StaticClass());
  E->ColorScale.Add(1);
  E->ColorScale(0).Color = FColor(1, 2, 3, 4);
  Dust->Emitters.AddItem(E);
  Dust->SetupLighting();  // no owner
  EXPECT_EQ(E->ColorScale(0).Color, FColor(1, 2, 3, 4));
  AzulTreadCraft* Craft = (AzulTreadCraft*)Place(AzulTreadCraft::StaticClass(), nullptr, FVector(0, 0, 0));
  // The list of repulsors is empty, so there is no ground colour to average and the tint has to be
  // skipped.
  Craft->RigidBodyParams = Make(UKineticParams::StaticClass());
  Dust->Owner = Craft;
  Dust->SetupLighting();  // parameters without repulsors
  EXPECT_EQ(E->ColorScale(0).Color, FColor(1, 2, 3, 4));
}

}  // namespace
