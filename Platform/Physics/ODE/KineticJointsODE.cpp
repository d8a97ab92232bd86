// The skeletal joint and the hinge on ODE. The skeletal joint is a ball
// joint and a user-mode angular motor of two axes whose only rows are stops:
// before each solve the relative rotation of the two frames is split into
// the swing of the primary axis and the twist about it; outside the cone's
// ellipse the first motor axis is the rim's normal in swing space with one
// stop at the distance beyond the rim, and the second is the twist axis with
// both twist stops. A stop of stiffness k and damping c at step h has
// ERP = hk / (hk + c) and CFM = 1 / (hk + c).
#include "Platform/Physics/ODE/KineticJointsODE.h"

#include <algorithm>
#include <cmath>
#include <vector>

struct FKJointODE {
  dWorldID World;
  dBodyID Bodies[2];
  FKJointFrame Frames[2];
  int bSkeletal;
  int bHinge = 0;
  FKSkeletalLimits Skeletal;
  FKHingeLimits Hinge;
  dJointID Anchor = nullptr;  // the ball or the hinge
  dJointID Motor = nullptr;   // the skeletal limit
  // ODE's first body of the limit rows: the second kit body, else the first
  // one, whose rows then run the other way (Sign -1).
  dReal Sign = 1;
  // The hinge's angle between the frames when it was made: ODE counts its
  // angle from there.
  dReal HingeOffset = 0;
};

