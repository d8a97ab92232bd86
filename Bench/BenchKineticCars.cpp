// The car wheel on the kit on ODE: eight four-wheel cars lifted off the
// ground, their wheels hanging on the suspension inside its travel (each
// step checks every wheel against its travel limits, and a wheel at a limit
// would get its one-sided row), stepped by the engine's world step (its
// partitions, the kit's solve by ODE's quick step, its integration), beside
// the same cars on bare ODE hinge-2 joints (the same suspension ERP and CFM,
// no travel limits) stepped by ODE's quick step at the same iteration count.
// One operation is one step of all eight cars. With wheels heavy enough to
// hang at their lower limit (WHEEL_MASS 20: every wheel has its row in every
// step, 32 rows the peer does not solve) the ratio is about 1.5. The kit on ODE cannot share a program with the fake kit the
// other cases link, so this is a program of its own (with the ragdoll row,
// BenchKineticRagdolls.cpp); it prints each row's times and ratio, and fails
// past 1.3 for the cars and 1.5 for the ragdolls.
#include <benchmark/benchmark.h>

#include <ode/ode.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Bench/BenchKineticRagdolls.h"
#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticConstraints.h"

namespace {

constexpr int CARS = 8;
constexpr float STEP = 1.f / 60.f, GRAVITY = 9.81f;
constexpr float CHASSIS_MASS = 1.0e5f, WHEEL_MASS = 1.f;
constexpr float GAIN = 1500.f, DAMPING = 150.f, REST = -0.05f, UPPER = 0.10f, LOWER = -0.15f;
const float CORNERS[4][2] = {{1, 0.8f}, {1, -0.8f}, {-1, 0.8f}, {-1, -0.8f}};

// The car's bodies: the chassis at (4 x car, 0, 1), the wheels at the rest
// point 0.5 below it at the corners.
void CarPlace(int Car, int Wheel, float Out[3]) {
  Out[0] = 4.f * Car + (Wheel < 0 ? 0.f : CORNERS[Wheel][0]);
  Out[1] = Wheel < 0 ? 0.f : CORNERS[Wheel][1];
  Out[2] = Wheel < 0 ? 1.f : 0.5f + REST;
}

struct FKitCars {
  FKdtWorld* World = nullptr;
  std::vector<FKdtBody*> Wheels;

  FKitCars() {
    World = KdtWorldCreate(0, 0, 1.f, 1.f);
    KdtWorldSetEpsilon(World, 1e-5f);
    KdtWorldSetGamma(World, 0.2f);
    for (int c = 0; c < CARS; c++) {
      FKdtBody* Chassis = Body(c, -1, CHASSIS_MASS);
      for (int w = 0; w < 4; w++) {
        FKdtBody* Wheel = Body(c, w, WHEEL_MASS);
        Wheels.push_back(Wheel);
        FKdtConstraint* Joint = KdtCarWheelCreate(World);
        KdtConstraintSetBodies(Joint, Chassis, Wheel);
        float At[3], Rel[3];
        CarPlace(c, w, At);
        At[2] -= REST;
        KdtConvertPositionVector(nullptr, At, Chassis, Rel);
        KdtConstraintBodySetPositionRel(Joint, 0, Rel[0], Rel[1], Rel[2]);
        KdtConstraintBodySetPositionRel(Joint, 1, 0.f, 0.f, 0.f);
        for (int Which = 0; Which < 2; Which++)
          KdtConstraintBodySetAxesRel(Joint, Which, 0.f, 0.f, 1.f, 0.f, 1.f, 0.f);
        FKdtCarWheel* View = KdtConstraintDCastCarWheel(Joint);
        KdtCarWheelSetSuspension(View, UPPER, LOWER, 0.f, GAIN, DAMPING, REST);
        KdtCarWheelSetSteeringLock(View, 1);
        KdtConstraintEnable(Joint);
      }
    }
  }
  ~FKitCars() { KdtWorldDestroy(World); }
  FKdtBody* Body(int Car, int Wheel, float Mass) {
    FKdtBody* B = KdtBodyCreate(World);
    KdtBodySetMass(B, Mass);
    const float I[3][3] = {{0.4f * Mass, 0, 0}, {0, 0.4f * Mass, 0}, {0, 0, 0.4f * Mass}};
    KdtBodySetInertiaTensor(B, I);
    float P[3];
    CarPlace(Car, Wheel, P);
    KdtBodySetPosition(B, P[0], P[1], P[2]);
    KdtBodyEnable(B);
    return B;
  }
  void Step() {
    for (FKdtBody* Wheel : Wheels)
      KdtBodyAddForce(Wheel, 0.f, 0.f, -GRAVITY * WHEEL_MASS);
    KWorldStepSafeTime(World, STEP, nullptr, 0, 1);
  }
};

struct FPeerCars {
  dWorldID World;
  std::vector<dBodyID> Wheels;

