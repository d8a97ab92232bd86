// The constraint actors' joints on ODE. The ball is ODE's ball joint; the
// hinge is the skeletal hinge of KineticJointsODE (its stops aimed there
// before each solve) driven through its ODE hinge's motor; the cone limit is
// a one-axis user-mode angular motor whose only row is a stop on the angle
// between the two primary axes, re-aimed before each solve; the car wheel is
// ODE's hinge-2 (axis 1 the steering and suspension axis, kept in the
// chassis frame, axis 2 the wheel's spin axis) with its suspension ERP and
// CFM at the solve's step, and a one-sided row (a frictionless contact
// between wheel and chassis) in steps where the wheel is, or would go, past
// a travel limit. Spring stiffness k and damping c at step h give
// ERP = hk / (hk + c), CFM = 1 / (hk + c).
#include "Platform/Physics/ODE/KineticConstraintsODE.h"

#include "Platform/Physics/KineticConstraints.h"
#include "Platform/Physics/ODE/KineticJointsODE.h"

#include <algorithm>
#include <cmath>
#include <vector>

struct FKConstraintODE {
  int Type = 0;
  float Positions[2][3] = {{0, 0, 0}, {0, 0, 0}};  // kit body frames
  float Axes[2][6] = {};                            // primary, orthogonal per body
  FKdtBody* Bodies[2] = {nullptr, nullptr};
  dWorldID World = nullptr;
  int bMade = 0;
  dJointID Joint = nullptr;     // ball, cone motor or hinge-2
  FKJointODE* Hinge = nullptr;  // the hinge
  dReal Sign = 1;               // the ODE hinge angle's direction against the kit's
  // Hinge limit and motor.
  FKHingeLimits Limits;
  float MotorSpeed = 0.f, MotorForce = 0.f;
  // Cone limit.
  float HalfAngle = 0.f, ConeStiffness = 0.f, ConeDamping = 0.f;
  // Car wheel.
  int bSteeringLock = 0;
  float Upper = 0.f, Lower = 0.f, LimitSoftness = 0.f, Gain = 0.f, SpringDamping = 0.f, Rest = 0.f;
  float SteerSpeed = 0.f, SteerForce = 0.f, WheelSpeed = 0.f, WheelForce = 0.f;
  dJointID TravelRow = nullptr;  // this step's, in its group
  dJointGroupID TravelRows = nullptr;
  dReal OdePositions[2][3] = {{0, 0, 0}, {0, 0, 0}};  // the frames' positions in the ODE bodies
};

