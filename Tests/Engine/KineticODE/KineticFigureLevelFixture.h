// A level on the kit on ODE for ragdolls made as the game makes them: the
// disc figure (ten bones) loaded from its character package, its physics
// asset and two others read from "../KineticData" at the kit's start-up, a
// BSP room whose floor the bones land on through the world's triangles, and
// the level ticked frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Platform/DVD/DVD.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Physics/KineticAssets.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tests/Support/TempDir.h"
#include "Tools/ScriptPackages/CharacterPackage.h"


// A figure asset of one part, the head's, without joints.
inline constexpr const char* HeadOnlyAsset = "asset HeadOnly\ngeometry head box 0.2 0.2 0.24\npart head 0 head\n  mass 5\nend\n";

// The figure's asset under the name "Strangers" with every part, geometry
// and joint named in upper case: no part matches a lower-case bone name.
inline std::string StrangersAsset() {
  const std::set<std::string> Bones = {"pelvis", "spine", "chest", "head", "arml",
                                       "armr",   "thighl", "kneel", "thighr", "kneer"};
  std::string Text = DiscFigureAssetText(), Word;
  Text.replace(Text.find("asset DiscFigure"), 16, "asset Strangers");
  for (size_t c = 0; c <= Text.size(); c++) {
    if (c < Text.size() && std::isalnum((unsigned char)Text[c])) {
      Word += Text[c];
      continue;
    }
    if (Bones.count(Word))
      for (size_t w = c - Word.size(); w < c; w++)
        Text[w] = char(std::toupper((unsigned char)Text[w]));
    Word.clear();
  }
  return Text;
}

class FKineticFigureLevelTest : public FEngineLevelTest {
public:
  USkeletalMesh* Figure = nullptr;
  APhysicsVolume* Volume = nullptr;
  FTempDir DiscDir;
  const std::string SavedDisc = HostSettings().Disc;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    // A room of 1024 units whose floor lies at Z 0.
    UModel* Room = (UModel*)Make(UModel::StaticClass());
    FModelBuilder Builder;
    Builder.AddRoom(FBox(FVector(-512.f, -512.f, 0.f), FVector(512.f, 512.f, 512.f)), 1);
    Builder.Build(Room);
    Level->Model = Room;
    Info->TimeScale = 1.f;
    Info->RagdollTimeScale = 1.f;
    Info->PhysicsTimeScale = 1.f;
    Info->RigidBodyGravityScale = 1.f;
    Volume = (APhysicsVolume*)Make(APhysicsVolume::StaticClass());
    Volume->Gravity = FVector(0.f, 0.f, -950.f);

    const std::vector<BYTE> Package = CharacterPackageBytes();
    Disc.SetFile("../System/DiscCharacter.u", std::string(Package.begin(), Package.end()));
    // The kit lists the asset files through the file manager and reads them
    // from the disc.
    for (const auto& [Name, Text] : {std::pair{"DiscFigure.ka", DiscFigureAssetText()},
                                     std::pair{"Strangers.ka", StrangersAsset()},
                                     std::pair{"HeadOnly.ka", std::string(HeadOnlyAsset)}}) {
      Disc.SetFile(std::string("../KineticData/") + Name, Text);
      DiscDir.WriteFile(std::string("KineticData/") + Name, Text);
    }
    HostSettings().Disc = DiscDir.Path();
    HostDVDReset();
    Figure = (USkeletalMesh*)UObject::StaticLoadObject(USkeletalMesh::StaticClass(), nullptr, "DiscCharacter.Figure",
                                                        nullptr, LOAD_None, nullptr);
    ASSERT_NE(Figure, nullptr) << Warn.All();
    KInitGameKinetic();
    ASSERT_NE(KGData, nullptr);
    KInitLevelKinetic(Level);
    ASSERT_NE(Level->RigidBodyWorld, nullptr);
  }
  void TearDown() override {
    if (KGData) {
      KTermLevelKinetic(Level);
      KGData->bGameEnding = 1;
      KTermGameKinetic();
      EXPECT_EQ(KGData, nullptr) << "every model and geometry went with the level";
    }
    HostSettings().Disc = SavedDisc;
    HostDVDReset();
    FEngineLevelTest::TearDown();
  }

  // A figure whose feet (the mesh's origin) are at Location, turned by
  // Rotation, awake in the ragdoll mode on Asset, in contact with the world.
  AActor* PlaceFigure(const FVector& Location, const FRotator& Rotation = FRotator(0, 0, 0),
                      const char* Asset = "DiscFigure") {
    auto* Params = (UKineticParamsSkel*)Make(UKineticParamsSkel::StaticClass());
    Params->KSkeletonAsset = FString(Asset);
    return PlaceMeshed(AActor::StaticClass(), Figure, Location, Rotation, PHYS_KineticRagDoll, Params, 20.f, 50.f, 1);
  }
  // An actor of Class in the level (a cylinder of Radius and Height,
  // blocking as bBlock says) at Location turned by Rotation: an authority
  // free to move, drawn as Mesh at scale 1, in the room's volume, in mode
  // Mode on Params (started awake), in rigid-body contact with the world.
  AActor* PlaceMeshed(UClass* Class, UMesh* Mesh, const FVector& Location, const FRotator& Rotation, BYTE Mode,
                      UKineticParams* Params, FLOAT Radius, FLOAT Height, UBOOL bBlock) {
    AActor* A = Place(Class, nullptr, Location, Radius, Height, bBlock, bBlock);
    Level->Actors.AddItem(A);
    A->LocalNetRole = ROLE_Authority;
    A->ActorFlags2 |= AActor::bMoveAllowed;
    A->Rotation = Rotation;
    A->Mesh = Mesh;
    A->DrawType = 2;
    A->DrawScale = 1.f;
    A->DrawScale3D = FVector(1.f, 1.f, 1.f);
    A->PhysicsMode = Mode;
    A->CurrentPhysicsVolume = Volume;
    A->ActorFlags3 |= AActor::bRigidBodyContacts;
    Params->StartFlags |= UKineticParams::bKStartAwake;
    A->RigidBodyParams = Params;
    return A;
  }
  static USkeletalMeshInstance* InstanceOf(AActor* A) { return KSkeletalInstance(A); }
  // Runs the level Frames frames of 1/30 s.
  void Run(INT Frames) {
    for (INT i = 0; i < Frames; i++)
      Level->Tick(LEVELTICK_All, 1.f / 30.f);
  }
  // The largest distance (kit units) between the two attachment points of
  // any of the ragdoll's joints.
  static FLOAT WorstJointGap(USkeletalMeshInstance* Inst) {
    FLOAT Worst = 0.f;
    for (INT i = 0; i < Inst->KRagdoll.Joints.Num(); i++)
      if (FKdtConstraint* Joint = Inst->KRagdoll.Joints(i)) {
        MeVector3 P0, P1;
        KdtConstraintBodyGetPosition(Joint, 0, P0);
        KdtConstraintBodyGetPosition(Joint, 1, P1);
        Worst = Max(Worst, appSqrt(Square(P0[0] - P1[0]) + Square(P0[1] - P1[1]) + Square(P0[2] - P1[2])));
      }
    return Worst;
  }
  // Centre of mass of bone Bone's body (engine units).
  static FVector BoneCentre(USkeletalMeshInstance* Inst, INT Bone) {
    MeVector3 C;
    KdtBodyGetCenterOfMassPosition(McdModelGetBody(Inst->KRagdoll.Bones.BoneModels(Bone)), C);
    return FVector(C[0], C[1], C[2]) * 50.f;
  }
};
