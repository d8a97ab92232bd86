// Instances of the physics assets: an asset's geometries, models and joints
// made in a world by the level's asset factory, found by name.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Map.h"
#include "Platform/Physics/KineticKit.h"

#include <string>
#include <unordered_map>

struct FMeFAsset;
struct FMeFAssetPart;

// The words of the level's asset factory record (nine pointers).
enum EKAssetFactoryWord {
  KAF_GeomManager = 0,
  KAF_GeometryCreated = 1,  // void (FMcdGeometry*), optional
  KAF_ModelCreate = 3,      // KModelCreateFromMeFAssetPart
  KAF_ModelCreated = 4,     // void (FMcdModel*), optional
  KAF_JointCreate = 6,      // KdtConstraintCreateFromMeFJoint
  KAF_JointCreated = 7,     // void (FKdtConstraint*), optional
  KAF_Words = 9,
};

// An asset's instance: what it made, under copies of the asset's names
// (geometries, parts' models and joints). It owns none of them.
struct FMeAssetInstance {
  void** Factory = nullptr;
  FKdtWorld* World = nullptr;
  const FMeFAsset* Asset = nullptr;
  INT RefGeometries = 0;
  std::unordered_map<std::string, FMcdGeometry*> Geometries{17};
  std::unordered_map<std::string, FMcdModel*> Models{17};
  std::unordered_map<std::string, FKdtConstraint*> Joints{17};
};

// Makes the asset's geometries (referenced once more with RefGeometries),
// its parts' models in name order (at TM times each part's transform, or
// the part's own without TM), the keys of the pairs of parts it keeps apart
// (into DisabledPairs, value 0) and the joints that have a body on one side
// at least, enabled.
FMeAssetInstance* KAssetInstanceCreate(void** Factory, const FMeFAsset* Asset, FLOAT (*TM)[4], INT RefGeometries,
                                       FKdtWorld* World, TMap<QWORD, INT>& DisabledPairs);
// Fills the words of an asset factory record: the geometry manager and the
// kit's model and joint makers; every other word null.
void KAssetFactoryFill(void** Factory, FMcdGeomMan* Manager);
// Takes down a model the factory made: its body with it, or, without one, the
// model's own transform block.
void KAssetModelDestroy(FMcdModel* Model);
// Frees the record; what it made stays.
void KAssetInstanceDestroy(FMeAssetInstance* Instance);
FMcdModel* KAssetInstanceGetModel(const FMeAssetInstance* Instance, const char* PartName);
FKdtConstraint* KAssetInstanceGetJoint(const FMeAssetInstance* Instance, const char* JointName);

// The factory's model maker: a model on Geometry for the part (an
// FMeFAssetPart), with a body in World for parts of type 0 and 1, at the
// part's transform (times TM when given).
FMcdModel* KModelCreateFromMeFAssetPart(void* Part, FMcdGeometry* Geometry, FKdtWorld* World, MeMatrix4* TM);