namespace {

std::vector<FKConstraintODE*> GParts;

FKConstraintODE* PartOf(const FKdtConstraint* Constraint) {
  return Constraint ? KdtConstraintGetODE(Constraint) : nullptr;
}
FKConstraintODE* PartOf(const FKdtCarWheel* CarWheel) {
  FKConstraintODE* Part = PartOf(reinterpret_cast<const FKdtConstraint*>(CarWheel));
  return Part && Part->Type == KDT_CarWheel ? Part : nullptr;
}
FKConstraintODE* PartOf(const FKdtLimit* Limit) {
  FKConstraintODE* Part = PartOf(reinterpret_cast<const FKdtConstraint*>(Limit));
  return Part && Part->Type == KDT_Hinge ? Part : nullptr;
}

FKdtConstraint* CreatePart(FKdtWorld* World, int Type) {
  if (!World)
    return nullptr;
  FKConstraintODE* Part = new FKConstraintODE{};
  Part->Type = Type;
  GParts.push_back(Part);
  return KdtConstraintCreateWithODE(World, Type, Part);
}

dBodyID OdeBody(const FKdtBody* Body) { return Body ? KdtBodyGetODE(Body) : nullptr; }

// Frame Which's position and axes in the world (the world's frame without
// a body).
void FrameWorldPosition(const FKConstraintODE* P, int Which, dReal Out[3]) {
  MeVector3 W;
  KdtConvertPositionVector(P->Bodies[Which], P->Positions[Which], nullptr, W);
  std::copy(W, W + 3, Out);
}
void FrameWorldAxis(const FKConstraintODE* P, int Which, int Orthogonal, dReal Out[3]) {
  MeVector3 W;
  KdtConvertVector(P->Bodies[Which], P->Axes[Which] + 3 * Orthogonal, nullptr, W);
  std::copy(W, W + 3, Out);
}

// A frame in the ODE body's own frame (origin at the centre of mass).
FKJointFrame OdeFrame(const FKConstraintODE* P, int Which) {
  FKJointFrame F;
  MeVector3 Com = {0, 0, 0};
  if (P->Bodies[Which])
    KdtBodyGetCenterOfMassRelativePosition(P->Bodies[Which], Com);
  for (int i = 0; i < 3; i++) {
    F.Position[i] = P->Positions[Which][i] - Com[i];
    F.Primary[i] = P->Axes[Which][i];
    F.Orthogonal[i] = P->Axes[Which][3 + i];
  }
  return F;
}

void PushHingeMotor(FKConstraintODE* P) {
  if (!P->Hinge)
    return;
  dJointID J = KJointGetODEJoint(P->Hinge);
  dJointSetHingeParam(J, dParamVel, P->Sign * P->MotorSpeed);
  dJointSetHingeParam(J, dParamFMax, P->MotorForce);
}

void PushCarWheel(FKConstraintODE* P) {
  if (!P->Joint || P->Type != KDT_CarWheel)
    return;
  // Steering: locked at 0, else free for its motor. ODE's first angle runs
  // against the wheel's turn about the steering axis (the kit's angle), so
  // the kit's motor speed, which turns the kit's angle down, is ODE's.
  const dReal Lock = P->bSteeringLock ? 0 : dInfinity;
  dJointSetHinge2Param(P->Joint, dParamLoStop, -dInfinity);
  dJointSetHinge2Param(P->Joint, dParamHiStop, dInfinity);
  dJointSetHinge2Param(P->Joint, dParamLoStop, -Lock);
  dJointSetHinge2Param(P->Joint, dParamHiStop, Lock);
  dJointSetHinge2Param(P->Joint, dParamVel, P->SteerSpeed);
  dJointSetHinge2Param(P->Joint, dParamFMax, P->SteerForce);
  dJointSetHinge2Param(P->Joint, dParamVel2, P->WheelSpeed);
  dJointSetHinge2Param(P->Joint, dParamFMax2, P->WheelForce);
}

// The cone's stop: body 1's primary axis within the half angle of body 0's.
void AimCone(FKConstraintODE* P, dReal Step) {
  dReal A[3], B[3];
  FrameWorldAxis(P, 0, 0, A);
  FrameWorldAxis(P, 1, 0, B);
  // The angle grows as body 1 turns about A x B against body 0.
  dReal Axis[3] = {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2], A[0] * B[1] - A[1] * B[0]};
  const dReal Len = std::sqrt(dCalcVectorDot3(Axis, Axis));
  const dReal Angle = std::atan2(Len, dCalcVectorDot3(A, B));
  if (Len < 1e-9) {
    Axis[0] = P->Axes[0][3];
    Axis[1] = P->Axes[0][4];
    Axis[2] = P->Axes[0][5];
  } else {
    for (dReal& V : Axis)
      V /= Len;
  }
  const dReal S = P->Bodies[1] ? 1 : -1;
  dJointSetAMotorAxis(P->Joint, 0, 0, S * Axis[0], S * Axis[1], S * Axis[2]);
  dJointSetAMotorAngle(P->Joint, 0, Angle);
  KJointSetStops(P->Joint, dJointSetAMotorParam, 0, -dInfinity, Len < 1e-9 ? dInfinity : P->HalfAngle,
                 P->ConeStiffness, P->ConeDamping, Step);
}

