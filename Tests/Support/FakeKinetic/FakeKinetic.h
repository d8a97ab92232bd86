// The tests' fake of the physics kit's dynamics: worlds and bodies that keep
// what they are given and never move, every call recorded by name, and
// answers the test scripts (body state, awake flags, contact counts, car-wheel
// steering angles, the body of a model). The collision half, bridge and
// support services are the kit's own plain records. A binary links this or
// the kit on ODE, never both. Main thread only.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Physics/CarWheel.h"
#include "Platform/Physics/KineticConstraints.h"
#include "Platform/Physics/KineticKit.h"

struct FFakeKineticCall {
  std::string Name;
  const void* Object;  // the world, body, model, joint or group called on
  std::vector<float> Args;
};

// A force (with its world position) or a torque added to a body.
struct FFakeKineticForce {
  FKdtBody* Body;
  bool bTorque;
  float Value[3];
  float Position[3];
};

// A contact of a contact group, as a test scripts it.
struct FFakeKineticContact {
  float Position[3];
  float Normal[3];
  float Force[3];  // on the group's first body
};

class FFakeKinetic {
public:
  // The one fake, reset by Reset.
  static FFakeKinetic& Get();
  // Forgets calls and scripted answers (live worlds and bodies stay).
  void Reset();

  std::vector<FFakeKineticCall> Calls;
  std::vector<FFakeKineticForce> Forces;
  // Scripted answers.
  std::map<FKdtContactGroup*, int> ContactCounts;
  // A joint given a steering angle is a car wheel.
  std::map<FKdtCarWheel*, float> SteeringAngles;
  // A car wheel's hinge axis (zero when not given).
  std::map<FKdtCarWheel*, std::array<float, 3>> HingeAxes;
  // A body's enabled flag, over what the fake keeps.
  std::map<const FKdtBody*, int> Awake;
  // The body a model answers; a model never given one answers its own
  // address as its body (a model the test made up needs no record).
  std::map<FMcdModel*, FKdtBody*> ModelBodies;
  // The contacts of contact groups (joints of type KDT_ContactGroup).
  std::map<const FKdtConstraint*, std::vector<FFakeKineticContact>> GroupContacts;
  // What McdPrimitivesIntersect answers for every pair: this many contacts
  // of this separation.
  int PrimitiveContacts = 0;
  float PrimitiveSeparation = -0.01f;
  // Joints whose last solve's forces the test made infinite.
  std::set<const FKdtConstraint*> NotFinite;
  // The force (on body 0) a joint answers, and a hinge limit's position.
  std::map<const FKdtConstraint*, std::array<float, 3>> JointForces;
  std::map<const FKdtConstraint*, float> LimitPositions;
  // Joints the test attaches to a body for the joint walks.
  std::map<const FKdtBody*, std::vector<FKdtConstraint*>> BodyConstraints;

  // The calls of one name, in order.
  std::vector<FFakeKineticCall> CallsNamed(const std::string& Name) const;
  // The live bodies and worlds.
  std::set<const FKdtBody*> Bodies;
  std::set<const FKdtWorld*> Worlds;
  // The live joints the fake made (FakeKineticMakeConstraint, KdtAngular3Create).
  std::set<const FKdtConstraint*> Constraints;

  void Record(const char* Name, const void* Object, std::initializer_list<float> Args = {});
};

// The state the fake keeps of a joint it made.
struct FFakeKineticJoint {
  int bEnabled;
  int bRotationEnabled;  // angular joints
  float Stiffness, Damping;
  float Axes[2][6];  // primary, orthogonal per body
  float Positions[2][3];
};
const FFakeKineticJoint& FakeKineticJoint(const FKdtConstraint* Constraint);
// The damping and inertia switches the fake keeps of a body it made.
float FakeKineticLinearDamping(const FKdtBody* Body);
float FakeKineticAngularDamping(const FKdtBody* Body);
// Sets what KdtBodyGetLinearAcceleration answers for a body the fake made.
void FakeKineticSetLinearAcceleration(FKdtBody* Body, float X, float Y, float Z);
// The force a test puts on a body, as the kit keeps it for the solve.
void FakeKineticSetForce(FKdtBody* Body, float X, float Y, float Z);
// A joint the fake makes for tests: its type, bodies and user data.
FKdtConstraint* FakeKineticMakeConstraint(int Type, FKdtBody* Body1, FKdtBody* Body2, void* UserData);
void FakeKineticDestroyConstraint(FKdtConstraint* Constraint);