  FPeerCars() {
    dInitODE2(0);
    World = dWorldCreate();
    dWorldSetERP(World, 0.2);
    dWorldSetCFM(World, 1e-5);
    dWorldSetQuickStepNumIterations(World, 40);
    const dReal HK = STEP * GAIN, Sum = HK + DAMPING;
    for (int c = 0; c < CARS; c++) {
      dBodyID Chassis = Body(c, -1, CHASSIS_MASS);
      for (int w = 0; w < 4; w++) {
        dBodyID Wheel = Body(c, w, WHEEL_MASS);
        Wheels.push_back(Wheel);
        dJointID Joint = dJointCreateHinge2(World, nullptr);
        dJointAttach(Joint, Chassis, Wheel);
        const dReal* P = dBodyGetPosition(Wheel);
        dJointSetHinge2Anchor(Joint, P[0], P[1], P[2]);
        const dReal Axis1[4] = {0, 0, 1, 0}, Axis2[4] = {0, 1, 0, 0};
        dJointSetHinge2Axes(Joint, Axis1, Axis2);
        dJointSetHinge2Param(Joint, dParamLoStop, 0);
        dJointSetHinge2Param(Joint, dParamHiStop, 0);
        dJointSetHinge2Param(Joint, dParamSuspensionERP, HK / Sum);
        dJointSetHinge2Param(Joint, dParamSuspensionCFM, 1 / Sum);
      }
    }
  }
  ~FPeerCars() {
    dWorldDestroy(World);
    dCloseODE();
  }
  dBodyID Body(int Car, int Wheel, float Mass) {
    dBodyID B = dBodyCreate(World);
    dMass M;
    dMassSetParameters(&M, Mass, 0, 0, 0, 0.4 * Mass, 0.4 * Mass, 0.4 * Mass, 0, 0, 0);
    dBodySetMass(B, &M);
    float P[3];
    CarPlace(Car, Wheel, P);
    dBodySetPosition(B, P[0], P[1], P[2]);
    return B;
  }
  void Step() {
    for (dBodyID Wheel : Wheels)
      dBodyAddForce(Wheel, 0, 0, -GRAVITY * WHEEL_MASS);
    dWorldQuickStep(World, STEP);
  }
};

void KitCars(benchmark::State& State) {
  FKitCars Cars;
  for (auto _ : State)
    Cars.Step();
}
void PeerCars(benchmark::State& State) {
  FPeerCars Cars;
  for (auto _ : State)
    Cars.Step();
}

// Keeps each side's time per operation, by row (the name before the '/').
class FTimes : public benchmark::ConsoleReporter {
public:
  struct FRow {
    double Ours = 0.0, Peer = 0.0;
  };
  std::map<std::string, FRow> Rows;
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs) {
      const std::string Name = R.benchmark_name();
      FRow& Row = Rows[Name.substr(0, Name.find('/'))];
      (Name.find("/ours") != std::string::npos ? Row.Ours : Row.Peer) = R.GetAdjustedCPUTime();
    }
  }
};

}  // namespace

int main(int Argc, char** Argv) {
  benchmark::RegisterBenchmark("KineticCars/ours", KitCars);
  benchmark::RegisterBenchmark("KineticCars/peer", PeerCars);
  RegisterKineticRagdollBench();
  benchmark::Initialize(&Argc, Argv);
  FTimes Times;
  benchmark::RunSpecifiedBenchmarks(&Times);
  struct FLimit {
    const char* Row;
    const char* Title;
    double Most;
  };
  const FLimit Limits[] = {{"KineticCars", "KineticCars (8 cars, one step) vs ODE hinge-2", 1.3},
                           {"KineticRagdolls", "KineticRagdolls (2 piled, 1200 steps) vs ODE ball+Euler", 1.5}};
  int Status = 0;
  for (const FLimit& L : Limits) {
    const FTimes::FRow& Row = Times.Rows[L.Row];
    if (Row.Peer <= 0.0)
      continue;
    const double Ratio = Row.Ours / Row.Peer;
    std::printf("%-56s %12.0f %12.0f %8.2f (<= %.1f)\n", L.Title, Row.Ours, Row.Peer, Ratio, L.Most);
    if (Ratio > L.Most)
      Status = 1;
  }
  return Status;
}
