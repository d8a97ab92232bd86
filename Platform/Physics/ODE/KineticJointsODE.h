// The kit's jointed limbs on ODE: the skeletal joint (a ball joint whose
// child may swing inside an elliptical cone and twist between two stops)
// and the hinge with stops. ODE has no cone-and-twist joint, so the
// skeletal limit is a user-mode angular motor re-aimed before each solve:
// the world step calls KJointsBeforeSolve with the step it is about to take.
// Frames are given in each ODE body's own frame (its origin at the centre
// of mass); a null body is the world. Main thread only.
#pragma once

#include <ode/ode.h>

// A joint frame in a body: its position, its primary axis (the twist and
// hinge axis) and its orthogonal axis (the first cone axis); both unit and
// perpendicular.
struct FKJointFrame {
  dReal Position[3];
  dReal Primary[3];
  dReal Orthogonal[3];
};

// The limits of a skeletal joint: the cone half-angles towards the
// orthogonal axis (primary) and towards the third axis (secondary), the
// twist stops about the primary axis (radians), and the stiffness and
// damping of the cone and twist stops. Without stiffness a stop is rigid.
struct FKSkeletalLimits {
  dReal ConePrimary = 0.5;
  dReal ConeSecondary = 0.5;
  dReal TwistLow = -0.5;
  dReal TwistHigh = 0.5;
  dReal ConeStiffness = 0;
  dReal ConeDamping = 0;
  dReal TwistStiffness = 0;
  dReal TwistDamping = 0;
};

// The stops of a hinge about the primary axis (radians), active only while
// bLimited; their stiffness and damping.
struct FKHingeLimits {
  int bLimited = 0;
  dReal Low = 0;
  dReal High = 0;
  dReal Stiffness = 0;
  dReal Damping = 0;
};

struct FKJointODE;

// A skeletal joint or hinge joining Body1 and Body2 of World (either may be
// null for the world, not both; two bodies that are one body make none).
// Null when it cannot be made.
FKJointODE* KJointCreateSkeletal(dWorldID World, dBodyID Body1, dBodyID Body2, const FKJointFrame& Frame1,
                                 const FKJointFrame& Frame2, const FKSkeletalLimits& Limits);
FKJointODE* KJointCreateHinge(dWorldID World, dBodyID Body1, dBodyID Body2, const FKJointFrame& Frame1,
                              const FKJointFrame& Frame2, const FKHingeLimits& Limits);
// A ball joint holding the two frames' positions together, without limits.
FKJointODE* KJointCreateBall(dWorldID World, dBodyID Body1, dBodyID Body2, const FKJointFrame& Frame1,
                             const FKJointFrame& Frame2);
void KJointDestroy(FKJointODE* Joint);
// A disabled joint holds nothing until enabled again (joints start enabled).
void KJointSetEnabled(FKJointODE* Joint, int bEnabled);

int KJointIsSkeletal(const FKJointODE* Joint);
int KJointIsHinge(const FKJointODE* Joint);
FKSkeletalLimits& KJointSkeletalLimits(FKJointODE* Joint);
FKHingeLimits& KJointHingeLimits(FKJointODE* Joint);

// The joint position in the frame of body Which (0 or 1), in world
// coordinates; apart by how far the joint is pulled.
void KJointGetPosition(const FKJointODE* Joint, int Which, dReal Position[3]);

// The relative rotation of the second frame against the first, split into
// the swing of the primary axis (angles towards the orthogonal and the
// third axis, radians) and the twist about the primary axis.
void KJointGetSwingTwist(const FKJointODE* Joint, dReal& SwingPrimary, dReal& SwingSecondary, dReal& Twist);

// Scales the hinge stops or both cone angles by Scale and sets that limit's
// stiffness; the twist stops never change.
void KJointScaleLimits(FKJointODE* Joint, dReal Scale, dReal Stiffness);

// Aims every joint of World for a solve of Step seconds: the cone stop's
// axis and the distance beyond the rim, the twist, and the stops' ERP and
// CFM at this step. Call it right before each dWorldStep/dWorldQuickStep.
void KJointsBeforeSolve(dWorldID World, dReal Step);

// The ODE joint that holds the bodies together (the ball or the hinge).
dJointID KJointGetODEJoint(const FKJointODE* Joint);
// Stops Low to High of parameter group Group of an ODE joint (Set: its
// parameter setter) with the ERP and CFM of stiffness K and damping C at
// Step; no stiffness holds rigidly.
void KJointSetStops(dJointID Joint, void (*Set)(dJointID, int, dReal), int Group, dReal Low, dReal High, dReal K,
                    dReal C, dReal Step);
