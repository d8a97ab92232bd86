// The rigid-body physics mode on the fake kit: the state script imposes on
// the body, gravity, damping and buoyancy before a step, the actor following
// its body after one (speed clamps, the tunnelling check), and the
// velocity-drop event.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticBody.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Tests/Support/Engine/KineticActorFixture.h"

// An actor whose script events the test answers: KUpdateState gives the
// scripted state (when one is set), KApplyForce the scripted force and
// torque; every event's name is logged.
class ATestKineticActor : public AActor {
  DECLARE_CLASS(ATestKineticActor, AActor, 0, "EngineTest")

public:
  static inline std::optional<_FKRigidBodyState> ScriptedState;
  static inline FVector ScriptForce, ScriptTorque;
  static inline std::vector<std::string> Events;

  virtual ~ATestKineticActor() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    const FName Name = Function->GetFName();
    Events.push_back(Function->GetName());
    if (Name == ENGINE_KUpdateState && ScriptedState) {
      auto* P = (AActor_eventKUpdateState_Parms*)Parms;
      P->NewState = *ScriptedState;
      P->ReturnValue = 1;
    } else if (Name == ENGINE_KApplyForce) {
      auto* P = (AActor_eventKApplyForce_Parms*)Parms;
      P->Force = ScriptForce;
      P->Torque = ScriptTorque;
    }
  }
};
IMPLEMENT_CLASS(ATestKineticActor)
SCRIPT_LAYOUT_EMPTY(ATestKineticActor)

namespace {

constexpr FLOAT Pi = 3.14159265f;

// A state at Position (engine units) turned by Angle about Z, at rest.
_FKRigidBodyState StateAt(const FVector& Position, FLOAT Angle = 0.f) {
  return _FKRigidBodyState{{Position.X, Position.Y, Position.Z},
                           FQuat(0, 0, sinf(Angle / 2.f), cosf(Angle / 2.f)),
                           {0, 0, 0},
                           {0, 0, 0}};
}

class KineticModeTest : public FKineticActorTest {
public:
  ATestKineticActor* Actor = nullptr;
  FKdtBody* Body = nullptr;
  UKineticParams* Params = nullptr;

  void SetUp() override {
    FKineticActorTest::SetUp();
    ATestKineticActor::ScriptedState.reset();
    ATestKineticActor::ScriptForce = ATestKineticActor::ScriptTorque = FVector(0, 0, 0);
    ATestKineticActor::Events.clear();
    Actor = (ATestKineticActor*)Place(ATestKineticActor::StaticClass(), nullptr, FVector(0, 0, 0));
    Level->Actors.AddItem(Actor);
    Actor->ActorFlags2 |= AActor::bMoveAllowed;
    Actor->PhysicsMode = PHYS_Kinetic;
    Actor->LocalNetRole = ROLE_Authority;
    Params = (UKineticParams*)Make(UKineticParams::StaticClass());
    Actor->RigidBodyParams = Params;
    Body = Kit.GiveBody(Actor);
    KdtBodyEnable(Body);
  }