namespace {

std::vector<FKJointODE*> GJoints;

struct FQuat {
  dReal W, X, Y, Z;
};

FQuat Mul(const FQuat& A, const FQuat& B) {
  return {A.W * B.W - A.X * B.X - A.Y * B.Y - A.Z * B.Z, A.W * B.X + A.X * B.W + A.Y * B.Z - A.Z * B.Y,
          A.W * B.Y - A.X * B.Z + A.Y * B.W + A.Z * B.X, A.W * B.Z + A.X * B.Y - A.Y * B.X + A.Z * B.W};
}

FQuat Conj(const FQuat& Q) { return {Q.W, -Q.X, -Q.Y, -Q.Z}; }

dReal Dot(const dReal A[3], const dReal B[3]) { return A[0] * B[0] + A[1] * B[1] + A[2] * B[2]; }

void Rotate(const FQuat& Q, const dReal V[3], dReal Out[3]) {
  const FQuat R = Mul(Mul(Q, FQuat{0, V[0], V[1], V[2]}), Conj(Q));
  Out[0] = R.X;
  Out[1] = R.Y;
  Out[2] = R.Z;
}

// The rotation whose columns are the frame's primary, orthogonal and third
// axes.
FQuat FrameQuat(const FKJointFrame& F) {
  const dReal* X = F.Primary;
  const dReal* Y = F.Orthogonal;
  const dReal Z[3] = {X[1] * Y[2] - X[2] * Y[1], X[2] * Y[0] - X[0] * Y[2], X[0] * Y[1] - X[1] * Y[0]};
  const dReal M[3][3] = {{X[0], Y[0], Z[0]}, {X[1], Y[1], Z[1]}, {X[2], Y[2], Z[2]}};
  FQuat Q;
  const dReal Trace = M[0][0] + M[1][1] + M[2][2];
  if (Trace > 0) {
    const dReal S = std::sqrt(Trace + 1) * 2;
    Q = {S / 4, (M[2][1] - M[1][2]) / S, (M[0][2] - M[2][0]) / S, (M[1][0] - M[0][1]) / S};
  } else if (M[0][0] > M[1][1] && M[0][0] > M[2][2]) {
    const dReal S = std::sqrt(1 + M[0][0] - M[1][1] - M[2][2]) * 2;
    Q = {(M[2][1] - M[1][2]) / S, S / 4, (M[0][1] + M[1][0]) / S, (M[0][2] + M[2][0]) / S};
  } else if (M[1][1] > M[2][2]) {
    const dReal S = std::sqrt(1 + M[1][1] - M[0][0] - M[2][2]) * 2;
    Q = {(M[0][2] - M[2][0]) / S, (M[0][1] + M[1][0]) / S, S / 4, (M[1][2] + M[2][1]) / S};
  } else {
    const dReal S = std::sqrt(1 + M[2][2] - M[0][0] - M[1][1]) * 2;
    Q = {(M[1][0] - M[0][1]) / S, (M[0][2] + M[2][0]) / S, (M[1][2] + M[2][1]) / S, S / 4};
  }
  const dReal N = std::sqrt(Q.W * Q.W + Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z);
  return {Q.W / N, Q.X / N, Q.Y / N, Q.Z / N};
}

// The frame of body Which in world coordinates (the world's own frame
// without a body).
FQuat WorldFrame(const FKJointODE* J, int Which) {
  FQuat Body = {1, 0, 0, 0};
  if (J->Bodies[Which]) {
    const dReal* Q = dBodyGetQuaternion(J->Bodies[Which]);
    Body = {Q[0], Q[1], Q[2], Q[3]};
  }
  return Mul(Body, FrameQuat(J->Frames[Which]));
}

void WorldPoint(dBodyID Body, const dReal Local[3], dReal Out[3]) {
  if (!Body) {
    std::copy(Local, Local + 3, Out);
    return;
  }
  dVector3 P;
  dBodyGetRelPointPos(Body, Local[0], Local[1], Local[2], P);
  std::copy(P, P + 3, Out);
}

// The swing of a relative rotation (the angles of its primary axis towards
// the orthogonal and the third axis) and its twist about the primary axis.
void SplitSwingTwist(FQuat Rel, dReal& SwingU, dReal& SwingV, dReal& Twist) {
  if (Rel.W < 0)
    Rel = {-Rel.W, -Rel.X, -Rel.Y, -Rel.Z};
  Twist = 2 * std::atan2(Rel.X, Rel.W);
  const dReal Ex[3] = {1, 0, 0};
  dReal D[3];
  Rotate(Rel, Ex, D);
  const dReal Theta = std::acos(std::clamp(D[0], dReal(-1), dReal(1)));
  const dReal R = std::sqrt(D[1] * D[1] + D[2] * D[2]);
  SwingU = R > 1e-12 ? Theta * D[1] / R : 0;
  SwingV = R > 1e-12 ? Theta * D[2] / R : 0;
}

// The rotation of the second frame against the first, in the first frame.
FQuat RelativeRotation(const FKJointODE* J) { return Mul(Conj(WorldFrame(J, 0)), WorldFrame(J, 1)); }

// The row of a measure of the relative rotation: the axis (first frame)
// along which the relative angular velocity changes it, and its rate per
// radian along that axis, by central differences. The swing and the twist
// both change under turns about axes other than their own, so a row about a
// fixed axis would push the wrong way near the rim.
template <typename FMeasure>
void MeasureRow(const FQuat& Rel, FMeasure Measure, dReal Axis[3], dReal& Rate) {
  constexpr dReal Eps = 1e-6;
  for (int i = 0; i < 3; i++) {
    FQuat Turn = {std::cos(Eps / 2), 0, 0, 0};
    (&Turn.X)[i] = std::sin(Eps / 2);
    const dReal Plus = Measure(Mul(Turn, Rel));
    (&Turn.X)[i] = -std::sin(Eps / 2);
    Axis[i] = (Plus - Measure(Mul(Turn, Rel))) / (2 * Eps);
  }
  Rate = std::sqrt(Axis[0] * Axis[0] + Axis[1] * Axis[1] + Axis[2] * Axis[2]);
  for (int i = 0; i < 3; i++)
    Axis[i] = Rate > 1e-12 ? Axis[i] / Rate : (i == 0 ? 1 : 0);
  Rate = std::max(Rate, dReal(1e-12));
}

// Stops Low to High (ODE keeps Low <= High while each is set, so both are
// opened first) with the ERP and CFM of stiffness K and damping C at Step;
// no stiffness holds as rigidly as ODE's own joints.
void SetStops(dJointID Joint, void (*Set)(dJointID, int, dReal), int Group, dReal Low, dReal High, dReal K,
              dReal C, dReal Step) {
  const int Base = Group * dParamGroup;
  Set(Joint, Base + dParamLoStop, -dInfinity);
  Set(Joint, Base + dParamHiStop, dInfinity);
  Set(Joint, Base + dParamLoStop, Low);
  Set(Joint, Base + dParamHiStop, High);
  const dReal HK = Step * K, Sum = HK + C;
  const bool bSpring = K > 0 && Sum > 0;
  Set(Joint, Base + dParamStopERP, bSpring ? HK / Sum : 0.8);
  Set(Joint, Base + dParamStopCFM, bSpring ? 1 / Sum : 1e-5);
}

// The relative angular velocity of the second body against the first.
void RelativeAngularVelocity(const FKJointODE* J, dReal W[3]) {
  for (int i = 0; i < 3; i++)
    W[i] = 0;
  for (int b = 0; b < 2; b++) {
    if (!J->Bodies[b])
      continue;
    const dReal* V = dBodyGetAngularVel(J->Bodies[b]);
    for (int i = 0; i < 3; i++)
      W[i] += b ? V[i] : -V[i];
  }
}

// Motor axis Index as a limit row about Axis (world) of a measure at
// Angle, between Low and High (radians along the axis), changing at Speed.
// A measure within its stops that this step would carry past one is held at
// that stop (the row then only keeps it from moving on), so a fast limb
// cannot swing far through a stop in one step.
void SetLimitRow(FKJointODE* J, int Index, const dReal Axis[3], dReal Angle, dReal Low, dReal High, dReal Speed,
                 dReal K, dReal C, dReal Step) {
  const dReal Next = Angle + Step * Speed;
  if (Angle <= High && Next > High)
    Angle = High;
  else if (Angle >= Low && Next < Low)
    Angle = Low;
  dJointSetAMotorAxis(J->Motor, Index, 0, Axis[0], Axis[1], Axis[2]);
  dJointSetAMotorAngle(J->Motor, Index, J->Sign * Angle);
  SetStops(J->Motor, dJointSetAMotorParam, Index, J->Sign > 0 ? Low : -High, J->Sign > 0 ? High : -Low, K, C,
           Step);
}

// Each limit row's axis is the gradient of its measure (the swing along the
// rim's normal, the twist) under the relative angular velocity; its angle
// and stops are the measure in radians along that axis.
void AimSkeletal(FKJointODE* J, dReal Step) {
  const FQuat Rel = RelativeRotation(J);
  dReal U, V, Twist;
  SplitSwingTwist(Rel, U, V, Twist);
  const FKSkeletalLimits& L = J->Skeletal;
  const FQuat First = WorldFrame(J, 0);
  dReal Local[3], Axis[3], Rate, Omega[3];
  RelativeAngularVelocity(J, Omega);
  // The cone: the point's radial projection onto the ellipse is its rim
  // point, whose normal is the stop's direction in swing space (held only
  // past the rim, or when this step would carry the point past it).
  const dReal C1 = std::max(L.ConePrimary, dReal(1e-6)), C2 = std::max(L.ConeSecondary, dReal(1e-6));
  const dReal F = std::sqrt((U / C1) * (U / C1) + (V / C2) * (V / C2));
  if (F > 1e-9) {
    const dReal QU = U / F, QV = V / F;
    dReal NU = QU / (C1 * C1), NV = QV / (C2 * C2);
    const dReal N = std::sqrt(NU * NU + NV * NV);
    NU /= N;
    NV /= N;
    MeasureRow(
        Rel,
        [NU, NV](const FQuat& Q) {
          dReal Su, Sv, Tw;
          SplitSwingTwist(Q, Su, Sv, Tw);
          return Su * NU + Sv * NV;
        },
        Local, Rate);
    Rotate(First, Local, Axis);
    SetLimitRow(J, 0, Axis, (U * NU + V * NV) / Rate, -dInfinity, (QU * NU + QV * NV) / Rate, Dot(Omega, Axis),
                L.ConeStiffness, L.ConeDamping, Step);
  } else {
    const dReal Ez[3] = {0, 0, 1};
    Rotate(First, Ez, Axis);
    dJointSetAMotorAxis(J->Motor, 0, 0, Axis[0], Axis[1], Axis[2]);
    dJointSetAMotorAngle(J->Motor, 0, 0);
    SetStops(J->Motor, dJointSetAMotorParam, 0, -dInfinity, dInfinity, 0, 0, Step);
  }
  MeasureRow(
      Rel,
      [](const FQuat& Q) {
        dReal Su, Sv, Tw;
        SplitSwingTwist(Q, Su, Sv, Tw);
        return Tw;
      },
      Local, Rate);
  Rotate(First, Local, Axis);
  SetLimitRow(J, 1, Axis, Twist / Rate, L.TwistLow / Rate, L.TwistHigh / Rate, Dot(Omega, Axis), L.TwistStiffness,
              L.TwistDamping, Step);
}

void AimHinge(FKJointODE* J, dReal Step) {
  const FKHingeLimits& L = J->Hinge;
  if (!L.bLimited) {
    SetStops(J->Anchor, dJointSetHingeParam, 0, -dInfinity, dInfinity, 0, 0, Step);
    return;
  }
  const dReal Low = L.Low - J->HingeOffset, High = L.High - J->HingeOffset;
  SetStops(J->Anchor, dJointSetHingeParam, 0, J->Sign > 0 ? Low : -High, J->Sign > 0 ? High : -Low, L.Stiffness,
           L.Damping, Step);
}

FKJointODE* NewJoint(dWorldID World, dBodyID Body1, dBodyID Body2, const FKJointFrame& Frame1,
                     const FKJointFrame& Frame2, int bSkeletal) {
  // ODE cannot attach one body at both ends, nor a joint to the world alone.
  if (!World || Body1 == Body2)
    return nullptr;
  FKJointODE* J = new FKJointODE{};
  J->World = World;
  J->Bodies[0] = Body1;
  J->Bodies[1] = Body2;
  J->Frames[0] = Frame1;
  J->Frames[1] = Frame2;
  J->Sign = Body2 ? 1 : -1;
  J->bSkeletal = bSkeletal;
  GJoints.push_back(J);
  return J;
}

// The ball holding each frame's position on its body: ODE keeps its first
// anchor on its first body (the second kit body when the first is the world).
dJointID MakeBall(FKJointODE* J) {
  dJointID Ball = dJointCreateBall(J->World, nullptr);
  dJointAttach(Ball, J->Bodies[0], J->Bodies[1]);
  const int First = J->Bodies[0] ? 0 : 1;
  dReal P[3];
  WorldPoint(J->Bodies[First], J->Frames[First].Position, P);
  dJointSetBallAnchor(Ball, P[0], P[1], P[2]);
  // ODE keeps the second anchor as given, in its body's frame.
  const dReal* Second = J->Frames[1 - First].Position;
  dJointSetBallAnchor2(Ball, Second[0], Second[1], Second[2]);
  return Ball;
}

}  // namespace

