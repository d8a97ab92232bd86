// Physics asset instances: the asset factory makes an asset's geometries,
// models and joints in a world; the instance finds them by name.
#include "Engine/Physics/KineticAssetsInstance.h"

#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticAssets.h"

#include <algorithm>
#include <vector>

namespace {

// The factory record keeps its makers as void*, and these typedefs are the signatures they are
// cast back to at the call. A maker stored in KAF_ModelCreate must match exactly, since nothing
// checks the cast.
typedef FMcdModel* (*FModelCreate)(void*, FMcdGeometry*, FKdtWorld*, MeMatrix4*);
// The two bodies follow the order of the joint's Parts, and one of them may be null.
typedef FKdtConstraint* (*FJointCreate)(void*, FKdtWorld*, FKdtBody*, FKdtBody*);
typedef void (*FCreated)(void*);

// Runs an optional callback word of the record. A null word means nobody wants to hear of the
// object, which is how KAssetFactoryFill leaves the callbacks.
void Created(void** Factory, INT Word, void* Object) {
  if (Factory[Word])
    ((FCreated)Factory[Word])(Object);
}

template <typename T>
T* Find(const std::unordered_map<std::string, T*>& Table, const char* Name) {
  // The lookup builds a std::string from Name, which is undefined for a null pointer, so null
  // counts as not found.
  if (!Name)
    return nullptr;
  auto It = Table.find(Name);
  return It == Table.end() ? nullptr : It->second;
}

}  // namespace

// Factory must have room for KAF_Words pointers. Callbacks have to be set after this call, because
// the loop wipes the whole record first.
void KAssetFactoryFill(void** Factory, FMcdGeomMan* Manager) {
  for (INT i = 0; i < KAF_Words; i++)
    Factory[i] = nullptr;
  Factory[KAF_GeomManager] = Manager;
  Factory[KAF_ModelCreate] = (void*)&KModelCreateFromMeFAssetPart;
  Factory[KAF_JointCreate] = (void*)&KdtConstraintCreateFromMeFJoint;
}

// Undoes KModelCreateFromMeFAssetPart, which gives a model either a body or a transform block of
// its own. The model goes last because both are reached through it.
void KAssetModelDestroy(FMcdModel* Model) {
  if (FKdtBody* Body = McdModelGetBody(Model)) {
    // Detached first, so the model does not point at a destroyed body.
    McdModelSetBody(Model, nullptr);
    KdtBodyDestroy(Body);
  } else {
    KMemDestroyAligned(McdModelGetTransformPtr(Model));
  }
  McdModelDestroy(Model);
}

// Works in stages that build on each other: geometries, models that look up those geometries,
// disabled pairs and joints that look up the models. An element that can't be made is skipped and
// stays out of the tables, so a returned instance may be incomplete; null comes back only without
// a factory, an asset or memory for the record.
FMeAssetInstance* KAssetInstanceCreate(void** Factory, const FMeFAsset* Asset, FLOAT (*TM)[4], INT RefGeometries,
                                       FKdtWorld* World, TMap<QWORD, INT>& DisabledPairs) {
  if (!Factory || !Asset)
    return nullptr;
  FMeAssetInstance* Instance = MeNew<FMeAssetInstance>();
  if (!Instance)
    return nullptr;
  Instance->Factory = Factory;
  Instance->World = World;
  Instance->Asset = Asset;
  Instance->RefGeometries = RefGeometries;
  FMcdGeomMan* Manager = (FMcdGeomMan*)Factory[KAF_GeomManager];

  KSetSecName("KINETIC: ASSET INSTANCE: GEOM");
  for (const FMeFGeometry& G : Asset->Geometries) {
    FMcdGeometry* Geometry = Manager ? McdGMCreateGeometry(Manager, MeFAssetGeometryKey(*Asset, G).c_str()) : nullptr;
    if (!Geometry)
      continue;
    if (RefGeometries)
      McdGeometryIncrementReferenceCount(Geometry);
    Created(Factory, KAF_GeometryCreated, Geometry);
    Instance->Geometries[G.Name] = Geometry;
  }

  KSetSecName("KINETIC: ASSET INSTANCE: MODEL");
  std::vector<const FMeFAssetPart*> Parts;
  for (const FMeFAssetPart& P : Asset->Parts)
    Parts.push_back(&P);
  // Pointers are sorted rather than parts, so the asset itself is left untouched.
  std::sort(Parts.begin(), Parts.end(),
            [](const FMeFAssetPart* A, const FMeFAssetPart* B) { return A->Name < B->Name; });
  for (const FMeFAssetPart* P : Parts) {
    FMcdGeometry* Geometry = nullptr;
    // A body-only part, or one that names no geometry, gets the manager's null geometry. A part
    // whose named geometry was not made gets no such substitute and is skipped below.
    if (P->ModelType != MEF_BodyOnly && !P->Geometry.empty())
      Geometry = Find(Instance->Geometries, P->Geometry.c_str());
    else if (Manager)
      Geometry = McdGMGetNullGeometry(Manager);
    if (!Geometry || !Factory[KAF_ModelCreate])
      continue;
    FMcdModel* Model = ((FModelCreate)Factory[KAF_ModelCreate])((void*)P, Geometry, World, (MeMatrix4*)TM);
    if (!Model)
      continue;
    Created(Factory, KAF_ModelCreated, Model);
    Instance->Models[P->Name] = Model;
  }

  // Pairs of parts the asset keeps apart, by the keys the contact update
  // looks up; shapeless models never meet anyway.
  for (size_t i = 0; i < Parts.size(); i++)
    for (size_t j = i + 1; j < Parts.size(); j++) {
      // Starting j at i + 1 visits each pair once and never pairs a part with itself: three parts
      // give (0,1), (0,2) and (1,2).
      if (MeFAssetPartIsCollisionEnabled(Asset, Parts[i]->Name.c_str(), Parts[j]->Name.c_str()))
        continue;
      FMcdModel* M1 = Find(Instance->Models, Parts[i]->Name.c_str());
      FMcdModel* M2 = Find(Instance->Models, Parts[j]->Name.c_str());
      if (M1 && M2 && McdGeometryGetType(McdModelGetGeometry(M1)) != MCD_Null &&
          McdGeometryGetType(McdModelGetGeometry(M2)) != MCD_Null)
        DisabledPairs.Set(KModelsToKey(M1, M2), 0);
    }

  KSetSecName("KINETIC: ASSET INSTANCE: JOINT");
  for (const FMeFJoint& J : Asset->Joints) {
    FMcdModel* M1 = Find(Instance->Models, J.Parts[0].c_str());
    FMcdModel* M2 = Find(Instance->Models, J.Parts[1].c_str());
    FKdtBody* B1 = M1 ? McdModelGetBody(M1) : nullptr;
    FKdtBody* B2 = M2 ? McdModelGetBody(M2) : nullptr;
    // A part without a model, or with a geometry-only model, counts as a side without a body.
    if ((!B1 && !B2) || !Factory[KAF_JointCreate])
      continue;
    FKdtConstraint* Joint = ((FJointCreate)Factory[KAF_JointCreate])((void*)&J, World, B1, B2);
    if (!Joint)
      continue;
    KdtConstraintEnable(Joint);
    // A joint without user data is not announced, yet it is enabled and entered in the table like
    // the others.
    if (KdtConstraintGetUserData(Joint))
      Created(Factory, KAF_JointCreated, Joint);
    Instance->Joints[J.Name] = Joint;
  }
  KSetSecName("KINETIC: ASSET INSTANCE: FINISH");
  return Instance;
}