  FVector Position() const {
    MeVector3 P;
    KdtBodyGetPosition(Body, P);
    return FVector(P[0], P[1], P[2]);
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
  // The body's turn about Z (radians).
  FLOAT Yaw() const {
    MeVector4 Q;
    KdtBodyGetQuaternion(Body, Q);
    return 2.f * atan2f(Q[3], Q[0]);
  }
  INT Count(const char* Event) const {
    INT N = 0;
    for (const std::string& E : ATestKineticActor::Events)
      N += E == Event;
    return N;
  }
};

// What the scripted state does to a body resting at the origin facing +X.
TEST_F(KineticModeTest, AScriptedStateMovesTurnsOrIsIgnored) {
  struct FCase {
    const char* What;
    _FKRigidBodyState State;
    INT Frames;
    FVector Position, Velocity;  // kit units
    FLOAT Yaw;                   // the body's turn afterwards
    FLOAT SpinZ;                 // the angular velocity's Z afterwards
  };
  _FKRigidBodyState NonUnit = StateAt(FVector(150, 0, 0));
  NonUnit.Quaternion.W = 1.1f;
  const FLOAT Deg = Pi / 180.f;
  const FCase Cases[] = {
      {"3 kit units away: a fifth of the way, the rest as velocity", StateAt(FVector(150, 0, 0)), 1,
       FVector(0.6f, 0, 0), FVector(2.4f, 0, 0), 0.f, 0.f},
      {"5 kit units away (d^2 = 25): a jump", StateAt(FVector(250, 0, 0)), 1, FVector(5, 0, 0), FVector(0, 0, 0), 0.f,
       0.f},
      {"100 degrees: snaps", StateAt(FVector(0, 0, 0), 100.f * Deg), 1, FVector(0, 0, 0), FVector(0, 0, 0), 100.f * Deg,
       0.f},
      {"20 degrees: corrected by spin, the orientation stays", StateAt(FVector(0, 0, 0), 20.f * Deg), 1,
       FVector(0, 0, 0), FVector(0, 0, 0), 0.f, 20.f * Deg},
      {"50 degrees for 43 frames: the sum stays below 12 pi", StateAt(FVector(0, 0, 0), 50.f * Deg), 43,
       FVector(0, 0, 0), FVector(0, 0, 0), 0.f, 50.f * Deg},
      {"50 degrees for 44 frames: the sum reaches 12 pi and it snaps", StateAt(FVector(0, 0, 0), 50.f * Deg), 44,
       FVector(0, 0, 0), FVector(0, 0, 0), 50.f * Deg, 0.f},
      {"a quaternion not of unit length: the whole state is ignored", NonUnit, 1, FVector(0, 0, 0), FVector(0, 0, 0),
       0.f, 0.f},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    MeMatrix4 Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    KdtBodySetTransform(Body, Identity);
    KdtBodySetLinearVelocity(Body, 0, 0, 0);
    KdtBodySetAngularVelocity(Body, 0, 0, 0);
    Actor->KRotationError = 0.f;
    ATestKineticActor::ScriptedState = C.State;
    for (INT i = 0; i < C.Frames; i++)
      Actor->physKinetic(0.1f);
    const FVector P = Position(), V = LinearVelocity();
    EXPECT_NEAR(P.X, C.Position.X, 1e-5f);
    EXPECT_NEAR(V.X, C.Velocity.X, 1e-5f);
    EXPECT_NEAR(Yaw(), C.Yaw, 1e-4f);
    EXPECT_NEAR(AngularVelocity().Z, C.SpinZ, 1e-4f);
  }
}

TEST_F(KineticModeTest, WithoutALevelWorldOrABodyScriptIsNotAsked) {
  Actor->PhysicsMode = PHYS_Kinetic;
  ATestKineticActor::ScriptedState = StateAt(FVector(250, 0, 0));
  FKdtWorld* World = Level->RigidBodyWorld;
  Level->RigidBodyWorld = nullptr;
  Actor->physKinetic(0.1f);
  Level->RigidBodyWorld = World;
  EXPECT_EQ(Count("KUpdateState"), 0);
  EXPECT_EQ(Position(), FVector(0, 0, 0));
}

// Gravity, scaled by the actor's and the level's scales, weighs the body's
// mass; water adds its dampings and cancels the buoyant share of the
// vertical gravity; script forces and torques are added.
TEST_F(KineticModeTest, BeforeAStepGravityDampingBuoyancyAndScriptForcesReachTheBody) {
  APhysicsVolume* Water = (APhysicsVolume*)Make(APhysicsVolume::StaticClass());
  Water->Gravity = FVector(100, 0, -1000);
  Water->KExtraLinearDamping = 0.5f;
  Water->KExtraAngularDamping = 0.25f;
  Water->KBuoyancy = 1.f;
  Actor->CurrentPhysicsVolume = Water;
  KdtBodySetMass(Body, 2.f);
  Params->KActorGravScale = 0.5f;
  Info->RigidBodyGravityScale = 3.f;
  Params->KBuoyancy = 1.f;
  Params->KLinearDamping = 0.1f;
  Params->KAngularDamping = 0.2f;
  ATestKineticActor::ScriptForce = FVector(0, 1, 0);
  ATestKineticActor::ScriptTorque = FVector(0, 0, 7);
  struct FCase {
    const char* What;
    DWORD Flags;
    FVector Force;
    FLOAT Linear, Angular;
  } Cases[] = {
      {"in the air", 0, FVector(100 * 0.02f * 1.5f * 2.f, 1, -1000 * 0.02f * 1.5f * 2.f), 0.1f, 0.2f},
      {"in water of buoyancy 1, body buoyancy 1", APhysicsVolume::bWaterVolume,
       FVector(100 * 0.02f * 1.5f * 2.f, 1, 0), 0.6f, 0.45f},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Water->PhysicsVolumeFlags = C.Flags;
    FFakeKinetic::Get().Calls.clear();
    Actor->preKineticStep(0.04f);
    const auto Forces = Kit.ForcesOn(Actor);
    ASSERT_EQ(Forces.size(), 1u);
    EXPECT_NEAR(Forces[0].A.X, C.Force.X, 1e-4f);
    EXPECT_NEAR(Forces[0].A.Y, C.Force.Y, 1e-4f);
    EXPECT_NEAR(Forces[0].A.Z, C.Force.Z, 1e-4f);
    EXPECT_EQ(Forces[0].B, FVector(0, 0, 7));
    EXPECT_FLOAT_EQ(FakeKineticLinearDamping(Body), C.Linear);
    EXPECT_FLOAT_EQ(FakeKineticAngularDamping(Body), C.Angular);
  }
}

// After a step the actor moves to the body and takes its velocity; speed
// is clamped in engine units (x 0.02), spin in radians per second.
TEST_F(KineticModeTest, AfterAStepTheActorFollowsItsBodyWithClampedSpeeds) {
  Params->KSpeedLimit = 500.f;  // 10 kit units a second
  Params->KSpinLimit = 3.f;
  KdtBodySetPosition(Body, 2, 0, 0);  // 100 engine units on
  KdtBodySetLinearVelocity(Body, 0, 30, 40);
  KdtBodySetAngularVelocity(Body, 0, 0, 2);
  FakeKineticSetLinearAcceleration(Body, 0, 0, -1);
  Actor->postKineticStep();
  EXPECT_NEAR(Actor->Location.X, 100.f, 1e-3f);
  EXPECT_FALSE(Actor->ActorFlags2 & AActor::bCollidesWithWorld);
  EXPECT_NEAR(LinearVelocity().Y, 6.f, 1e-4f);
  EXPECT_NEAR(LinearVelocity().Z, 8.f, 1e-4f);
  EXPECT_NEAR(Actor->Velocity.Z, 400.f, 1e-2f);
  EXPECT_FLOAT_EQ(AngularVelocity().Z, 2.f) << "within the spin limit";
  EXPECT_NEAR(Params->KLastAccel.Z, -50.f, 1e-4f);
  KdtBodySetAngularVelocity(Body, 0, 0, -4);
  Actor->postKineticStep();
  EXPECT_FLOAT_EQ(AngularVelocity().Z, -3.f);
}

// KVelDropBelow fires when the speed crosses the threshold downwards, once;
// a sleeping body leaves the actor at rest.
TEST_F(KineticModeTest, TheVelocityDropFiresOncePerDownwardCrossing) {
  Params->KVelDropBelowThreshold = 100.f;
  const FLOAT Speeds[] = {0.f, 300.f, 50.f, 20.f, 200.f, 10.f};
  const INT Expected[] = {0, 0, 1, 1, 1, 2};
  for (INT i = 0; i < 6; i++) {
    Actor->Velocity = FVector(Speeds[i], 0, 0);
    Actor->physKinetic(0.1f);
    EXPECT_EQ(Count("KVelDropBelow"), Expected[i]) << "frame " << i;
    EXPECT_FLOAT_EQ(Params->KLastSpeed, Speeds[i]);
  }
  KdtBodyDisable(Body);
  Actor->Velocity = FVector(300, 0, 0);
  Actor->physKinetic(0.1f);
  EXPECT_EQ(Actor->Velocity, FVector(0, 0, 0)) << "asleep";
}

// A body that passed through an obstacle of the rigid bodies within the
// step raises FellOutOfWorld(0); one that passed something else does not.
TEST_F(KineticModeTest, TunnellingThroughAnObstacleRaisesFellOutOfWorld) {
  Params->KineticFlags |= UKineticParams::bKCheckWorldPenetration;
  AActor* Wall = Place(AActor::StaticClass(), nullptr, FVector(50, 0, 0), 20.f, 50.f);
  Wall->ActorFlags |= AActor::bLevelGeometry;  // found by world-actor traces
  struct FCase {
    const char* What;
    bool bObstacle;
    INT Raised;
  } Cases[] = {{"not an obstacle", false, 0}, {"an obstacle", true, 1}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    ATestKineticActor::Events.clear();
    Actor->SetCollision(0, 0, 0);
    Actor->Location = FVector(0, 0, 0);
    Wall->ActorFlags3 = C.bObstacle ? (Wall->ActorFlags3 | AActor::bBlocksRigidBodies)
                                    : (Wall->ActorFlags3 & ~AActor::bBlocksRigidBodies);
    KdtBodySetPosition(Body, 4, 0, 0);  // 200 engine units on, past the wall
    Actor->postKineticStep();
    EXPECT_EQ(Count("FellOutOfWorld"), C.Raised);
  }
}

}  // namespace