FKJointODE* KJointCreateSkeletal(dWorldID World, dBodyID Body1, dBodyID Body2, const FKJointFrame& Frame1,
                                 const FKJointFrame& Frame2, const FKSkeletalLimits& Limits) {
  FKJointODE* J = NewJoint(World, Body1, Body2, Frame1, Frame2, 1);
  if (!J)
    return nullptr;
  J->Skeletal = Limits;
  J->Anchor = MakeBall(J);
  // The limit rows act on the second body against the first.
  J->Motor = dJointCreateAMotor(World, nullptr);
  dJointAttach(J->Motor, Body2 ? Body2 : Body1, Body2 ? Body1 : nullptr);
  dJointSetAMotorMode(J->Motor, dAMotorUser);
  dJointSetAMotorNumAxes(J->Motor, 2);
  AimSkeletal(J, 0);
  return J;
}

FKJointODE* KJointCreateHinge(dWorldID World, dBodyID Body1, dBodyID Body2, const FKJointFrame& Frame1,
                              const FKJointFrame& Frame2, const FKHingeLimits& Limits) {
  FKJointODE* J = NewJoint(World, Body1, Body2, Frame1, Frame2, 0);
  if (!J)
    return nullptr;
  J->Hinge = Limits;
  J->bHinge = 1;
  dReal P[3], Axis[3];
  WorldPoint(Body1, Frame1.Position, P);
  const dReal Ex[3] = {1, 0, 0};
  const FQuat First = WorldFrame(J, 0);
  Rotate(First, Ex, Axis);
  J->Anchor = dJointCreateHinge(World, nullptr);
  dJointAttach(J->Anchor, Body2 ? Body2 : Body1, Body2 ? Body1 : nullptr);
  // ODE takes each body's anchor, axis and zero angle from where the bodies
  // are as the hinge is set, wherever their frames lie (parts are made
  // before they are placed). The second body stands for that moment with its
  // frame on the first's, so that the hinge holds both frames' positions and
  // counts its angle from the frames aligned.
  dReal Kept[3] = {0, 0, 0}, KeptQ[4] = {1, 0, 0, 0};
  if (Body1 && Body2) {
    std::copy(dBodyGetPosition(Body2), dBodyGetPosition(Body2) + 3, Kept);
    std::copy(dBodyGetQuaternion(Body2), dBodyGetQuaternion(Body2) + 4, KeptQ);
    const FQuat Q = Mul(First, Conj(FrameQuat(Frame2)));
    dReal Offset[3];
    Rotate(Q, Frame2.Position, Offset);
    const dReal Aligned[4] = {Q.W, Q.X, Q.Y, Q.Z};
    dBodySetQuaternion(Body2, Aligned);
    dBodySetPosition(Body2, P[0] - Offset[0], P[1] - Offset[1], P[2] - Offset[2]);
  } else {
    dReal U, V;
    SplitSwingTwist(RelativeRotation(J), U, V, J->HingeOffset);
  }
  dJointSetHingeAnchor(J->Anchor, P[0], P[1], P[2]);
  dJointSetHingeAxis(J->Anchor, Axis[0], Axis[1], Axis[2]);
  if (Body1 && Body2) {
    dBodySetQuaternion(Body2, KeptQ);
    dBodySetPosition(Body2, Kept[0], Kept[1], Kept[2]);
  }
  AimHinge(J, 0);
  return J;
}