// The wheel's offset along the steering axis from the joint position, and
// how fast it changes: from the ODE bodies directly (the frames in ODE's
// body frames were kept when the joint was made), as it runs every step.
void Travel(const FKConstraintODE* P, dReal& Offset, dReal& Rate, dReal Axis[3], dReal Wheel[3]) {
  dBodyID Chassis = OdeBody(P->Bodies[0]), Tyre = OdeBody(P->Bodies[1]);
  dVector3 Joint, Centre, A, VW, VC;
  dBodyGetRelPointPos(Chassis, P->OdePositions[0][0], P->OdePositions[0][1], P->OdePositions[0][2], Joint);
  dBodyGetRelPointPos(Tyre, P->OdePositions[1][0], P->OdePositions[1][1], P->OdePositions[1][2], Centre);
  dBodyVectorToWorld(Chassis, P->Axes[0][0], P->Axes[0][1], P->Axes[0][2], A);
  for (int i = 0; i < 3; i++) {
    Wheel[i] = Centre[i];
    Axis[i] = A[i];
  }
  const dReal D[3] = {Wheel[0] - Joint[0], Wheel[1] - Joint[1], Wheel[2] - Joint[2]};
  Offset = dCalcVectorDot3(D, Axis);
  dBodyGetPointVel(Tyre, Wheel[0], Wheel[1], Wheel[2], VW);
  dBodyGetPointVel(Chassis, Wheel[0], Wheel[1], Wheel[2], VC);
  const dReal V[3] = {VW[0] - VC[0], VW[1] - VC[1], VW[2] - VC[2]};
  Rate = dCalcVectorDot3(V, Axis);
}

void AimCarWheel(FKConstraintODE* P, dReal Step) {
  if (P->TravelRow) {
    dJointGroupEmpty(P->TravelRows);
    P->TravelRow = nullptr;
  }
  const dReal HK = Step * P->Gain, Sum = HK + P->SpringDamping;
  const bool bSpring = P->Gain > 0 && Sum > 0;
  dJointSetHinge2Param(P->Joint, dParamSuspensionERP, bSpring ? HK / Sum : 0.8);
  dJointSetHinge2Param(P->Joint, dParamSuspensionCFM, bSpring ? 1 / Sum : 1e-5);
  dReal Offset, Rate, Axis[3], Wheel[3];
  Travel(P, Offset, Rate, Axis, Wheel);
  const dReal Next = Offset + Step * Rate;
  // Gap: how far the wheel is inside the limit it moves toward (negative
  // past it).
  dReal Sign = 0, Gap = 0;
  if (Next > P->Upper) {
    Sign = -1;
    Gap = P->Upper - Offset;
  } else if (Next < P->Lower) {
    Sign = 1;
    Gap = Offset - P->Lower;
  }
  if (Sign == 0)
    return;
  // A frictionless contact pushing the wheel back along the axis: it only
  // pushes, so the wheel may leave the limit freely. Inside the limit it
  // lets the wheel close the gap in this step (the normal motion), past it
  // it pushes the wheel back by the depth.
  dContact C = {};
  for (int i = 0; i < 3; i++) {
    C.geom.pos[i] = Wheel[i];
    C.geom.normal[i] = Sign * Axis[i];
  }
  C.geom.depth = std::max(dReal(0), -Gap);
  if (Gap > 0 && Step > 0) {
    C.surface.mode |= dContactMotionN;
    C.surface.motionN = -Gap / Step;
  }
  if (P->LimitSoftness > 0.f) {
    C.surface.mode |= dContactSoftCFM;
    C.surface.soft_cfm = P->LimitSoftness;
  }
  if (!P->TravelRows)
    P->TravelRows = dJointGroupCreate(0);
  P->TravelRow = dJointCreateContact(P->World, P->TravelRows, &C);
  dJointAttach(P->TravelRow, OdeBody(P->Bodies[1]), OdeBody(P->Bodies[0]));
}

