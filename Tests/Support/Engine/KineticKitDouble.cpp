#include "Tests/Support/Engine/KineticKitDouble.h"

FKineticKitDouble::FKineticKitDouble() : PreviousKit(GKineticKit), PreviousBody(GKineticBody) {
  GKineticKit = this;
  GKineticBody = this;
}

FKineticKitDouble::~FKineticKitDouble() {
  GKineticKit = PreviousKit;
  GKineticBody = PreviousBody;
}

std::vector<FKineticKitDouble::FCall> FKineticKitDouble::CallsOn(FKdtBody* Body, bool bTorque) const {
  std::vector<FCall> Out;
  for (const FCall& Call : Calls)
    if (Call.Body == Body && Call.bTorque == bTorque)
      Out.push_back(Call);
  return Out;
}

std::vector<FKineticKitDouble::FBodyCall> FKineticKitDouble::BodyCallsOn(AActor* Actor, EBodyCall Kind) const {
  std::vector<FBodyCall> Out;
  for (const FBodyCall& Call : BodyCalls)
    if (Call.Actor == Actor && Call.Kind == Kind)
      Out.push_back(Call);
  return Out;
}

void FKineticKitDouble::BodyAddForceAtPosition(FKdtBody* Body, float Fx, float Fy, float Fz, float Px, float Py,
                                               float Pz) {
  Calls.push_back(FCall{Body, false, {Fx, Fy, Fz}, {Px, Py, Pz}});
}

void FKineticKitDouble::BodyAddTorque(FKdtBody* Body, float Tx, float Ty, float Tz) {
  Calls.push_back(FCall{Body, true, {Tx, Ty, Tz}, {0.f, 0.f, 0.f}});
}

int FKineticKitDouble::ContactGroupGetCount(FKdtContactGroup* Group) {
  auto It = ContactCounts.find(Group);
  return It == ContactCounts.end() ? 0 : It->second;
}

void FKineticKitDouble::GetRigidBodyState(AActor* Actor, FKRigidBodyState* State) {
  auto It = States.find(Actor);
  if (It != States.end())
    *State = It->second;
}
