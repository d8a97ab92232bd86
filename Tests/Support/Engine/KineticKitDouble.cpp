/*
 * Gives actors bodies inside the fake kit and filters the fake's recorded calls for tests.
 * GiveBody makes a model and a body, ties them together in the fake and hands the model to the
 * actor's parameters, while lists here remember each one for destruction. The queries read the
 * fake's own records, so they see calls only since its last reset.
 */
#include "Tests/Support/Engine/KineticKitDouble.h"

#include <algorithm>

#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Physics/KineticClasses.h"
#include "Platform/Physics/KineticCollisionObjects.h"

// The comma expression resets the fake before either reference is bound; this relies on Calls
// being declared first in the class.
FKineticKitDouble::FKineticKitDouble()
    : Calls((FFakeKinetic::Get().Reset(), FFakeKinetic::Get().Forces)),
      ContactCounts(FFakeKinetic::Get().ContactCounts) {}

// After a Release the lists are empty and the pointers null, so Free has nothing left to destroy.
// Parameters are not touched here, as they may already be gone.
FKineticKitDouble::~FKineticKitDouble() {
  Free();
  FFakeKinetic::Get().Reset();
}

void FKineticKitDouble::Release() {
  // Must come before Free, which empties the list searched here. Parameters that have since been
  // given another model keep it.
  for (UKineticParamsCollision* Params : Holders)
    if (std::find(Models.begin(), Models.end(), Params->KModel) != Models.end())
      Params->KModel = nullptr;
  Holders.clear();
  Free();
}

void FKineticKitDouble::Free() {
  // Users go before what they use: bodies and models first, then the geometry the models share,
  // and last the world the bodies were created in.
  for (FKdtBody* Body : Bodies)
    KdtBodyDestroy(Body);
  Bodies.clear();
  for (FMcdModel* Model : Models)
    McdModelDestroy(Model);
  Models.clear();
  delete NullGeometry;
  NullGeometry = nullptr;
  if (World)
    KdtWorldDestroy(World);
  World = nullptr;
}

std::vector<FKineticKitDouble::FCall> FKineticKitDouble::CallsOn(FKdtBody* Body, bool bTorque) const {
  std::vector<FCall> Out;
  for (const FCall& Call : Calls)
    if (Call.Body == Body && Call.bTorque == bTorque)
      Out.push_back(Call);
  return Out;
}

std::vector<FFakeKineticCall> FKineticKitDouble::CallsOn(FKdtBody* Body, const char* Name) const {
  std::vector<FFakeKineticCall> Out;
  for (const FFakeKineticCall& Call : FFakeKinetic::Get().CallsNamed(Name))
    if (Call.Object == Body)
      Out.push_back(Call);
  return Out;
}

FKdtBody* FKineticKitDouble::GiveBody(AActor* Actor) {
  if (!World)
    World = KdtWorldCreate(0, 0, 1.f, 1.f);
  // Parameters of an unrelated class count as none and are replaced.
  UKineticParamsCollision* Params = Cast<UKineticParamsCollision>(Actor->RigidBodyParams);
  if (!Params) {
    Params = (UKineticParamsCollision*)UObject::StaticConstructObject(UKineticParams::StaticClass(),
                                                                     UObject::GetTransientPackage(), NAME_None);
    Actor->RigidBodyParams = Params;
  }
  // A model of the null geometry (nothing to refresh); the fake gives it the body.
  if (!NullGeometry) {
    NullGeometry = new FMcdGeometry();
    NullGeometry->Type = MCD_Null;
  }
  FMcdModel* Model = McdModelCreate(NullGeometry);
  Models.push_back(Model);
  FKdtBody* Body = KdtBodyCreate(World);
  Bodies.push_back(Body);
  FFakeKinetic::Get().ModelBodies[Model] = Body;
  Params->KModel = Model;
  Holders.push_back(Params);
  return Body;
}

FKdtBody* FKineticKitDouble::BodyOfActor(AActor* Actor) {
  FMcdModel* Model = (FMcdModel*)Actor->getKModel();
  return Model ? McdModelGetBody(Model) : nullptr;
}

// Pairs only neighbouring records: force, torque, force yields one entry, and the last force is
// dropped. Writing the bound as i + 1 keeps an empty record from wrapping below zero.
std::vector<FKineticKitDouble::FForces> FKineticKitDouble::ForcesOn(AActor* Actor) const {
  std::vector<FForces> Out;
  FKdtBody* Body = BodyOfActor(Actor);
  const std::vector<FFakeKineticCall>& All = FFakeKinetic::Get().Calls;
  for (size_t i = 0; i + 1 < All.size(); i++)
    if (Body && All[i].Name == "KdtBodyAddForce" && All[i].Object == Body && All[i + 1].Name == "KdtBodyAddTorque" &&
        All[i + 1].Object == Body) {
      const std::vector<float>& F = All[i].Args;
      const std::vector<float>& T = All[i + 1].Args;
      Out.push_back(FForces{FVector(F[0], F[1], F[2]), FVector(T[0], T[1], T[2])});
    }
  return Out;
}
