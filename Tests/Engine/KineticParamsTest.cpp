// The rigid-body parameter classes and the collision-geometry format: the
// stored form of a mesh's physics properties in both layouts, and the
// parameters pushed into a live body on the fake kit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGeometry.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/World/StaticMesh.h"
#include "Platform/Physics/KineticCollisionObjects.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/FakeKinetic/FakeKinetic.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tools/ScriptKit/KMeshPropsData.h"
#include "Tools/ScriptKit/PackageBuilder.h"

namespace {

constexpr DWORD EXPORT_FLAGS = 0x00070004 | 0x00080000;  // public, loaded everywhere, standalone

FKMeshPropsDesc Shapes() {
  FKMeshPropsDesc P;
  for (INT i = 0; i < 6; i++)
    P.InertiaTensor[i] = FLOAT(i + 1);
  P.COMOffset[0] = 0.5f;
  P.COMOffset[2] = -2.f;
  P.Spheres.push_back({KTranslationDesc(1, 2, 3), 10.f});
  P.Boxes.push_back({KTranslationDesc(10, 0, 0), 2.f, 4.f, 6.f});
  P.SecondSpheres.push_back({KTranslationDesc(0, 0, 7), 20.f});
  P.SecondSpheres.push_back({KIdentityDesc, 30.f});
  P.Cylinders.push_back({KIdentityDesc, 5.f, 8.f});
  P.Convex.push_back({KIdentityDesc, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  return P;
}

class KMeshPropsTest : public FEngineTest {
public:
  // A package of version FileVer holding Props as "<Name>.Props".
  UKMeshProps* Load(const std::string& Name, const FKMeshPropsDesc& Props, INT FileVer) {
    FPackageBuilder P(PACKAGE_FILE_VERSION_LICENSEE, FileVer);
    const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
    const FPackageRef Class = P.Import("Core", "Class", Engine, "KMeshProps");
    const FPackageRef Export = P.Export(Class, FPackageRef(), FPackageRef(), "Props", EXPORT_FLAGS);
    FPackageData D = P.Data();
    D.EndProperties();
    WriteKMeshPropsData(D, Props, FileVer);
    P.SetData(Export, D);
    std::vector<BYTE> File = P.Write();
    Disc.SetFile("../Maps/" + Name + ".zulmap", std::string(File.begin(), File.end()));
    return (UKMeshProps*)UObject::StaticLoadObject(UKMeshProps::StaticClass(), nullptr,
                                                   *FString::Printf("%s.Props", Name.c_str()), nullptr, LOAD_None,
                                                   nullptr);
  }
};

struct FLayoutCase {
  INT FileVer;
  std::vector<FLOAT> SphereRadii;
  INT Convex;
};
void PrintTo(const FLayoutCase& C, std::ostream* Os) { *Os << "version " << C.FileVer; }

class KMeshPropsLayoutTest : public KMeshPropsTest, public testing::WithParamInterface<FLayoutCase> {};

// Old files hold a second sphere list that replaces the first and no convex
// list; from version 113 the four lists are read in order. A convex element
// loads with no planes.
TEST_P(KMeshPropsLayoutTest, LoadsTheListsOfItsVersion) {
  const FLayoutCase& C = GetParam();
  UKMeshProps* Props = Load("Props" + std::to_string(C.FileVer), Shapes(), C.FileVer);
  ASSERT_NE(Props, nullptr) << Warn.All();
  for (INT i = 0; i < 6; i++)
    EXPECT_EQ(Props->MeshInertiaTensor[i], FLOAT(i + 1));
  EXPECT_EQ(Props->MeshCOMOffset, FVector(0.5f, 0, -2.f));
  const FKAggregateGeom& G = Props->AggregateGeom;
  ASSERT_EQ(G.SphereElems.Num(), (INT)C.SphereRadii.size());
  for (INT i = 0; i < G.SphereElems.Num(); i++)
    EXPECT_EQ(G.SphereElems(i).Radius, C.SphereRadii[i]);
  ASSERT_EQ(G.BoxElems.Num(), 1);
  EXPECT_EQ(G.BoxElems(0).TM.M[3][0], 10.f);
  EXPECT_EQ(G.BoxElems(0).Z, 6.f);
  ASSERT_EQ(G.CylinderElems.Num(), 1);
  EXPECT_EQ(G.CylinderElems(0).Height, 8.f);
  ASSERT_EQ(G.ConvexElems.Num(), C.Convex);
  if (C.Convex) {
    EXPECT_EQ(G.ConvexElems(0).Vertices.Num(), 4);
    EXPECT_EQ(G.ConvexElems(0).Vertices(3), FVector(0, 0, 1));
    EXPECT_EQ(G.ConvexElems(0).Planes.Num(), 0);
  }
  EXPECT_EQ(G.GetElementCount(), (INT)C.SphereRadii.size() + 2 + C.Convex);
}

INSTANTIATE_TEST_SUITE_P(Versions, KMeshPropsLayoutTest,
                         testing::Values(FLayoutCase{112, {20.f, 30.f}, 0}, FLayoutCase{113, {10.f}, 1},
                                         FLayoutCase{PACKAGE_FILE_VERSION, {10.f}, 1}));

// Saving writes the current layout (four lists, planes not stored) and
// loading it gives the same lists.
TEST_F(KMeshPropsTest, SaveThenLoadGivesTheSameFourLists) {
  FKAggregateGeom Saved;
  FKSphereElem* S = new (Saved.SphereElems) FKSphereElem();
  S->Radius = 3.f;
  S->TM.M[3][2] = 9.f;
  new (Saved.BoxElems) FKBoxElem();
  Saved.BoxElems(0).X = 2.f;
  FKCylinderElem* Cyl = new (Saved.CylinderElems) FKCylinderElem();
  Cyl->Radius = 1.f;
  Cyl->Height = 4.f;
  FKConvexElem* Hull = new (Saved.ConvexElems) FKConvexElem();
  Hull->Vertices.AddItem(FVector(1, 2, 3));
  Hull->Planes.AddItem(FPlane(0, 0, 1, 5));
  std::vector<BYTE> Bytes;
  FTestMemoryWriter Writer(Bytes);
  Writer << Saved;
  // Five counts (4 bytes each in this licensee version's compact form) and
  // the records; no plane is stored.
  EXPECT_EQ(Bytes.size(), size_t(5 * 4 + 68 + 76 + 72 + 64 + 12));

  FKAggregateGeom Loaded;
  FTestMemoryReader Reader(Bytes);
  Reader << Loaded;
  EXPECT_FALSE(Reader.GetError());
  ASSERT_EQ(Loaded.GetElementCount(), 4);
  EXPECT_EQ(Loaded.SphereElems(0).Radius, 3.f);
  EXPECT_EQ(Loaded.SphereElems(0).TM.M[3][2], 9.f);
  EXPECT_EQ(Loaded.BoxElems(0).X, 2.f);
  EXPECT_EQ(Loaded.CylinderElems(0).Height, 4.f);
  ASSERT_EQ(Loaded.ConvexElems(0).Vertices.Num(), 1);
  EXPECT_EQ(Loaded.ConvexElems(0).Vertices(0), FVector(1, 2, 3));
  EXPECT_EQ(Loaded.ConvexElems(0).Planes.Num(), 0);
}

// A list count beyond what the bytes left can hold sets the error flag and
// loads nothing of it, before anything is reserved.
TEST_F(KMeshPropsTest, CountsPastTheBytesLeftSetTheErrorFlag) {
  struct FCase {
    const char* Name;
    INT List;  // which list carries the bad count
    INT Count;
  } Cases[] = {{"spheres", 0, 2}, {"boxes", 1, 60000}, {"cylinders", 2, 3}, {"convex", 3, 1}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    FPackageData D(PACKAGE_FILE_VERSION_LICENSEE);
    for (INT List = 0; List < 4; List++) {
      D.Index(List == C.List ? C.Count : 0);
      if (List == C.List) {
        D.Bytes(std::vector<BYTE>(64, 0));  // less than one record
        break;
      }
    }
    const std::vector<BYTE> Bytes = D.GetBytes();
    FTestMemoryReader Reader(Bytes);
    FKAggregateGeom Geom;
    Reader << Geom;
    EXPECT_TRUE(Reader.GetError());
    EXPECT_EQ(Geom.GetElementCount(), 0);
  }
}

// ---- Parameters pushed into a body -----------------------------------------

class KineticParamsTest : public FEngineTest {
public:
  void SetUp() override {
    FEngineTest::SetUp();
    FFakeKinetic::Get().Reset();
    KInitGameKinetic();
    Level = (ULevel*)Make(ULevel::StaticClass());
    KInitLevelKinetic(Level);
  }
  void TearDown() override {
    for (auto& [Model, Body] : Bodies) {
      McdModelSetBody(Model, nullptr);
      if (Body)
        KdtBodyDestroy(Body);
      McdModelDestroy(Model);
    }
    KTermLevelKinetic(Level);
    KGData->bGameEnding = 1;
    KGData->ModelCount = KGData->GeometryCount = 0;
    KTermGameKinetic();
    FEngineTest::TearDown();
  }
  // Params of Class whose model has a body (or none).
  UKineticParams* MakeParams(UClass* Class, bool bWithBody = true) {
    UKineticParams* Params = (UKineticParams*)Make(Class);
    Params->KModel = McdModelCreate(McdNullGetGeometry(KGData->Framework));
    FKdtBody* Body = nullptr;
    if (bWithBody)
      Body = KdtBodyCreate(Level->RigidBodyWorld);
    McdModelSetBody(Params->KModel, Body);
    Bodies.push_back({Params->KModel, Body});
    return Params;
  }
  static FKdtBody* BodyOf(UKineticParams* Params) { return McdModelGetBody(Params->KModel); }

  ULevel* Level = nullptr;
  std::vector<std::pair<FMcdModel*, FKdtBody*>> Bodies;
};

// Full parameters scale the tensor by mass and scale and set the centre of
// mass, unless a joint is attached: then only tensor and mass change.
TEST_F(KineticParamsTest, FullParametersSetTensorMassAndCentreUnlessJoined) {
  struct FCase {
    const char* Name;
    bool bJoined;
    FVector Scale3D;
    FLOAT Tensor[3];  // diagonal
    INT COMCalls;
  } Cases[] = {
      {"unit scale", false, FVector(1, 1, 1), {2.f, 2.f, 2.f}, 1},
      {"joined", true, FVector(1, 1, 1), {2.f, 2.f, 2.f}, 0},
      {"scaled", false, FVector(1, 2, 3), {12.f, 6.f, 4.f}, 1},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    UKineticParamsRBFull* Params = (UKineticParamsRBFull*)MakeParams(UKineticParamsRBFull::StaticClass());
    FKdtConstraint* Joint = C.bJoined ? FakeKineticMakeConstraint(KDT_BallAndSocket, BodyOf(Params), nullptr, nullptr)
                                      : nullptr;
    const FLOAT I[6] = {1, 0, 0, 1, 0, 1};
    for (INT i = 0; i < 6; i++)
      Params->KInertiaTensor[i] = I[i];
    Params->KCOMOffset = FVector(0.1f, 0.2f, 0.3f);
    Params->KDrawScale = 1.f;
    Params->KDrawScale3D = C.Scale3D;
    Params->KMass = 2.f;
    const size_t Before = FFakeKinetic::Get().CallsNamed("KdtBodySetCenterOfMassRelativePosition").size();
    Params->PostEditChange();
    FLOAT T[3][3];
    KdtBodyGetInertiaTensor(BodyOf(Params), T);
    for (INT a = 0; a < 3; a++)
      EXPECT_FLOAT_EQ(T[a][a], C.Tensor[a]) << a;
    EXPECT_FLOAT_EQ(KdtBodyGetMass(BodyOf(Params)), 2.f);
    const auto COM = FFakeKinetic::Get().CallsNamed("KdtBodySetCenterOfMassRelativePosition");
    ASSERT_EQ((INT)(COM.size() - Before), C.COMCalls);
    if (C.COMCalls) {
      EXPECT_FLOAT_EQ(COM.back().Args[2], 0.3f * C.Scale3D.Z);
    }
    if (Joint)
      FakeKineticDestroyConstraint(Joint);
  }
}

// Every parameter object sets mass, inertia switch and dampings; without a
// body nothing reaches the kit.
TEST_F(KineticParamsTest, MassAndDampingsReachTheBodyAndNothingWithoutOne) {
  UKineticParams* Params = MakeParams(UKineticParams::StaticClass());
  Params->KMass = 3.f;
  Params->KLinearDamping = 0.5f;
  Params->KAngularDamping = 0.25f;
  Params->InertiaFlags = UKineticParams::bKNonSphericalInertia;
  Params->PostEditChange();
  EXPECT_FLOAT_EQ(KdtBodyGetMass(BodyOf(Params)), 3.f);
  EXPECT_FLOAT_EQ(KdtBodyGetLinearVelocityDamping(BodyOf(Params)), 0.5f);
  EXPECT_FLOAT_EQ(KdtBodyGetAngularVelocityDamping(BodyOf(Params)), 0.25f);
  EXPECT_TRUE(KdtBodyIsNonSphericalInertiaEnabled(BodyOf(Params)));
  EXPECT_TRUE(FFakeKinetic::Get().CallsNamed("KdtBodySetCenterOfMassRelativePosition").empty()) << "not full";
  EXPECT_EQ(FFakeKinetic::Get().CallsNamed("KdtAngular3Create").size(), 0u) << "not upright";

  UKineticParams* Bodiless = MakeParams(UKineticParamsRBFull::StaticClass(), false);
  Bodiless->KineticFlags |= UKineticParams::bKStayUpright;
  const size_t Before = FFakeKinetic::Get().Calls.size();
  Bodiless->PostEditChange();
  EXPECT_EQ(FFakeKinetic::Get().Calls.size(), Before);
  EXPECT_EQ(Bodiless->StayUprightConstraint, nullptr);
}

// The upright constraint: made on the body alone with primary Z and
// orthogonal X on both sides; off then on makes a new one; allowing rotation
// toggles it on the same constraint.
TEST_F(KineticParamsTest, UprightConstraintIsMadeDestroyedAndToggled) {
  UKineticParams* Params = MakeParams(UKineticParams::StaticClass());
  Params->KineticFlags |= UKineticParams::bKStayUpright;
  Params->StayUprightStiffness = 40.f;
  Params->StayUprightDamping = 2.f;
  Params->PostEditChange();
  FKdtConstraint* First = Params->StayUprightConstraint;
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(KdtConstraintGetBody(First, 0), BodyOf(Params));
  EXPECT_EQ(KdtConstraintGetBody(First, 1), nullptr);
  const FFakeKineticJoint& J = FakeKineticJoint(First);
  EXPECT_TRUE(J.bEnabled);
  EXPECT_FALSE(J.bRotationEnabled) << "rotation off without bKAllowRotate";
  for (INT Which = 0; Which < 2; Which++) {
    const FLOAT Axes[6] = {0, 0, 1, 1, 0, 0};
    for (INT i = 0; i < 6; i++)
      EXPECT_EQ(J.Axes[Which][i], Axes[i]);
  }
  EXPECT_EQ(J.Stiffness, 40.f);
  EXPECT_EQ(J.Damping, 2.f);

  Params->KineticFlags |= UKineticParams::bKAllowRotate;
  Params->PostEditChange();
  EXPECT_EQ(Params->StayUprightConstraint, First);
  EXPECT_TRUE(FakeKineticJoint(First).bRotationEnabled);

  Params->KineticFlags &= ~UKineticParams::bKStayUpright;
  Params->PostEditChange();
  EXPECT_EQ(Params->StayUprightConstraint, nullptr);
  EXPECT_FALSE(FFakeKinetic::Get().Constraints.count(First));
  Params->KineticFlags |= UKineticParams::bKStayUpright;
  Params->PostEditChange();
  ASSERT_NE(Params->StayUprightConstraint, nullptr);
  EXPECT_EQ(FFakeKinetic::Get().CallsNamed("KdtAngular3Create").size(), 2u);
  Params->KineticFlags &= ~UKineticParams::bKStayUpright;
  Params->PostEditChange();
}

// Destroy releases the repulsors' contact groups and clears their handles.
TEST_F(KineticParamsTest, DestroyReleasesTheRepulsorsContactGroups) {
  UKineticParams* Params = (UKineticParams*)Make(UKineticParams::StaticClass());
  AKRepulsor* With = (AKRepulsor*)Make(AKRepulsor::StaticClass());
  AKRepulsor* Without = (AKRepulsor*)Make(AKRepulsor::StaticClass());
  FKdtConstraint* Group = FakeKineticMakeConstraint(KDT_ContactGroup, nullptr, nullptr, nullptr);
  KdtConstraintEnable(Group);
  With->RepelContact = KdtConstraintDCastContactGroup(Group);
  Params->RepulsorList.AddItem(With);
  Params->RepulsorList.AddItem(Without);
  FFakeKinetic::Get().Reset();
  Params->ConditionalDestroy();
  EXPECT_EQ(With->RepelContact, nullptr);
  EXPECT_EQ(FFakeKinetic::Get().CallsNamed("KdtConstraintDisable").size(), 1u);
  EXPECT_EQ(FFakeKinetic::Get().CallsNamed("KdtContactGroupDestroy").size(), 1u);
  EXPECT_FALSE(FFakeKinetic::Get().Constraints.count(Group));
}

// The contact region: the mean of the world contacts' positions (engine
// units), the mean normal, the patch radius across the normal and the sum
// of the forces along the normals; contacts with other bodies are left out,
// and nothing changes while the body is not touching the world.
TEST_F(KineticParamsTest, ContactRegionSummarisesTheWorldContacts) {
  UKineticParams* Params = MakeParams(UKineticParams::StaticClass());
  FKdtBody* Body = BodyOf(Params);
  FKdtBody* Other = KdtBodyCreate(Level->RigidBodyWorld);
  FKdtConstraint* World = FakeKineticMakeConstraint(KDT_ContactGroup, Body, nullptr, nullptr);
  FKdtConstraint* Pair = FakeKineticMakeConstraint(KDT_ContactGroup, Body, Other, nullptr);
  FFakeKinetic::Get().GroupContacts[World] = {{{1, 0, 0}, {0, 0, 1}, {0, 0, 3}}, {{-1, 0, 0.5f}, {0, 0, 1}, {0, 0, 5}}};
  FFakeKinetic::Get().GroupContacts[Pair] = {{{9, 9, 9}, {1, 0, 0}, {100, 0, 0}}};
  Params->ContactRegionRadius = 7.f;
  Params->CalcContactRegion();
  EXPECT_EQ(Params->ContactRegionRadius, 7.f) << "not touching the world";

  Params->CollisionFlags |= UKineticParamsCollision::bContactingWorld;
  Params->CalcContactRegion();
  EXPECT_EQ(Params->ContactRegionCenter, FVector(0, 0, 12.5f));
  EXPECT_EQ(Params->ContactRegionNormal, FVector(0, 0, 1));
  EXPECT_FLOAT_EQ(Params->ContactRegionRadius, 50.f);
  EXPECT_FLOAT_EQ(Params->ContactRegionNormalForce, 8.f);

  FFakeKinetic::Get().GroupContacts[World].clear();
  Params->CalcContactRegion();
  EXPECT_EQ(Params->ContactRegionCenter, FVector(0, 0, 0));
  EXPECT_EQ(Params->ContactRegionRadius, 0.f);
  EXPECT_EQ(Params->ContactRegionNormalForce, 0.f);
  FakeKineticDestroyConstraint(World);
  FakeKineticDestroyConstraint(Pair);
  KdtBodyDestroy(Other);
}

}  // namespace

namespace {

// ---- Actor set-up and tear-down ---------------------------------------------

// A static mesh drawn with simple rigid-body collision whose properties
// hold a 2 x 2 x 2 box about the origin and a convex unit cube inside it
// (which alone stays at a non-uniform scale).
UStaticMesh* MakeBoxMesh(FEngineTest& Test) {
  UStaticMesh* Mesh = (UStaticMesh*)Test.Make(UStaticMesh::StaticClass());
  Mesh->StaticMeshFlags |= UStaticMesh::UseSimpleKineticCollision;
  UKMeshProps* Props = (UKMeshProps*)Test.Make(UKMeshProps::StaticClass());
  FKBoxElem* Box = new (Props->AggregateGeom.BoxElems) FKBoxElem();
  Box->X = Box->Y = Box->Z = 2.f;
  FKConvexElem* Cube = new (Props->AggregateGeom.ConvexElems) FKConvexElem();
  for (INT i = 0; i < 8; i++)
    Cube->Vertices.AddItem(FVector(i & 1, (i >> 1) & 1, (i >> 2) & 1));
  Mesh->PhysicsProps = Props;
  return Mesh;
}

class KineticActorTest : public FEngineTest {
public:
  void SetUp() override {
    FEngineTest::SetUp();
    FFakeKinetic::Get().Reset();
    KInitGameKinetic();
    Level = (ULevel*)Make(ULevel::StaticClass());
    KInitLevelKinetic(Level);
    // The level's world model and its triangle list.
    BaseModels = KGData->ModelCount;
    BaseGeometries = KGData->GeometryCount;
  }
  void TearDown() override {
    KTermLevelKinetic(Level);
    KGData->bGameEnding = 1;
    KGData->ModelCount = KGData->GeometryCount = 0;
    KTermGameKinetic();
    FEngineTest::TearDown();
  }
  // The model's body, as the body leads back to it.
  static FKdtBody* BodyOf(FMcdModel* Model) {
    FKdtBody* Body = Model ? McdModelGetBody(Model) : nullptr;
    return Body && KdtBodyGetModel(Body) == Model ? Body : nullptr;
  }
  INT BaseModels = 0, BaseGeometries = 0;
  AActor* MakeActor(UClass* Class, UClass* ParamsClass, BYTE Mode) {
    AActor* Actor = (AActor*)Make(Class);
    Actor->XLevel = Level;
    Actor->Location = FVector(100, 0, 50);
    Actor->DrawScale = 1.f;
    Actor->DrawScale3D = FVector(1, 1, 1);
    Actor->PhysicsMode = Mode;
    if (ParamsClass)
      Actor->RigidBodyParams = Make(ParamsClass);
    return Actor;
  }
  ULevel* Level = nullptr;
};

// Set-up by mode and parameters: a simulated actor without rigid-body
// contacts gets a model of the null geometry and a body (full parameters
// need no mesh), plain parameters without mesh properties get no body, no
// parameters no model, and a constraint with no actors stops.
TEST_F(KineticActorTest, SetUpByModeAndParameters) {
  struct FCase {
    const char* Name;
    UClass* Class;
    UClass* Params;
    BYTE Mode;
    bool bModel, bBody;
    BYTE ModeAfter;
  } Cases[] = {
      {"full params in mode 13", AActor::StaticClass(), UKineticParamsRBFull::StaticClass(), PHYS_Kinetic, true, true,
       PHYS_Kinetic},
      {"no props nor full params", AActor::StaticClass(), UKineticParams::StaticClass(), PHYS_Kinetic, true, false,
       PHYS_Kinetic},
      {"no params", AActor::StaticClass(), nullptr, PHYS_Kinetic, false, false, PHYS_Kinetic},
      {"not simulated", AActor::StaticClass(), UKineticParamsRBFull::StaticClass(), PHYS_None, false, false,
       PHYS_None},
      {"constraint without actors", AKConstraint::StaticClass(), nullptr, PHYS_Kinetic, false, false, PHYS_None},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    AActor* Actor = MakeActor(C.Class, C.Params, C.Mode);
    KInitActorKinetic(Actor);
    FMcdModel* Model = (FMcdModel*)Actor->getKModel();
    EXPECT_EQ(Model != nullptr, C.bModel);
    EXPECT_EQ(BodyOf(Model) != nullptr, C.bBody);
    if (Model) {
      EXPECT_EQ(McdGeometryGetType(McdModelGetGeometry(Model)), MCD_Null);
    }
    EXPECT_EQ(Actor->PhysicsMode, C.ModeAfter);
    KTermActorKinetic(Actor);
    EXPECT_EQ(Actor->getKModel(), nullptr);
    EXPECT_EQ(KGData->ModelCount, BaseModels);
    EXPECT_EQ(KGData->GeometryCount, BaseGeometries);
  }
}

// Leaving mode 13 keeps the model where the body was; coming back makes a
// new body at the actor with its start velocity in kit units.
TEST_F(KineticActorTest, BodyLeavesAndComesBackAtTheActor) {
  AActor* Actor = MakeActor(AActor::StaticClass(), UKineticParamsRBFull::StaticClass(), PHYS_Kinetic);
  ((UKineticParams*)Actor->RigidBodyParams)->KStartVelocity = FVector(500, 0, 0);
  KInitActorKinetic(Actor);
  FMcdModel* Model = (FMcdModel*)Actor->getKModel();
  ASSERT_NE(BodyOf(Model), nullptr);
  KdtBodySetPosition(BodyOf(Model), 4, 0, 1);
  KTermActorDynamics(Actor);
  EXPECT_EQ(Actor->getKModel(), Model);
  EXPECT_EQ(BodyOf(Model), nullptr);
  EXPECT_FLOAT_EQ((*McdModelGetTransformPtr(Model))[3][0], 4.f);

  Actor->Location = FVector(250, 0, 0);
  KInitActorKinetic(Actor);
  FKdtBody* Body = BodyOf(Model);
  ASSERT_NE(Body, nullptr);
  MeVector3 P, V;
  KdtBodyGetPosition(Body, P);
  EXPECT_FLOAT_EQ(P[0], 5.f);
  KdtBodyGetLinearVelocity(Body, V);
  EXPECT_FLOAT_EQ(V[0], 10.f);
  KTermActorKinetic(Actor);
  EXPECT_EQ(KGData->ModelCount, BaseModels);
}

// A static mesh caches its collision geometry per draw scale: actors of one
// scale (within 0.0001 a component) share an entry, another scale adds one.
// The cache's reference keeps each geometry past its last actor until the
// mesh lets go of it.
TEST_F(KineticActorTest, StaticMeshGeometryIsCachedPerScale) {
  UStaticMesh* Mesh = MakeBoxMesh(*this);
  struct FCase {
    const char* Name;
    FVector Scale;
    INT Entry;  // the cache entry the actor's geometry is
  } Cases[] = {
      {"first actor", FVector(1, 1, 1), 0},
      {"same scale", FVector(1, 1, 1), 0},
      {"within 0.0001", FVector(1.00005f, 1, 1), 0},
      {"past 0.0001", FVector(1.001f, 1, 1), 1},
      {"again the second", FVector(1.001f, 1, 1), 1},
  };
  std::vector<AActor*> Actors;
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    AActor* Actor = MakeActor(AActor::StaticClass(), nullptr, PHYS_None);
    Actor->StaticMesh = Mesh;
    Actor->DrawScale3D = C.Scale;
    Actor->ActorFlags3 |= AActor::bRigidBodyContacts;
    KInitActorKinetic(Actor);
    FMcdModel* Model = (FMcdModel*)Actor->getKModel();
    ASSERT_NE(Model, nullptr);
    ASSERT_GT(Mesh->PhysicsGeometries.Num(), C.Entry);
    EXPECT_EQ(McdModelGetGeometry(Model), Mesh->PhysicsGeometries(C.Entry));
    Actors.push_back(Actor);
  }
  ASSERT_EQ(Mesh->PhysicsGeometries.Num(), 2);
  ASSERT_EQ(Mesh->PhysicsGeometryScales.Num(), 2);
  EXPECT_EQ(Mesh->PhysicsGeometryScales(1), FVector(1.001f, 1, 1));
  // The first entry is an aggregate with its box and hull, the second (not
  // uniform) one with its hull.
  EXPECT_EQ(KGData->ModelCount, BaseModels + 5);
  EXPECT_EQ(KGData->GeometryCount, BaseGeometries + 5);

  FMcdGeometry* First = (FMcdGeometry*)Mesh->PhysicsGeometries(0);
  for (AActor* Actor : Actors)
    KTermActorKinetic(Actor);
  KGMDestroyGeometry(KGData->GeomManager, First);
  EXPECT_EQ(KGData->ModelCount, BaseModels);
  EXPECT_EQ(KGData->GeometryCount, BaseGeometries + 5) << "the cache keeps both";
  EXPECT_EQ(McdGeometryGetReferenceCount(First), 1);
  EXPECT_EQ(McdAggregateGetElementCount(First), 2);

  KTermStaticMeshCollision(Mesh);
  EXPECT_EQ(KGData->GeometryCount, BaseGeometries);
  EXPECT_EQ(Mesh->PhysicsGeometries(0), nullptr);
  EXPECT_EQ(Mesh->PhysicsGeometries(1), nullptr);
}

// A skeletal mesh's geometry is built only at a uniform draw scale; at
// (1, 2, 1) the actor gets no geometry and so no model.
TEST_F(KineticActorTest, SkeletalMeshGeometryOnlyAtAUniformScale) {
  USkeletalMesh* Mesh = (USkeletalMesh*)Make(USkeletalMesh::StaticClass());
  Mesh->MeshProps = (UKMeshProps*)Make(UKMeshProps::StaticClass());
  FKSphereElem* Ball = new (Mesh->MeshProps->AggregateGeom.SphereElems) FKSphereElem();
  Ball->Radius = 1.f;
  for (const FVector& Scale : {FVector(2, 2, 2), FVector(1, 2, 1)}) {
    AActor* Actor = MakeActor(AActor::StaticClass(), nullptr, PHYS_None);
    Actor->Mesh = Mesh;
    Actor->DrawScale3D = Scale;
    Actor->ActorFlags3 |= AActor::bRigidBodyContacts;
    KInitActorKinetic(Actor);
    FMcdModel* Model = (FMcdModel*)Actor->getKModel();
    if (Scale.X == Scale.Y) {
      ASSERT_NE(Model, nullptr);
      EXPECT_EQ(McdGeometryGetType(McdModelGetGeometry(Model)), MCD_Aggregate);
      EXPECT_EQ(KGData->GeometryCount, BaseGeometries + 2);
    } else {
      EXPECT_EQ(Model, nullptr);
      EXPECT_EQ(KGData->GeometryCount, BaseGeometries);
    }
    KTermActorKinetic(Actor);
    EXPECT_EQ(KGData->ModelCount, BaseModels);
    EXPECT_EQ(KGData->GeometryCount, BaseGeometries) << "not cached";
  }
}

// Rigid bodies stop at terrains and level infos always, at other actors
// only with bRigidBodyContacts: blocking volumes, and meshes by their
// collision switches.
TEST_F(KineticActorTest, WhatStopsRigidBodies) {
  AActor* Plain = MakeActor(AActor::StaticClass(), nullptr, PHYS_None);
  EXPECT_FALSE(KShouldStopKinetic(Plain));
  Plain->ActorFlags3 |= AActor::bRigidBodyContacts;
  EXPECT_FALSE(KShouldStopKinetic(Plain)) << "no primitive of its own";
  AActor* Info = MakeActor(ALevelInfo::StaticClass(), nullptr, PHYS_None);
  EXPECT_TRUE(KShouldStopKinetic(Info));
  AActor* Volume = MakeActor(ABlockingVolume::StaticClass(), nullptr, PHYS_None);
  EXPECT_FALSE(KShouldStopKinetic(Volume));
  Volume->ActorFlags3 |= AActor::bRigidBodyContacts;
  EXPECT_TRUE(KShouldStopKinetic(Volume));
  KInitActorKinetic(Volume);
  EXPECT_TRUE(Volume->ActorFlags3 & AActor::bBlocksRigidBodies) << "recorded at set-up";
  EXPECT_NE(Volume->RigidBodyParams, nullptr) << "collision parameters made";
  EXPECT_EQ(Volume->getKModel(), nullptr) << "no brush, no geometry";
}

// ---- Rigid bodies in a level -------------------------------------------------

class KineticLevelTest : public FEngineLevelTest {
public:
  void SetUp() override {
    FEngineLevelTest::SetUp();
    FFakeKinetic::Get().Reset();
    KInitGameKinetic();
    KInitLevelKinetic(Level);
    BaseModels = KGData->ModelCount;
  }
  // Each test tears its actors down; with the level's world gone too no
  // model or geometry is left.
  void TearDown() override {
    KTermLevelKinetic(Level);
    EXPECT_EQ(KGData->ModelCount, 0);
    EXPECT_EQ(KGData->GeometryCount, 0);
    KGData->bGameEnding = 1;
    KGData->ModelCount = KGData->GeometryCount = 0;
    KTermGameKinetic();
    FEngineLevelTest::TearDown();
  }
  // An actor in the level's list with parameters of ParamsClass, set up.
  AActor* PlaceKinetic(UClass* ParamsClass, BYTE Mode, UStaticMesh* Mesh) {
    AActor* Actor = Place(AActor::StaticClass(), nullptr, FVector(0, 0, 0));
    Level->Actors.AddItem(Actor);
    Actor->ActorFlags2 |= AActor::bMoveAllowed;
    Actor->DrawScale = 1.f;
    Actor->DrawScale3D = FVector(1, 1, 1);
    Actor->PhysicsMode = Mode;
    Actor->RigidBodyParams = Make(ParamsClass);
    Actor->StaticMesh = Mesh;
    if (Mesh)
      Actor->ActorFlags3 |= AActor::bRigidBodyContacts;
    KInitActorKinetic(Actor);
    return Actor;
  }
  INT BaseModels = 0;
};

// A model without a body takes the actor's new place and rotation after a
// move (its bounds refreshed when it has a geometry); a body is left to the
// simulation.
TEST_F(KineticLevelTest, ABodilessModelFollowsMoveActor) {
  UStaticMesh* Mesh = MakeBoxMesh(*this);
  struct FCase {
    const char* Name;
    BYTE Mode;
    bool bMesh, bFollows;
  } Cases[] = {
      {"null geometry", PHYS_None, false, true},
      {"box geometry", PHYS_None, true, true},
      {"with a body", PHYS_Kinetic, true, false},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    AActor* Actor;
    if (C.bMesh) {
      Actor = PlaceKinetic(UKineticParamsRBFull::StaticClass(), C.Mode, Mesh);
    } else {
      Actor = PlaceKinetic(UKineticParamsCollision::StaticClass(), C.Mode, nullptr);
      KInitActorCollision(Actor, 1);
    }
    FMcdModel* Model = (FMcdModel*)Actor->getKModel();
    ASSERT_NE(Model, nullptr);
    ASSERT_EQ(McdModelGetBody(Model) != nullptr, !C.bFollows);
    MeMatrix4 Before;
    memcpy(Before, *McdModelGetTransformPtr(Model), sizeof(MeMatrix4));

    FCheckResult Hit;
    const FRotator Turned(0, 16384, 0);
    Level->MoveActor(Actor, FVector(50, 0, 0), Turned, Hit, 0, 0, 0, 0);
    ASSERT_GT(Actor->Location.X, 40.f);
    MeMatrix4 Expected;
    if (C.bFollows)
      KU2METransform(Expected, Actor->Location, Turned);
    else
      memcpy(Expected, Before, sizeof(MeMatrix4));
    const MeMatrix4& After = *McdModelGetTransformPtr(Model);
    for (INT i = 0; i < 16; i++)
      EXPECT_FLOAT_EQ(After[i / 4][i % 4], Expected[i / 4][i % 4]) << "element " << i;
    if (C.bMesh && C.bFollows) {
      // The 2 x 2 x 2 box about the model's new origin.
      EXPECT_NEAR(Model->BoundsMin[0], Expected[3][0] - 1.f, 1e-4f);
      EXPECT_NEAR(Model->BoundsMax[0], Expected[3][0] + 1.f, 1e-4f);
    }
    KTermActorKinetic(Actor);
    Actor->SetCollision(0, 0, 0);  // out of the next case's way
  }
  KTermStaticMeshCollision(Mesh);
  EXPECT_EQ(KGData->ModelCount, BaseModels);
}

// Once a loaded level's actors have started, bodies leave the simulation
// that the physics detail level (high-detail bodies below 2) or a dedicated
// server (high-detail and client-only bodies) does without; their models
// stay.
TEST_F(KineticLevelTest, BodiesTheLevelDoesWithoutLeaveTheSimulation) {
  struct FCase {
    const char* Name;
    BYTE Detail, NetMode;
    DWORD Flags;
    bool bBody;
  } Cases[] = {
      {"high detail only at detail 1", 1, NM_Standalone, UKineticParams::bHighDetailPhysicsOnly, false},
      {"high detail only at detail 2", 2, NM_Standalone, UKineticParams::bHighDetailPhysicsOnly, true},
      {"client only at detail 1", 1, NM_Standalone, UKineticParams::bClientPhysicsOnly, true},
      {"client only on a dedicated server", 2, NM_DedicatedServer, UKineticParams::bClientPhysicsOnly, false},
      {"high detail only on a dedicated server", 2, NM_DedicatedServer, UKineticParams::bHighDetailPhysicsOnly,
       false},
      {"neither on a dedicated server", 0, NM_DedicatedServer, 0, true},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Info->PhysicsDetailLevel = C.Detail;
    Info->NetworkMode = C.NetMode;
    AActor* Actor = PlaceKinetic(UKineticParamsRBFull::StaticClass(), PHYS_Kinetic, nullptr);
    ((UKineticParams*)Actor->RigidBodyParams)->KineticFlags |= C.Flags;
    FMcdModel* Model = (FMcdModel*)Actor->getKModel();
    ASSERT_NE(McdModelGetBody(Model), nullptr);
    KTermDetailOnlyDynamics(Level);
    EXPECT_EQ(Actor->getKModel(), Model);
    EXPECT_EQ(McdModelGetBody(Model) != nullptr, C.bBody);
    EXPECT_EQ(Actor->PhysicsMode, PHYS_Kinetic);
    KTermActorKinetic(Actor);
    Level->Actors.RemoveItem(Actor);
  }
  EXPECT_EQ(KGData->ModelCount, BaseModels);
}

}  // namespace