void MakeCarWheel(FKConstraintODE* P, dJointFeedback* Feedback) {
  dBodyID Chassis = OdeBody(P->Bodies[0]), Wheel = OdeBody(P->Bodies[1]);
  for (int Which = 0; Which < 2; Which++) {
    const FKJointFrame F = OdeFrame(P, Which);
    std::copy(F.Position, F.Position + 3, P->OdePositions[Which]);
  }
  dReal Joint[3], Centre[3], Steer[3], Spin[3];
  FrameWorldPosition(P, 0, Joint);
  FrameWorldPosition(P, 1, Centre);
  FrameWorldAxis(P, 0, 0, Steer);
  FrameWorldAxis(P, 1, 1, Spin);
  P->Joint = dJointCreateHinge2(P->World, nullptr);
  dJointAttach(P->Joint, Chassis, Wheel);
  // The anchor: the rest point in the chassis, the wheel's centre in the
  // wheel (ODE sets both from one point, so the wheel stands there while
  // it is set).
  const dReal Anchor[3] = {Joint[0] + P->Rest * Steer[0], Joint[1] + P->Rest * Steer[1],
                           Joint[2] + P->Rest * Steer[2]};
  const dReal* At = dBodyGetPosition(Wheel);
  const dReal Saved[3] = {At[0], At[1], At[2]};
  dBodySetPosition(Wheel, Saved[0] + Anchor[0] - Centre[0], Saved[1] + Anchor[1] - Centre[1],
                   Saved[2] + Anchor[2] - Centre[2]);
  dJointSetHinge2Anchor(P->Joint, Anchor[0], Anchor[1], Anchor[2]);
  dBodySetPosition(Wheel, Saved[0], Saved[1], Saved[2]);
  const dReal Axis1[4] = {Steer[0], Steer[1], Steer[2], 0}, Axis2[4] = {Spin[0], Spin[1], Spin[2], 0};
  dJointSetHinge2Axes(P->Joint, Axis1, Axis2);
  dJointSetFeedback(P->Joint, Feedback);
  PushCarWheel(P);
  AimCarWheel(P, 0);
}

}  // namespace

FKdtConstraint* KdtBSJointCreate(FKdtWorld* World) { return CreatePart(World, KDT_BallAndSocket); }
FKdtConstraint* KdtHingeCreate(FKdtWorld* World) { return CreatePart(World, KDT_Hinge); }
FKdtConstraint* KdtConeLimitCreate(FKdtWorld* World) { return CreatePart(World, KDT_ConeLimit); }
FKdtConstraint* KdtCarWheelCreate(FKdtWorld* World) { return CreatePart(World, KDT_CarWheel); }

void KdtConstraintBodySetPositionRel(FKdtConstraint* Constraint, int Which, float X, float Y, float Z) {
  FKConstraintODE* P = PartOf(Constraint);
  if (!P || (Which != 0 && Which != 1))
    return;
  P->Positions[Which][0] = X;
  P->Positions[Which][1] = Y;
  P->Positions[Which][2] = Z;
}

void KdtConstraintGetPosition(const FKdtConstraint* Constraint, MeVector3 Position) {
  Position[0] = Position[1] = Position[2] = 0.f;
  if (FKConstraintODE* P = PartOf(Constraint))
    KdtConvertPositionVector(KdtConstraintGetBody(Constraint, 0), P->Positions[0], nullptr, Position);
}

FKdtLimit* KdtHingeGetLimit(FKdtConstraint* Hinge) {
  return PartOf(Hinge) && PartOf(Hinge)->Type == KDT_Hinge ? reinterpret_cast<FKdtLimit*>(Hinge) : nullptr;
}

namespace {
void PushLimits(FKConstraintODE* P) {
  if (P->Hinge)
    KJointHingeLimits(P->Hinge) = P->Limits;
}
}  // namespace

