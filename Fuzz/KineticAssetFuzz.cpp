// Physics asset files (the kit's line-based records) from any bytes: the
// reader reads them or refuses them whole; each asset it reads is made in a
// world of the kit on ODE (its geometries, its parts' models with their
// bodies, its joints), the world is stepped some frames, and everything made
// is taken down again. A reader that lets through what the dynamics abort on
// (a tensor that is not positive definite, a transform without a rotation, a
// joint of one part) ends the run as a finding.
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Physics/KineticAssetsInstance.h"
#include "Engine/Physics/KineticGlue.h"
#include "Fuzz/FuzzSupport.h"
#include "Platform/Physics/KineticAssets.h"

namespace {

void MakeAndStep(const FMeFAsset& Asset) {
  FMcdFramework* Framework = McdInit(3, 0, 0, 0.95f);
  McdPrimitivesRegisterTypes(Framework);
  McdNullRegisterType(Framework);
  FMcdGeomMan* Manager = McdGMCreate(Framework);
  MeFAssetDescribeGeometries(Asset, Manager);
  FKdtWorld* World = KdtWorldCreate(0, 0, 0.95f, 0.95f);
  void* Factory[KAF_Words];
  KAssetFactoryFill(Factory, Manager);
  TMap<QWORD, INT> Disabled;
  FMeAssetInstance* Instance = KAssetInstanceCreate(Factory, &Asset, nullptr, 0, World, Disabled);
  std::vector<FMcdModel*> Models;
  std::vector<FKdtConstraint*> Joints;
  if (Instance) {
    for (const auto& [Name, Model] : Instance->Models)
      if (Model)
        Models.push_back(Model);
    for (const auto& [Name, Joint] : Instance->Joints)
      if (Joint)
        Joints.push_back(Joint);
    for (FMcdModel* Model : Models)
      if (FKdtBody* Body = McdModelGetBody(Model))
        KdtBodyAddForce(Body, 1.f, -2.f, 3.f);
    for (int Frame = 0; Frame < 8; Frame++)
      KdtWorldStep(World, 1.f / 30.f);
    KAssetInstanceDestroy(Instance);
  }
  for (FKdtConstraint* Joint : Joints)
    KdtConstraintDestroy(Joint);
  for (FMcdModel* Model : Models)
    KAssetModelDestroy(Model);
  KdtWorldDestroy(World);
  McdGMDestroy(Manager);
  McdTerm(Framework);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<FMeFAsset> Assets;
  std::string Error;
  const bool bRead = MeFAssetsParse(reinterpret_cast<const char*>(Data), Size, Assets, Error);
  FUZZ_CHECK(bRead == Error.empty(), "a file read with an error, or refused without one: " + Error);
  FUZZ_CHECK(bRead || Assets.empty(), "a refused file left assets");
  for (const FMeFAsset& Asset : Assets)
    MakeAndStep(Asset);
  return 0;
}