void KAssetInstanceDestroy(FMeAssetInstance* Instance) { MeDelete(Instance); }

FMcdModel* KAssetInstanceGetModel(const FMeAssetInstance* Instance, const char* PartName) {
  return Instance ? Find(Instance->Models, PartName) : nullptr;
}

FKdtConstraint* KAssetInstanceGetJoint(const FMeAssetInstance* Instance, const char* JointName) {
  return Instance ? Find(Instance->Joints, JointName) : nullptr;
}

FMcdModel* KModelCreateFromMeFAssetPart(void* PartDescription, FMcdGeometry* Geometry, FKdtWorld* World,
                                        MeMatrix4* TM) {
  const FMeFAssetPart* Part = static_cast<const FMeFAssetPart*>(PartDescription);
  if (!Part || !Geometry)
    return nullptr;
  FMcdModel* Model = McdModelCreate(Geometry);
  if (!Model)
    return nullptr;
  // At is the part's matrix times TM, with the part on the left. If both are identity except for
  // fourth rows (1,0,0,1) and (0,2,0,1), the fourth row of At is (1,2,0,1).
  MeMatrix4 At;
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++) {
      At[i][j] = Part->TM[i][j];
      if (TM) {
        At[i][j] = 0.f;
        for (INT k = 0; k < 4; k++)
          At[i][j] += Part->TM[i][k] * (*TM)[k][j];
      }
    }
  // With no body to carry the transform, the model gets a 16-byte aligned block of its own, which
  // KAssetModelDestroy frees. A null World leads here whatever the part's type.
  if (Part->ModelType == MEF_GeometryOnly || !World) {
    auto* Own = (MeMatrix4*)KMemCreateAligned(sizeof(MeMatrix4), 16);
    for (INT i = 0; i < 4; i++)
      for (INT j = 0; j < 4; j++)
        (*Own)[i][j] = At[i][j];
    McdModelSetTransformPtr(Model, Own);
    return Model;
  }
  FKdtBody* Body = KdtBodyCreate(World);
  KdtBodyEnable(Body);
  KdtBodySetTransform(Body, At);
  KBodySetMass(Body, Part->Mass);
  KdtBodySetCenterOfMassRelativePosition(Body, Part->MassOffset);
  KdtBodyEnableNonSphericalInertia(Body);
  KdtBodyEnableCoriolisForce(Body);
  // The description's tensor (xx yy zz xy xz yz), at scale 1.
  const FLOAT* I = Part->Inertia;
  // Spreads the six values into a symmetric matrix: 1 2 3 4 5 6 becomes the rows (1,4,5), (4,2,6)
  // and (5,6,3).
  const FLOAT Tensor[4][4] = {{I[0], I[3], I[4], 0}, {I[3], I[1], I[5], 0}, {I[4], I[5], I[2], 0}, {0, 0, 0, 1}};
  KBodySetInertiaTensor(Body, Tensor);
  KdtBodySetLinearVelocityDamping(Body, Part->LinearDamping);
  KdtBodySetAngularVelocityDamping(Body, Part->AngularDamping);
  if (Part->bFastSpin)
    KdtBodySetFastSpinAxis(Body, Part->FastSpinAxis[0], Part->FastSpinAxis[1], Part->FastSpinAxis[2]);
  McdModelSetBody(Model, Body);
  return Model;
}
