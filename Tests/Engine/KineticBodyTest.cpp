// An actor's rigid body on the fake kit: its operations (state, wake-up,
// forces and impulses, the physics switch, the block flag) and the script
// natives bound by name over them and over the body's parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticBody.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Tests/Support/Engine/KineticActorFixture.h"

namespace {

// A script actor whose functions call the rigid-body natives by name.
constexpr const char* ScriptedDeclarations = R"(package EngineTestKinetic
class KScripted extends Engine.Actor
  function DoImpulse
    code
      finalfunction KAddImpulse
      vectorconst 500 0 0
      vectorconst 0 0 0
      nothing
      endparms
      return
      nothing
    end
  function DoSetTensor
    code
      finalfunction KSetInertiaTensor
      vectorconst 1 2 3
      vectorconst 4 5 6
      endparms
      return
      nothing
    end
  function DoGetTensor out struct(Vector) A out struct(Vector) B
    code
      finalfunction KGetInertiaTensor
      local A
      local B
      endparms
      return
      nothing
    end
  function DoGetState out struct(KRigidBodyState) S
    code
      finalfunction KGetRigidBodyState
      local S
      endparms
      return
      nothing
    end
  function DoStayUpright
    code
      finalfunction KSetStayUpright
      true
      false
      endparms
      return
      nothing
    end
  function DoIsAwake returns bool
    code
      return
      finalfunction KIsAwake
      endparms
    end
)";

class KineticBodyTest : public FKineticActorTest {
public:
  UClass* Scripted = nullptr;
  AActor* Actor = nullptr;
  FKdtBody* Body = nullptr;

  void SetUp() override {
    FKineticActorTest::SetUp();
    ASSERT_NE(ComposeScriptPackage("EngineTestKinetic", ScriptedDeclarations), nullptr) << Warn.All();
    Scripted = LoadClass<AActor>(nullptr, "EngineTestKinetic.KScripted");
    ASSERT_NE(Scripted, nullptr) << Warn.All();
    Actor = Place(Scripted, nullptr, FVector(0, 0, 0));
    Actor->PhysicsMode = PHYS_Kinetic;
    Actor->RigidBodyParams = Make(UKineticParamsRBFull::StaticClass());
    Body = Kit.GiveBody(Actor);
  }

  // Runs the named function of Actor and answers its parameter block.
  std::vector<BYTE> Call(const char* Function) {
    UFunction* F = Actor->FindFunction(FName(Function));
    EXPECT_NE(F, nullptr) << Function;
    if (!F)
      return {};
    std::vector<BYTE> Parms((size_t)F->ParmsSize + 16, 0);
    Actor->ProcessEvent(F, Parms.data());
    return Parms;
  }
  FVector LinearVelocity() const {
    MeVector3 V;
    KdtBodyGetLinearVelocity(Body, V);
    return FVector(V[0], V[1], V[2]);
  }
  FVector AngularVelocity() const {
    MeVector3 W;
    KdtBodyGetAngularVelocity(Body, W);
    return FVector(W[0], W[1], W[2]);
  }
};

// 500 engine units of impulse are 0.1 of the kit's (x 0.02 x 0.01): at the
// centre of mass for a zero position, else with the angular part too; the
// body wakes.
TEST_F(KineticBodyTest, AnImpulseBecomesKitUnitsAndWakesTheBody) {
  struct FCase {
    const char* What;
    FVector Position;
    FVector Spin;  // unit inertia: r x impulse
  } Cases[] = {
      {"at the centre of mass", FVector(0, 0, 0), FVector(0, 0, 0)},
      {"50 units above it", FVector(0, 0, 50), FVector(0, 0.1f, 0)},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    KdtBodySetLinearVelocity(Body, 0, 0, 0);
    KdtBodySetAngularVelocity(Body, 0, 0, 0);
    KdtBodyDisable(Body);
    Actor->KAddImpulse(FVector(500, 0, 0), C.Position);
    EXPECT_NEAR(LinearVelocity().X, 0.1f, 1e-6f);
    EXPECT_NEAR(AngularVelocity().Y, C.Spin.Y, 1e-6f);
    EXPECT_TRUE(Actor->KIsAwake());
  }
  // The same through script.
  KdtBodySetLinearVelocity(Body, 0, 0, 0);
  Call("DoImpulse");
  EXPECT_NEAR(LinearVelocity().X, 0.1f, 1e-6f);
}

// With the physics switch off impulses do nothing; forces still add.
TEST_F(KineticBodyTest, ThePhysicsSwitchStopsImpulsesNotForces) {
  KGData->bTickEnabled = 0;
  Actor->KAddImpulse(FVector(500, 0, 0), FVector(0, 0, 0));
  Actor->KAddAngularImpulse(FVector(1, 0, 0));
  EXPECT_EQ(LinearVelocity(), FVector(0, 0, 0));
  EXPECT_EQ(AngularVelocity(), FVector(0, 0, 0));
  EXPECT_FALSE(Actor->KIsAwake());
  Actor->KAddForces(FVector(1, 2, 3), FVector(4, 5, 6));
  const auto Forces = Kit.ForcesOn(Actor);
  ASSERT_EQ(Forces.size(), 1u);
  EXPECT_EQ(Forces[0].A, FVector(1, 2, 3));
  EXPECT_EQ(Forces[0].B, FVector(4, 5, 6));
  EXPECT_FALSE(Actor->KIsAwake()) << "forces do not wake the body";
  KGData->bTickEnabled = 1;
  Actor->KAddAngularImpulse(FVector(1, 0, 0));
  EXPECT_FLOAT_EQ(AngularVelocity().X, 1.f);
}

