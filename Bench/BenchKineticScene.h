// The rigid-body benchmarks' scenes: a rooted level with the physics glue
// started, a static mesh whose simple collision is one box, awake rigid
// boxes of it in mode 13, and the same boxes as ODE bodies for the peers.
// For the benchmark sources only.
#pragma once

#include "Bench/BenchRootedObject.h"

#include <ode/ode.h>

#include <vector>

#include "Core/Foundation/MathTypes.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/World/StaticMesh.h"

// A rooted level of Model (none when null) with its game engine's cylinder,
// its collision hash, and the physics glue started for the game and for it;
// returns its level info.
inline ALevelInfo* MakeKineticLevel(ULevel*& Level, UModel* Model = nullptr) {
  RegisterEngineClasses();
  GMath.InitSinCosTable();
  ALevelInfo* Info = MakeRootedLevel(Level);
  UGameEngine* Engine = (UGameEngine*)MakeRootedObject(UGameEngine::StaticClass());
  Engine->Cylinder = (UPrimitive*)MakeRootedObject(UPrimitive::StaticClass());
  Level->Engine = Engine;
  Level->CollisionHash = GNewCollisionHash();
  Level->Model = Model;
  KInitGameKinetic();
  KInitLevelKinetic(Level);
  return Info;
}

// A rooted static mesh whose simple rigid-body collision is one cube of
// Side engine units.
inline UStaticMesh* MakeKineticBoxMesh(float Side) {
  UStaticMesh* Mesh = (UStaticMesh*)MakeRootedObject(UStaticMesh::StaticClass());
  Mesh->StaticMeshFlags |= UStaticMesh::UseSimpleKineticCollision;
  UKMeshProps* Props = (UKMeshProps*)MakeRootedObject(UKMeshProps::StaticClass());
  FKBoxElem* Box = new (Props->AggregateGeom.BoxElems) FKBoxElem();
  Box->X = Box->Y = Box->Z = Side * 0.02f;
  Mesh->PhysicsProps = Props;
  return Mesh;
}

// A rooted awake rigid body of Mesh in mode 13 at Location, colliding with
// actors through a cylinder of Radius and half height Height (blocking them
// with bBlock), in the level's actors and collision hash.
inline AActor* PlaceKineticBox(ULevel* Level, ALevelInfo* Info, UStaticMesh* Mesh, const FVector& Location, float Radius,
                               float Height, UBOOL bBlock) {
  AActor* Actor = (AActor*)MakeRootedObject(AKActor::StaticClass());
  Actor->XLevel = Level;
  Actor->LevelInfo = Info;
  Actor->Location = Location;
  Actor->CollisionRadius = Radius;
  Actor->CollisionHeight = Height;
  Actor->ActorFlags3 |= AActor::bCanOverlap;
  Actor->SetCollision(1, bBlock, bBlock);
  Actor->ActorFlags2 |= AActor::bMoveAllowed | AActor::bUseCylinderCollision;
  Actor->DrawScale = 1.f;
  Actor->DrawScale3D = FVector(1, 1, 1);
  Actor->PhysicsMode = PHYS_Kinetic;
  UKineticParams* Params = (UKineticParams*)MakeRootedObject(UKineticParams::StaticClass());
  Params->StartFlags |= UKineticParams::bKStartAwake;
  Actor->RigidBodyParams = Params;
  Actor->StaticMesh = Mesh;
  Actor->ActorFlags3 |= AActor::bRigidBodyContacts;
  Level->Actors.AddItem(Actor);
  KInitActorKinetic(Actor);
  Level->CollisionHash->RemoveActor(Actor);
  Level->CollisionHash->AddActor(Actor);
  return Actor;
}

// The peer's box: an ODE body of mass 1 with a cube geometry of Side engine
// units in Space at Location (engine units).
inline dBodyID MakeODEBox(dWorldID World, dSpaceID Space, float Side, const FVector& Location) {
  const float Kit = Side * 0.02f;
  dGeomID Geom = dCreateBox(Space, Kit, Kit, Kit);
  dBodyID Body = dBodyCreate(World);
  dMass Mass;
  dMassSetBoxTotal(&Mass, 1.f, Kit, Kit, Kit);
  dBodySetMass(Body, &Mass);
  dGeomSetBody(Geom, Body);
  dBodySetPosition(Body, Location.X * 0.02f, Location.Y * 0.02f, Location.Z * 0.02f);
  return Body;
}

// The peer's floor: a square of two upward triangles at Z 0 from (Near,
// Near) to (Far, Far) in kit units, as a trimesh in Space over Points and
// Indices (which must outlive it).
inline void MakeODEFloor(dSpaceID Space, float Near, float Far, std::vector<float>& Points,
                         std::vector<dTriIndex>& Indices) {
  Points = {Near, Near, 0.f, Far, Near, 0.f, Far, Far, 0.f, Near, Far, 0.f};
  Indices = {0, 1, 2, 0, 2, 3};
  dTriMeshDataID Floor = dGeomTriMeshDataCreate();
  dGeomTriMeshDataBuildSingle(Floor, Points.data(), 3 * sizeof(float), 4, Indices.data(), 6, 3 * sizeof(dTriIndex));
  dCreateTriMesh(Space, Floor, nullptr, nullptr, nullptr);
}
