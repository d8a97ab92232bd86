// The constraint actors' joints on ODE (ball, hinge, cone limit, car wheel)
// and the dynamics' side of them. A kit joint record of these kinds carries
// an ODE part, made when the joint is enabled and gone when it is disabled;
// before each solve the parts are aimed for its step. Main thread only.
#pragma once

#include "Platform/Physics/KineticDynamics.h"

#include <ode/ode.h>

struct FKConstraintODE;

// The dynamics' records as ODE sees them, and a joint record of Type with
// an ODE part (the record owns it).
dWorldID KdtWorldGetODE(const FKdtWorld* World);
dBodyID KdtBodyGetODE(const FKdtBody* Body);
FKdtConstraint* KdtConstraintCreateWithODE(FKdtWorld* World, int Type, FKConstraintODE* Part);
FKConstraintODE* KdtConstraintGetODE(const FKdtConstraint* Constraint);

// Makes the part's ODE joints between the kit bodies (Body2 null: the
// world) from the frames' axes (primary, orthogonal per body) and its own
// positions; the main joint reports its forces into Feedback. Nothing when
// the kind needs a body it lacks.
void KConstraintODEEnable(FKConstraintODE* Part, FKdtBody* Body1, FKdtBody* Body2, const float Axes[2][6],
                          dJointFeedback* Feedback);
// Destroys the part's ODE joints; the part keeps its settings.
void KConstraintODEDisable(FKConstraintODE* Part);
void KConstraintODEDestroy(FKConstraintODE* Part);
int KConstraintODEIsMade(const FKConstraintODE* Part);
// A car wheel's steering angle (radians); 0 for other kinds or none made.
float KConstraintODESteeringAngle(const FKConstraintODE* Part);
// Aims the parts of World for a solve of Step: stop and suspension ERP and
// CFM at this step, the cone's axis, the car wheels' travel rows. Call it
// right before each dWorldStep/dWorldQuickStep.
void KConstraintsODEBeforeSolve(dWorldID World, dReal Step);
