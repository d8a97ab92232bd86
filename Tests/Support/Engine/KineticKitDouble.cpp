#include "Tests/Support/Engine/KineticKitDouble.h"

FKineticKitDouble::FKineticKitDouble()
    : Calls((FFakeKinetic::Get().Reset(), FFakeKinetic::Get().Forces)),
      ContactCounts(FFakeKinetic::Get().ContactCounts),
      PreviousBody(GKineticBody) {
  GKineticBody = this;
}

FKineticKitDouble::~FKineticKitDouble() {
  GKineticBody = PreviousBody;
  FFakeKinetic::Get().Reset();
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

void FKineticKitDouble::GetRigidBodyState(AActor* Actor, FKRigidBodyState* State) {
  auto It = States.find(Actor);
  if (It != States.end())
    *State = It->second;
}
