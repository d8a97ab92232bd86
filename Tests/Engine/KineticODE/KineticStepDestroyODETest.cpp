// Crates that break themselves while the rigid-body step holds their kit
// objects, on the kit on ODE in a BSP room: the destruction waits for the
// step to end, the step goes on with everything it holds, and the level goes
// on stepping without the crate.
#include "Tests/Engine/KineticODE/KineticFigureLevelFixture.h"

#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/World/StaticMesh.h"

// A crate that asks for its own destruction from the event named BreakOn,
// noting whether its body was still there when the request returned.
class ATestBreakingCrate : public AActor {
  DECLARE_CLASS(ATestBreakingCrate, AActor, 0, "EngineTest")

public:
  static inline FName BreakOn;
  static inline INT Asked = 0;
  static inline bool bBodyHeldAfterAsking = false;

  virtual ~ATestBreakingCrate() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (Function->GetFName() != BreakOn || !XLevel)
      return;
    Asked++;
    XLevel->DestroyActor(this);
    FMcdModel* Model = (FMcdModel*)getKModel();
    bBodyHeldAfterAsking = Model && McdModelGetBody(Model);
  }
};
IMPLEMENT_CLASS(ATestBreakingCrate)
SCRIPT_LAYOUT_EMPTY(ATestBreakingCrate)

namespace {

class KineticStepDestroyODETest : public FKineticFigureLevelTest {
public:
  UStaticMesh* CrateMesh = nullptr;

  void SetUp() override {
    FKineticFigureLevelTest::SetUp();
    // A 100-unit cube (2 kit units a side) of the inertia of a solid cube.
    CrateMesh = (UStaticMesh*)Make(UStaticMesh::StaticClass());
    CrateMesh->StaticMeshFlags |= UStaticMesh::UseSimpleKineticCollision;
    UKMeshProps* Props = (UKMeshProps*)Make(UKMeshProps::StaticClass());
    FKBoxElem* Box = new (Props->AggregateGeom.BoxElems) FKBoxElem();
    Box->X = Box->Y = Box->Z = 2.f;
    const FLOAT Tensor[6] = {0.6667f, 0.f, 0.f, 0.6667f, 0.f, 0.6667f};
    for (INT i = 0; i < 6; i++)
      Props->MeshInertiaTensor[i] = Tensor[i];
    CrateMesh->PhysicsProps = Props;
    ATestBreakingCrate::Asked = 0;
    ATestBreakingCrate::bBodyHeldAfterAsking = false;
  }
  void TearDown() override {
    for (INT i = 0; i < Level->Actors.Num(); i++)
      if (AActor* A = Level->Actors(i); A && !(A->ActorFlags & AActor::bDestroyed))
        KTermActorKinetic(A);
    KTermStaticMeshCollision(CrateMesh);
    FKineticFigureLevelTest::TearDown();
  }
  // An awake crate of Class falling from Location, told of impacts above 5.
  AActor* DropCrate(UClass* Class, const FVector& Location) {
    AActor* A = Place(Class, nullptr, Location, 50.f, 50.f);
    Level->Actors.AddItem(A);
    A->LocalNetRole = ROLE_Authority;
    A->ActorFlags2 |= AActor::bMoveAllowed | AActor::bUseCylinderCollision;
    A->DrawType = 8;
    A->StaticMesh = CrateMesh;
    A->DrawScale = 1.f;
    A->DrawScale3D = FVector(1.f, 1.f, 1.f);
    A->PhysicsMode = PHYS_Kinetic;
    A->CurrentPhysicsVolume = Volume;
    A->ActorFlags3 |= AActor::bRigidBodyContacts;
    auto* Params = (UKineticParams*)Make(UKineticParams::StaticClass());
    Params->StartFlags |= UKineticParams::bKStartAwake;
    Params->KImpactThreshold = 5.f;
    A->RigidBodyParams = Params;
    KInitActorKinetic(A);
    Level->CollisionHash->RemoveActor(A);
    Level->CollisionHash->AddActor(A);
    return A;
  }
};

// A crate breaking itself from its KImpact (raised by the contact update)
// or its KApplyForce (raised before the solve) keeps its body until the step
// ends, is destroyed then, once, and leaves the contact generation; a crate
// beside it lands on the floor as before.
TEST_F(KineticStepDestroyODETest, ACrateThatBreaksItselfGoesWhenTheStepEnds) {
  const FName Events[] = {ENGINE_KImpact, ENGINE_KApplyForce};
  for (const FName Event : Events) {
    SCOPED_TRACE(*Event);
    ATestBreakingCrate::BreakOn = Event;
    ATestBreakingCrate::Asked = 0;
    ATestBreakingCrate::bBodyHeldAfterAsking = false;
    const INT Models = KGData->ModelCount;
    AActor* Breaking = DropCrate(ATestBreakingCrate::StaticClass(), FVector(0.f, 0.f, 80.f));
    AActor* Plain = DropCrate(AActor::StaticClass(), FVector(200.f, 0.f, 80.f));
    for (INT Frame = 0; Frame < 60 && !(Breaking->ActorFlags & AActor::bDestroyed); Frame++)
      Run(1);
    ASSERT_TRUE(Breaking->ActorFlags & AActor::bDestroyed);
    EXPECT_GE(ATestBreakingCrate::Asked, 1);
    EXPECT_TRUE(ATestBreakingCrate::bBodyHeldAfterAsking) << "the step still held the body";
    EXPECT_EQ(Level->ContactActors.FindItemIndex(Breaking), INDEX_NONE);
    // The level steps on without it; the other crate comes to rest on the floor.
    Run(60);
    EXPECT_GT(Plain->Location.Z, 40.f);
    EXPECT_LT(Plain->Location.Z, 55.f);
    EXPECT_EQ(KGData->ModelCount, Models + 1) << "the broken crate's model went with it";
    KTermActorKinetic(Plain);
    Level->DestroyActor(Plain);
  }
}

}  // namespace