FKJointODE* KJointCreateBall(dWorldID World, dBodyID Body1, dBodyID Body2, const FKJointFrame& Frame1,
                             const FKJointFrame& Frame2) {
  FKJointODE* J = NewJoint(World, Body1, Body2, Frame1, Frame2, 0);
  if (!J)
    return nullptr;
  J->Anchor = MakeBall(J);
  return J;
}

void KJointSetEnabled(FKJointODE* Joint, int bEnabled) {
  for (dJointID Part : {Joint->Anchor, Joint->Motor})
    if (Part) {
      if (bEnabled)
        dJointEnable(Part);
      else
        dJointDisable(Part);
    }
}

void KJointDestroy(FKJointODE* Joint) {
  if (!Joint)
    return;
  GJoints.erase(std::remove(GJoints.begin(), GJoints.end(), Joint), GJoints.end());
  if (Joint->Motor)
    dJointDestroy(Joint->Motor);
  if (Joint->Anchor)
    dJointDestroy(Joint->Anchor);
  delete Joint;
}

int KJointIsSkeletal(const FKJointODE* Joint) { return Joint->bSkeletal; }
int KJointIsHinge(const FKJointODE* Joint) { return Joint->bHinge; }
FKSkeletalLimits& KJointSkeletalLimits(FKJointODE* Joint) { return Joint->Skeletal; }
FKHingeLimits& KJointHingeLimits(FKJointODE* Joint) { return Joint->Hinge; }