// The state: kit position and velocity x 50, the quaternion reordered to
// X, Y, Z, W; without a body zeros and the identity.
TEST_F(KineticBodyTest, TheRigidBodyStateIsInEngineUnitsOrIdentityWithoutABody) {
  KdtBodySetPosition(Body, 1, 2, 3);
  KdtBodySetLinearVelocity(Body, 0, 0, -2);
  KdtBodySetAngularVelocity(Body, 0.5f, 0, 0);
  KdtBodySetQuaternion(Body, 0.f, 0.f, 0.f, 1.f);  // half a turn about Z
  const std::vector<BYTE> Parms = Call("DoGetState");
  ASSERT_GE(Parms.size(), sizeof(_FKRigidBodyState));
  _FKRigidBodyState S;
  std::memcpy(&S, Parms.data(), sizeof(S));
  EXPECT_FLOAT_EQ(S.Position.X, 50.f);
  EXPECT_FLOAT_EQ(S.Position.Z, 150.f);
  EXPECT_FLOAT_EQ(S.LinVel.Z, -100.f);
  EXPECT_FLOAT_EQ(S.AngVel.X, 0.5f);
  EXPECT_NEAR(Abs(S.Quaternion.Z), 1.f, 1e-6f);
  EXPECT_NEAR(S.Quaternion.W, 0.f, 1e-6f);

  ((UKineticParamsCollision*)Actor->RigidBodyParams)->KModel = nullptr;
  Actor->KGetRigidBodyState(&S);
  EXPECT_EQ(S.Position.X, 0.f);
  EXPECT_EQ(S.LinVel.Z, 0.f);
  EXPECT_EQ(S.AngVel.X, 0.f);
  EXPECT_EQ(S.Quaternion, FQuat(0, 0, 0, 1));
  EXPECT_FALSE(Actor->KIsAwake());
  EXPECT_FALSE(*(const DWORD*)Call("DoIsAwake").data());
}

// The getter hands the two halves back the other way round.
TEST_F(KineticBodyTest, TheInertiaTensorComesBackWithItsHalvesSwapped) {
  Call("DoSetTensor");
  const FLOAT* T = ((UKineticParamsRBFull*)Actor->RigidBodyParams)->KInertiaTensor;
  EXPECT_EQ(T[0], 1.f);
  EXPECT_EQ(T[5], 6.f);
  const std::vector<BYTE> Parms = Call("DoGetTensor");
  FVector A, B;
  std::memcpy(&A, Parms.data(), sizeof(A));
  std::memcpy(&B, Parms.data() + sizeof(FVector), sizeof(B));
  EXPECT_EQ(A, FVector(4, 5, 6));
  EXPECT_EQ(B, FVector(1, 2, 3));
}

// Setting the flag it has already touches nothing; a new value updates the
// collision and the obstacle flag.
TEST_F(KineticBodyTest, SetBlockKineticWithTheCurrentValueTouchesNothing) {
  FFakeKinetic::Get().Calls.clear();
  Actor->ActorFlags3 &= ~(AActor::bRigidBodyContacts | AActor::bBlocksRigidBodies);
  Actor->ActorFlags3 |= AActor::bBlocksRigidBodies;  // stale: only a change recomputes it
  Actor->KSetBlockKinetic(0);
  EXPECT_TRUE(FFakeKinetic::Get().Calls.empty());
  EXPECT_TRUE(Actor->ActorFlags3 & AActor::bBlocksRigidBodies);
  Actor->KSetBlockKinetic(1);
  EXPECT_TRUE(Actor->ActorFlags3 & AActor::bRigidBodyContacts);
  EXPECT_FALSE(Actor->ActorFlags3 & AActor::bBlocksRigidBodies) << "a plain actor stops no rigid body";
}

// KSetStayUpright sets the two flags and pushes them: the body gets the
// upright joint to the world, rotation about Z held.
TEST_F(KineticBodyTest, StayUprightPushesAnUprightJointOntoTheBody) {
  UKineticParams* Params = (UKineticParams*)Actor->RigidBodyParams;
  Params->KineticFlags |= UKineticParams::bKAllowRotate;
  Call("DoStayUpright");
  EXPECT_TRUE(Params->KineticFlags & UKineticParams::bKStayUpright);
  EXPECT_FALSE(Params->KineticFlags & UKineticParams::bKAllowRotate);
  FKdtConstraint* Upright = Params->StayUprightConstraint;
  ASSERT_NE(Upright, nullptr);
  EXPECT_EQ(KdtConstraintGetBody(Upright, 0), Body);
  EXPECT_EQ(KdtConstraintGetBody(Upright, 1), nullptr);
  EXPECT_FALSE(KdtAngular3RotationIsEnabled(Upright));
  KdtConstraintDisable(Upright);
  KdtConstraintDestroy(Upright);
  Params->StayUprightConstraint = nullptr;
}

}  // namespace
