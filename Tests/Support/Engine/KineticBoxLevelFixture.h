// A level with the physics glue started on the recording fake kit (its world
// model has no body) and a static mesh whose simple collision is one box of
// 2 x 2 x 2 kit units (100 units a side), for tests that place rigid-body
// boxes. Tear-down ends the placed actors' bodies, then the mesh's
// collision, the level's world and the game's kit.
#pragma once

#include <vector>

#include "Engine/Game/Level.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/World/StaticMesh.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/FakeKinetic/FakeKinetic.h"

class FKineticBoxLevelTest : public FEngineLevelTest {
public:
  UStaticMesh* Mesh = nullptr;
  // Actors whose bodies tear-down ends.
  std::vector<AActor*> Placed;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    FFakeKinetic::Get().Reset();
    KInitGameKinetic();
    KInitLevelKinetic(Level);
    FFakeKinetic::Get().ModelBodies[Level->RigidBodyLevelModel] = nullptr;
    Mesh = (UStaticMesh*)Make(UStaticMesh::StaticClass());
    Mesh->StaticMeshFlags |= UStaticMesh::UseSimpleKineticCollision;
    UKMeshProps* Props = (UKMeshProps*)Make(UKMeshProps::StaticClass());
    FKBoxElem* Box = new (Props->AggregateGeom.BoxElems) FKBoxElem();
    Box->X = Box->Y = Box->Z = 2.f;
    Mesh->PhysicsProps = Props;
  }
  void TearDown() override {
    for (AActor* Actor : Placed)
      KTermActorKinetic(Actor);
    KTermStaticMeshCollision(Mesh);
    KTermLevelKinetic(Level);
    KGData->bGameEnding = 1;
    KGData->ModelCount = KGData->GeometryCount = 0;
    KTermGameKinetic();
    FEngineLevelTest::TearDown();
  }
};