void KdtLimitSetLowerLimit(FKdtLimit* Limit, float Angle, float Stiffness, float Damping) {
  if (FKConstraintODE* P = PartOf(Limit)) {
    P->Limits.Low = Angle;
    P->Limits.Stiffness = Stiffness;
    P->Limits.Damping = Damping;
    PushLimits(P);
  }
}
void KdtLimitSetUpperLimit(FKdtLimit* Limit, float Angle, float Stiffness, float Damping) {
  if (FKConstraintODE* P = PartOf(Limit)) {
    P->Limits.High = Angle;
    P->Limits.Stiffness = Stiffness;
    P->Limits.Damping = Damping;
    PushLimits(P);
  }
}
void KdtLimitActivateLimits(FKdtLimit* Limit, int bActive) {
  if (FKConstraintODE* P = PartOf(Limit)) {
    P->Limits.bLimited = bActive;
    PushLimits(P);
  }
}
int KdtLimitIsActive(const FKdtLimit* Limit) {
  const FKConstraintODE* P = PartOf(Limit);
  return P ? P->Limits.bLimited : 0;
}
void KdtLimitSetLimitedForceMotor(FKdtLimit* Limit, float Speed, float MaxForce) {
  if (FKConstraintODE* P = PartOf(Limit)) {
    P->MotorSpeed = Speed;
    P->MotorForce = MaxForce;
    PushHingeMotor(P);
  }
}
float KdtLimitGetPosition(const FKdtLimit* Limit) {
  const FKConstraintODE* P = PartOf(Limit);
  if (!P || !P->Hinge)
    return 0.f;
  dReal U, V, Twist;
  KJointGetSwingTwist(P->Hinge, U, V, Twist);
  return (float)Twist;
}
// Full speed from outside the gap, slowing in proportion within it.
void KdtLimitController(FKdtLimit* Limit, float Target, float Gap, float Speed, float MaxForce) {
  const float Error = Target - KdtLimitGetPosition(Limit);
  float Drive = Error > 0.f ? Speed : -Speed;
  if (std::fabs(Error) < Gap)
    Drive = Speed * Error / Gap;
  KdtLimitSetLimitedForceMotor(Limit, Drive, MaxForce);
}

void KdtConeLimitSetConeHalfAngle(FKdtConstraint* Cone, float HalfAngle) {
  if (FKConstraintODE* P = PartOf(Cone))
    P->HalfAngle = HalfAngle;
}
void KdtConeLimitSetStiffnessAndDamping(FKdtConstraint* Cone, float Stiffness, float Damping) {
  if (FKConstraintODE* P = PartOf(Cone)) {
    P->ConeStiffness = Stiffness;
    P->ConeDamping = Damping;
  }
}

void KdtCarWheelSetSteeringLock(FKdtCarWheel* CarWheel, int bLock) {
  if (FKConstraintODE* P = PartOf(CarWheel)) {
    P->bSteeringLock = bLock;
    PushCarWheel(P);
  }
}
void KdtCarWheelSetSuspension(FKdtCarWheel* CarWheel, float UpperLimit, float LowerLimit, float LimitSoftness,
                              float Gain, float Damping, float RestPoint) {
  FKConstraintODE* P = PartOf(CarWheel);
  if (!P)
    return;
  const bool bRestMoved = P->Rest != RestPoint;
  P->Upper = UpperLimit;
  P->Lower = LowerLimit;
  P->LimitSoftness = LimitSoftness;
  P->Gain = Gain;
  P->SpringDamping = Damping;
  P->Rest = RestPoint;
  // The anchor sits at the rest point: a new rest point makes the joint anew.
  if (bRestMoved && P->bMade) {
    FKdtBody* Bodies[2] = {P->Bodies[0], P->Bodies[1]};
    float Axes[2][6];
    std::copy(&P->Axes[0][0], &P->Axes[0][0] + 12, &Axes[0][0]);
    dJointFeedback* Feedback = dJointGetFeedback(P->Joint);
    KConstraintODEDisable(P);
    KConstraintODEEnable(P, Bodies[0], Bodies[1], Axes, Feedback);
  }
}
void KdtCarWheelSetHingeLimitedForceMotor(FKdtCarWheel* CarWheel, float Speed, float MaxForce) {
  if (FKConstraintODE* P = PartOf(CarWheel)) {
    P->WheelSpeed = Speed;
    P->WheelForce = MaxForce;
    PushCarWheel(P);
  }
}
void KdtCarWheelSetSteeringLimitedForceMotor(FKdtCarWheel* CarWheel, float Speed, float MaxForce) {
  if (FKConstraintODE* P = PartOf(CarWheel)) {
    P->SteerSpeed = Speed;
    P->SteerForce = MaxForce;
    PushCarWheel(P);
  }
}
void KdtCarWheelGetSteeringAxis(FKdtCarWheel* CarWheel, MeVector3 Axis) {
  Axis[0] = Axis[1] = Axis[2] = 0.f;
  if (FKConstraintODE* P = PartOf(CarWheel))
    std::copy(P->Axes[0], P->Axes[0] + 3, Axis);
}