void KJointGetPosition(const FKJointODE* Joint, int Which, dReal Position[3]) {
  WorldPoint(Joint->Bodies[Which], Joint->Frames[Which].Position, Position);
}

void KJointGetSwingTwist(const FKJointODE* Joint, dReal& SwingPrimary, dReal& SwingSecondary, dReal& Twist) {
  SplitSwingTwist(RelativeRotation(Joint), SwingPrimary, SwingSecondary, Twist);
}

void KJointScaleLimits(FKJointODE* Joint, dReal Scale, dReal Stiffness) {
  if (Joint->bSkeletal) {
    Joint->Skeletal.ConePrimary *= Scale;
    Joint->Skeletal.ConeSecondary *= Scale;
    Joint->Skeletal.ConeStiffness = Stiffness;
  } else if (Joint->bHinge) {
    Joint->Hinge.Low *= Scale;
    Joint->Hinge.High *= Scale;
    Joint->Hinge.Stiffness = Stiffness;
  }
}

void KJointsBeforeSolve(dWorldID World, dReal Step) {
  for (FKJointODE* J : GJoints) {
    if (J->World != World)
      continue;
    if (J->bSkeletal)
      AimSkeletal(J, Step);
    else if (J->bHinge)
      AimHinge(J, Step);
  }
}

dJointID KJointGetODEJoint(const FKJointODE* Joint) { return Joint->Anchor; }

void KJointSetStops(dJointID Joint, void (*Set)(dJointID, int, dReal), int Group, dReal Low, dReal High, dReal K,
                    dReal C, dReal Step) {
  SetStops(Joint, Set, Group, Low, High, K, C, Step);
}