void KConstraintODEEnable(FKConstraintODE* P, FKdtBody* Body1, FKdtBody* Body2, const float Axes[2][6],
                          dJointFeedback* Feedback) {
  KConstraintODEDisable(P);
  P->Bodies[0] = Body1;
  P->Bodies[1] = Body2;
  std::copy(&Axes[0][0], &Axes[0][0] + 12, &P->Axes[0][0]);
  if (!Body1 || Body1 == Body2 || (P->Type == KDT_CarWheel && !Body2))
    return;
  P->World = dBodyGetWorld(OdeBody(Body1));
  dBodyID B1 = OdeBody(Body1), B2 = OdeBody(Body2);
  switch (P->Type) {
    case KDT_BallAndSocket: {
      dReal At[3];
      FrameWorldPosition(P, 0, At);
      P->Joint = dJointCreateBall(P->World, nullptr);
      dJointAttach(P->Joint, B1, B2);
      dJointSetBallAnchor(P->Joint, At[0], At[1], At[2]);
      dJointSetFeedback(P->Joint, Feedback);
      break;
    }
    case KDT_Hinge: {
      P->Hinge = KJointCreateHinge(P->World, B1, B2, OdeFrame(P, 0), OdeFrame(P, 1), P->Limits);
      if (!P->Hinge)
        return;
      dJointID J = KJointGetODEJoint(P->Hinge);
      P->Sign = dJointGetBody(J, 0) == B1 ? -1 : 1;
      dJointSetFeedback(J, Feedback);
      PushHingeMotor(P);
      break;
    }
    case KDT_ConeLimit:
      // The rows act on body 1 against body 0 (body 0 alone, the other way,
      // without body 1).
      P->Joint = dJointCreateAMotor(P->World, nullptr);
      dJointAttach(P->Joint, B2 ? B2 : B1, B2 ? B1 : nullptr);
      dJointSetAMotorMode(P->Joint, dAMotorUser);
      dJointSetAMotorNumAxes(P->Joint, 1);
      dJointSetFeedback(P->Joint, Feedback);
      AimCone(P, 0);
      break;
    case KDT_CarWheel:
      MakeCarWheel(P, Feedback);
      break;
    default:
      return;
  }
  P->bMade = 1;
}

void KConstraintODEDisable(FKConstraintODE* P) {
  if (P->TravelRows)
    dJointGroupDestroy(P->TravelRows);
  P->TravelRows = nullptr;
  if (P->Joint)
    dJointDestroy(P->Joint);
  if (P->Hinge)
    KJointDestroy(P->Hinge);
  P->TravelRow = P->Joint = nullptr;
  P->Hinge = nullptr;
  P->bMade = 0;
}

void KConstraintODEDestroy(FKConstraintODE* P) {
  if (!P)
    return;
  KConstraintODEDisable(P);
  GParts.erase(std::remove(GParts.begin(), GParts.end(), P), GParts.end());
  delete P;
}

int KConstraintODEIsMade(const FKConstraintODE* Part) { return Part && Part->bMade; }

float KConstraintODESteeringAngle(const FKConstraintODE* P) {
  return P && P->Type == KDT_CarWheel && P->Joint ? (float)-dJointGetHinge2Angle1(P->Joint) : 0.f;
}

void KConstraintsODEBeforeSolve(dWorldID World, dReal Step) {
  for (FKConstraintODE* P : GParts) {
    if (!P->bMade || P->World != World)
      continue;
    if (P->Type == KDT_ConeLimit)
      AimCone(P, Step);
    else if (P->Type == KDT_CarWheel)
      AimCarWheel(P, Step);
  }
}
